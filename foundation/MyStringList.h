#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The user locale's comparison of two texts, as the string lists sort: negative, 0 or positive.
// The engine's sort orders use it too, so that they agree with the lists.
int LocaleCompare(const QString& s1, const QString& s2, bool caseSensitive = false);

// The string list of the whole system: texts, each with an attached 32-bit integer ("object"),
// optionally kept sorted by the user locale's comparison. In a sorted list that ignores
// duplicates, texts that the locale calls equal but that differ in their characters are both
// kept, in a fixed order, so no distinct path or mask is dropped. A value type (implicitly
// shared), owned by whoever holds it.
class TMyStringList
{
public:
    enum Duplicates
    {
        dupIgnore,
        dupAccept,
        dupError
    };

    struct Item
    {
        QString text;
        qint32 object = 0;
        bool operator==(const Item&) const = default;
    };

    TMyStringList() = default;
    explicit TMyStringList(bool sorted, Duplicates duplicates = dupIgnore, bool caseSensitive = false);

    bool sorted() const { return m_sorted; }
    // Switching sorting on sorts the items.
    void setSorted(bool sorted);
    Duplicates duplicates() const { return m_duplicates; }
    void setDuplicates(Duplicates duplicates) { m_duplicates = duplicates; }
    bool caseSensitive() const { return m_caseSensitive; }
    // Re-sorts a sorted list under the new rule.
    void setCaseSensitive(bool caseSensitive);

    // Negative, 0 or positive as s1 sorts before, equal to or after s2 under this list's rules.
    int CompareStrings(const QString& s1, const QString& s2) const;

    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString& operator[](qsizetype i) const { return m_items.at(i).text; }
    const QString& strings(qsizetype i) const { return m_items.at(i).text; }
    qint32 objects(qsizetype i) const { return m_items.at(i).object; }
    const Item& item(qsizetype i) const { return m_items.at(i); }
    const QList<Item>& items() const { return m_items; }
    void setString(qsizetype i, const QString& text);
    void setObject(qsizetype i, qint32 object) { m_items[i].object = object; }

    // Adds a text: in a sorted list at its place (a duplicate that is ignored returns the index
    // of the text already there; one that is an error returns -1 and adds nothing), else at the
    // end. Returns the index.
    qsizetype add(const QString& text, qint32 object = 0);
    // Inserts at a position; only for unsorted lists (a sorted list adds at its place).
    void insert(qsizetype index, const QString& text, qint32 object = 0);
    // Makes room for `n` items at once, for a caller that knows how many it adds.
    void reserve(qsizetype n) { m_items.reserve(n); }
    void removeAt(qsizetype index) { m_items.removeAt(index); }
    void clear() { m_items.clear(); }
    // Replaces the items, keeping this list's rules (sorted lists sort and drop duplicates).
    void assign(const TMyStringList& other);

    // In a sorted list: whether `text` is present, and `index` its position or where it would go.
    bool find(const QString& text, qsizetype& index) const;
    // The index of the text, or -1 (binary search in a sorted list).
    qsizetype indexOf(const QString& text) const;

    QStringList texts() const;
    void sort();

    bool operator==(const TMyStringList& other) const { return m_items == other.m_items; }

private:
    // CompareStrings given the locale's comparison of the two texts.
    int settleTie(int result, const QString& s1, const QString& s2) const;

    QList<Item> m_items;
    bool m_sorted = false;
    Duplicates m_duplicates = dupIgnore;
    bool m_caseSensitive = false;
};

// The smaller of two 32-bit integers.
constexpr qint32 imin(qint32 value1, qint32 value2)
{
    return value1 < value2 ? value1 : value2;
}
