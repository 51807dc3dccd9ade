/*
 * Builds a weight table that stands in for a collator on printable ASCII texts. The constructor
 * sorts the 95 characters from U+0020 to U+007E with the collator and gives tied neighbours equal
 * weights. It then checks the table against the collator on every text of one or two characters,
 * and marks the table usable only if all of them agree. compare and compareConcatenations then
 * compare weights character by character. pack and weights export the weights, so callers can
 * compare texts as integers or bytes. Any non-ASCII input, or an unusable table, falls back to the
 * collator.
 */
#include "foundation/Collation.h"

#include "foundation/MyStringList.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

QChar charAt(const QString& s1, const QString& s2, qsizetype i)
{
    return i < s1.size() ? s1.at(i) : s2.at(i - s1.size());
}

} // namespace

// Stable sorting keeps tied characters in code order. Weights start at 1, so 0 is never a
// character's weight and can mark the end of a text in pack. For example, if the collator ties 'a'
// and 'A', both get the same weight, and the largest weight is at most 95.
CollationTable::CollationTable(Compare compare) : m_compare(std::move(compare))
{
    QStringList singles;
    for (char16_t c = FirstPrintable; c <= LastPrintable; ++c)
        singles << QString(QChar(c));
    std::stable_sort(singles.begin(), singles.end(),
                     [&](const QString& a, const QString& b) { return m_compare(a, b) < 0; });
    quint8 w = 1;
    for (qsizetype i = 0; i < singles.size(); ++i) {
        if (i > 0 && m_compare(singles[i - 1], singles[i]) != 0)
            ++w;
        m_weight[singles[i].at(0).unicode()] = w;
    }
    // The texts of one and two characters in the table's order must be in the collator's order
    // too, with the same ties: then both orders agree on all of them (each is a total order up
    // to ties, so agreeing on neighbours is agreeing on every pair). The table's order is made
    // directly, weight class by weight class, so that the collator is asked once per
    // neighbour and nothing is sorted.
    std::vector<std::vector<char16_t>> classes(w);
    for (const QString& single : std::as_const(singles))
        classes[m_weight[single.at(0).unicode()] - 1].push_back(single.at(0).unicode());
    QString previous, current;
    bool first = true;
    // Builds the next test text in `current`, a single character when c2 is 0. Every printable
    // character is at least 0x20, so 0 can safely mean "none". The function compares the previous
    // text with this one by the collator and by the table; the first call has nothing to compare
    // with.
    const auto follows = [&](char16_t c1, char16_t c2) {
        current.resize(c2 ? 2 : 1);
        current[0] = QChar(c1);
        if (c2)
            current[1] = QChar(c2);
        const bool agrees =
            first || sign(m_compare(previous, current)) == compareFrom(previous, QString(), current, QString(), 0);
        first = false;
        std::swap(previous, current);
        return agrees;
    };
    // Texts are visited in table order: the singles of one class first, then every pair starting
    // with a character of that class, class by class of the second character. In all, that is 95
    // single texts and 9,025 pairs, each compared once with the one before it.
    for (const std::vector<char16_t>& class1 : classes) {
        for (const char16_t c1 : class1) {
            // Any disagreement returns early and leaves m_usable false, so every later comparison
            // goes to the collator.
            if (!follows(c1, 0))
                return;
        }
        for (const std::vector<char16_t>& class2 : classes) {
            for (const char16_t c1 : class1) {
                for (const char16_t c2 : class2) {
                    if (!follows(c1, c2))
                        return;
                }
            }
        }
    }
    m_usable = true;
}

const CollationTable& CollationTable::user()
{
    // A function-local static is initialised once, and C++ makes that thread-safe; the 9,120
    // collator calls of the check happen on first use only.
    static const CollationTable table([](const QString& a, const QString& b) { return LocaleCompare(a, b); });
    return table;
}

