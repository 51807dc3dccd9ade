/*
 * Keeps texts, each with an attached integer, either in insertion order or sorted by the user
 * locale's collation. Every comparison goes through CompareStrings, which asks a per-thread
 * collator. In a sorted list that ignores duplicates, settleTie then orders locale ties by code
 * units. In a sorted list, find is a lower-bound binary search, and add, insert, setString and
 * assign all go through it so the order holds after each change. sort restores the order all at
 * once, through the collation table for larger case-insensitive lists.
 */
#include "foundation/MyStringList.h"

#include "foundation/Collation.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Only A to Z are folded, so in a case-insensitive list, texts that differ only in the case of
// other letters stay distinct after a locale tie.
QString asciiLower(const QString& s)
{
    QString result = s;
    for (QChar& c : result) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return result;
}

} // namespace

// The user locale's comparison, one collator per thread and case rule.
int LocaleCompare(const QString& s1, const QString& s2, bool caseSensitive)
{
    // Each lambda runs once per thread, on that thread's first call, so the system locale read
    // then stays in use for the rest of the thread's life.
    thread_local QCollator sensitive = [] {
        QCollator c{QLocale::system()};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensitive = [] {
        QCollator c{QLocale::system()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return caseSensitive ? sensitive.compare(s1, s2) : insensitive.compare(s1, s2);
}

TMyStringList::TMyStringList(bool sorted, Duplicates duplicates, bool caseSensitive)
    : m_sorted(sorted), m_duplicates(duplicates), m_caseSensitive(caseSensitive)
{
}

void TMyStringList::setSorted(bool sorted)
{
    if (sorted && !m_sorted) {
        // m_sorted is set before sort because settleTie breaks ties only in a sorted list;
        // otherwise locale-equal texts would keep their old relative order under the stable sort.
        m_sorted = true;
        sort();
    }
    m_sorted = sorted;
}

void TMyStringList::setCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    // The order depends on the case rule, so a sorted list is sorted again; an unsorted list keeps
    // its order.
    if (m_sorted)
        sort();
}

int TMyStringList::CompareStrings(const QString& s1, const QString& s2) const
{
    return settleTie(LocaleCompare(s1, s2, m_caseSensitive), s1, s2);
}

int TMyStringList::settleTie(int result, const QString& s1, const QString& s2) const
{
    // Lists that are unsorted, or that accept or reject duplicates, keep the locale's 0, so in
    // them a locale-equal text counts as present.
    if (result != 0 || !m_sorted || m_duplicates != dupIgnore)
        return result;
    // The locale called two texts equal: order them by their code units, so that only exact
    // duplicates (or, without case sensitivity, texts differing in ASCII case) are dropped.
    const QString a = m_caseSensitive ? s1 : asciiLower(s1);
    const QString b = m_caseSensitive ? s2 : asciiLower(s2);
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int diff = int(a.at(i).unicode()) - int(b.at(i).unicode());
        if (diff != 0)
            return diff;
    }
    // When one text is a prefix of the other, the shorter sorts first. The result is 0 only for
    // identical texts, or, when case is ignored, texts that are equal after folding ASCII case.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void TMyStringList::setString(qsizetype i, const QString& text)
{
    if (!m_sorted) {
        m_items[i].text = text;
        return;
    }
    // A sorted list cannot change a text in place without breaking the order, so the item is
    // removed and added again with its object. Its index may change, and a caller holding i must
    // look it up again.
    const qint32 object = m_items.at(i).object;
    m_items.removeAt(i);
    add(text, object);
}

bool TMyStringList::find(const QString& text, qsizetype& index) const
{
    qsizetype low = 0;
    qsizetype high = m_items.size();
    bool found = false;
    // Lower-bound search: index ends at the first item not less than text. That is the first of a
    // run of equals when the text is found, and the insertion point when it is not. For items a,
    // c, e and text d, mid 1 gives low 2 and mid 2 gives high 2, so index is 2. The list must be
    // sorted under its current rules.
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        const int c = CompareStrings(m_items.at(mid).text, text);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid;
            if (c == 0)
                found = true;
        }
    }
    index = low;
    return found;
}

qsizetype TMyStringList::indexOf(const QString& text) const
{
    if (m_sorted) {
        qsizetype index = 0;
        return find(text, index) ? index : -1;
    }
    // An unsorted list is scanned from the front, and the first item that CompareStrings calls
    // equal is returned.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (CompareStrings(m_items.at(i).text, text) == 0)
            return i;
    }
    return -1;
}

qsizetype TMyStringList::add(const QString& text, qint32 object)
{
    if (!m_sorted) {
        m_items.append(Item{text, object});
        return m_items.size() - 1;
    }
    qsizetype index = 0;
    if (find(text, index)) {
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            return -1;
    }
    // An accepted duplicate goes in front of the equal texts already present, because find returns
    // the first of them.
    m_items.insert(index, Item{text, object});
    return index;
}

void TMyStringList::insert(qsizetype index, const QString& text, qint32 object)
{
    // A sorted list ignores index so that its order stays intact.
    if (m_sorted) {
        add(text, object);
        return;
    }
    m_items.insert(index, Item{text, object});
}

void TMyStringList::assign(const TMyStringList& other)
{
    // An unsorted list takes the other list's items in that list's order. A sorted list adds each
    // item again under its own sorting and duplicate rules.
    if (!m_sorted) {
        m_items = other.m_items;
        return;
    }
    m_items.clear();
    for (const Item& item : other.m_items)
        add(item.text, item.object);
}

QStringList TMyStringList::texts() const
{
    QStringList result;
    result.reserve(m_items.size());
    for (const Item& item : m_items)
        result.append(item.text);
    return result;
}

void TMyStringList::sort()
{
    // A list that ignores case and holds more than a few texts is sorted through the collation
    // table, which gives the collator's order exactly without a call of the collator for each
    // comparison of printable ASCII texts (a scan sorts the subfolders of every folder so); for
    // a few texts, making the table on first use would cost more than it saves.
    constexpr qsizetype TableFrom = 16;
    if (m_caseSensitive || m_items.size() < TableFrom) {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
        return;
    }
    const CollationTable& table = CollationTable::user();
    const qsizetype n = m_items.size();
    // Positions are sorted instead of items, so each text's printable-ASCII test runs once rather
    // than in every comparison; the items are then moved into the new order.
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::vector<bool> ascii(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        ascii[static_cast<size_t>(i)] = IsPrintableAscii(m_items.at(i).text);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QString& x = m_items.at(a).text;
        const QString& y = m_items.at(b).text;
        // The table gives the locale's verdict and settleTie breaks its ties, as CompareStrings
        // does, so both sort paths give the same order.
        return settleTie(table.compare(x, ascii[static_cast<size_t>(a)], y, ascii[static_cast<size_t>(b)]), x, y) < 0;
    });
    QList<Item> sorted;
    sorted.reserve(n);
    for (const qsizetype i : order)
        sorted.append(std::move(m_items[i]));
    m_items = std::move(sorted);
}
