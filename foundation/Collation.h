#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

// A fast and exact stand-in for a collator's comparison (ignoring case) on texts of printable
// ASCII characters, so that sorts of many names need not call the collator per comparison.
// Each such character gets a weight read from the collator; the table stands for the collator
// only where the collator treats these characters one by one (no contractions, nothing
// ignorable, no secondary differences), which is checked against the collator itself on every
// text of one and two characters when the table is made. Texts with other characters, and every
// text where the check failed, are compared by the collator. Immutable once made.
class CollationTable
{
public:
    using Compare = std::function<int(const QString&, const QString&)>;

    // Flags of pack().
    static constexpr quint32 Fast = 1; // the packed form decides (printable ASCII, usable table)
    static constexpr quint32 Long = 2; // the text is longer than what was packed

    // The table of `compare` (negative, 0 or positive), which also serves the texts the table
    // cannot compare.
    explicit CollationTable(Compare compare);
    // The table of the user locale's LocaleCompare ignoring case, made on first use (the locale
    // does not change while the program runs). Safe to use from any thread.
    static const CollationTable& user();

    bool usable() const { return m_usable; }

    // The sign of the collator's comparison of `a` and `b`; `asciiA` and `asciiB` say whether
    // the texts are printable ASCII (IsPrintableAscii).
    int compare(const QString& a, bool asciiA, const QString& b, bool asciiB) const;
    // The same for the concatenations `a1` + `a2` and `b1` + `b2`.
    int compareConcatenations(const QString& a1, const QString& a2, bool asciiA, const QString& b1, const QString& b2,
                              bool asciiB) const;
    // The weights of the first `words` x 8 characters of `s1` + `s2` packed into `w` (0 after the
    // end, so that a shorter text sorts first): two packed texts whose words differ compare as
    // their words do. Returns Fast (and Long) where the packed form stands for the text, else 0
    // with `w` all 0.
    quint32 pack(const QString& s1, const QString& s2, quint64* w, int words) const;
    // Writes the weights of the characters of `text` to `out` (text.size() bytes) where the
    // table stands for the collator on it (usable, printable ASCII only): two such texts compare
    // as their weight sequences do, byte by byte and then the shorter first. Otherwise returns
    // false (and what `out` holds is of no use).
    bool weights(const QString& text, quint8* out) const;

private:
    int compareFrom(const QString& a1, const QString& a2, const QString& b1, const QString& b2, qsizetype from) const;

    bool m_usable = false;
    std::array<quint8, 128> m_weight{};
    Compare m_compare;
};

// Whether `s` consists of printable ASCII characters (U+0020 to U+007E) only.
bool IsPrintableAscii(const QString& s);
