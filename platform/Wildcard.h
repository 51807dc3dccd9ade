#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// A Windows file mask ("*.txt", "data??.*", "*.") compiled once and matched against many
// names. "*" matches any run of characters (dots included), "?" exactly one character.
// Letters fold by ASCII only ("A"-"Z" to "a"-"z"), like the rest of the program.
// As in Windows: a mask ending in ".*" also matches names without that extension
// ("*.*" matches every name, "readme.*" matches "README"), and a mask ending in "." whose
// other characters hold no dot matches only names without a dot ("*." matches "README",
// not "a.txt"). A "?" always stands for exactly one character.
class Wildcard
{
public:
    Wildcard(); // matches every name
    explicit Wildcard(QStringView mask);

    bool matches(QStringView name) const;
    bool matchesAll() const { return m_all; }
    const QString& mask() const { return m_mask; }

    // One-off convenience; compile a Wildcard for repeated use.
    static bool match(QStringView mask, QStringView name);

private:
    static bool matchPlain(const std::vector<char16_t>& pattern, QStringView name);

    QString m_mask;
    std::vector<char16_t> m_pattern; // folded; a trailing "." is taken off
    std::vector<char16_t> m_head;    // m_pattern without its trailing ".*"
    bool m_all = true;
    bool m_optionalExtension = false; // the mask ended in ".*"
    bool m_noDot = false;             // the mask ended in "." (and had no other dot)
};