int CollationTable::compareFrom(const QString& a1, const QString& a2, const QString& b1, const QString& b2,
                                qsizetype from) const
{
    const qsizetype na = a1.size() + a2.size();
    const qsizetype nb = b1.size() + b2.size();
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = from; i < n; ++i) {
        // Characters are read across the join of the two parts through charAt, so "ab" + "c" and
        // "a" + "bc" compare alike. If all shared positions tie, the shorter text sorts first.
        const quint8 wa = m_weight[charAt(a1, a2, i).unicode() & 0x7F];
        const quint8 wb = m_weight[charAt(b1, b2, i).unicode() & 0x7F];
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

int CollationTable::compare(const QString& a, bool asciiA, const QString& b, bool asciiB) const
{
    if (!asciiA || !asciiB || !m_usable)
        return sign(m_compare(a, b));
    return compareFrom(a, QString(), b, QString(), 0);
}

int CollationTable::compareConcatenations(const QString& a1, const QString& a2, bool asciiA, const QString& b1,
                                          const QString& b2, bool asciiB) const
{
    if (!asciiA || !asciiB || !m_usable)
        return sign(m_compare(a1 + a2, b1 + b2));
    return compareFrom(a1, a2, b1, b2, 0);
}

quint32 CollationTable::pack(const QString& s1, const QString& s2, quint64* w, int words) const
{
    for (int k = 0; k < words; ++k)
        w[k] = 0;
    if (!m_usable)
        return 0;
    const qsizetype length = s1.size() + s2.size();
    const qsizetype packed = std::min<qsizetype>(length, 8 * words);
    // The first character goes into the most significant byte of the first word. Comparing the
    // words as unsigned integers is then comparing weights in text order. For example, with words
    // = 2, a 20-character text packs 16 characters and sets Long.
    if (s2.isEmpty()) {
        // One text (the common case): straight through its characters, a word at a time.
        const QChar* p = s1.constData();
        const auto printable = [](char16_t c) {
            // Subtracting in char16_t wraps values below 0x20 to large numbers, so one comparison
            // rejects both ends of the range. For example, 0x1F becomes 0xFFFF.
            return char16_t(c - FirstPrintable) <= LastPrintable - FirstPrintable;
        };
        qsizetype i = 0;
        for (int k = 0; k < words && i < packed; ++k) {
            quint64 word = 0;
            int shift = 56;
            for (; shift >= 0 && i < packed; shift -= 8, ++i) {
                const char16_t c = p[i].unicode();
                if (!printable(c)) {
                    for (int j = 0; j < words; ++j)
                        w[j] = 0;
                    return 0;
                }
                word |= quint64(m_weight[c]) << shift;
            }
            w[k] = word;
        }
        // Characters beyond the packed part are still checked, since a non-printable one anywhere
        // means the packed form does not stand for the text.
        for (; i < length; ++i) {
            if (!printable(p[i].unicode())) {
                for (int k = 0; k < words; ++k)
                    w[k] = 0;
                return 0;
            }
        }
        return Fast | (length > packed ? Long : 0);
    }
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = charAt(s1, s2, i).unicode();
        if (c < FirstPrintable || c > LastPrintable) {
            for (int k = 0; k < words; ++k)
                w[k] = 0;
            return 0;
        }
        if (i < packed)
            w[i / 8] |= quint64(m_weight[c]) << (56 - 8 * (i % 8));
    }
    return Fast | (length > packed ? Long : 0);
}

bool CollationTable::weights(const QString& text, quint8* out) const
{
    if (!m_usable)
        return false;
    const QChar* p = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = p[i].unicode();
        // This is the same wrapping range test as in pack. The first character outside the range
        // stops the loop, leaving `out` partly written.
        if (char16_t(c - FirstPrintable) > LastPrintable - FirstPrintable)
            return false;
        out[i] = m_weight[c];
    }
    return true;
}

bool IsPrintableAscii(const QString& s)
{
    for (const QChar c : s) {
        if (c.unicode() < FirstPrintable || c.unicode() > LastPrintable)
            return false;
    }
    return true;
}
