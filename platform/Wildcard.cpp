/*
 * Compiles a Windows file mask once, in the constructor, into an ASCII-folded pattern plus flags,
 * so that matches() only picks between the every-name shortcut, the no-dot check and one or two
 * runs of matchPlain. The default Wildcard keeps m_all's initial true and an empty pattern.
 */
#include "platform/Wildcard.h"

namespace {
// Only A to Z fold. The same fold is applied to the pattern here and to each name character in
// matchPlain, so both sides compare in lower case.
inline char16_t fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}
} // namespace

Wildcard::Wildcard() : m_mask(QStringLiteral("*")) {}

Wildcard::Wildcard(QStringView mask) : m_mask(mask.toString()), m_all(false)
{
    m_pattern.reserve(static_cast<size_t>(mask.size()));
    for (QChar c : mask)
        m_pattern.push_back(fold(c.unicode()));
    const size_t n = m_pattern.size();
    // The ".*" test looks at the whole pattern before any trailing dot is taken off; for
    // "readme.*" m_head becomes "readme".
    if (n >= 2 && m_pattern[n - 2] == u'.' && m_pattern[n - 1] == u'*') {
        m_optionalExtension = true;
        m_head.assign(m_pattern.begin(), m_pattern.end() - 2);
    } else if (n >= 1 && m_pattern[n - 1] == u'.') {
        m_pattern.pop_back();
        bool otherDot = false;
        for (char16_t c : m_pattern)
            otherDot = otherDot || c == u'.';
        // "a.b." names "a.b" exactly; only a mask without another dot asks for "no extension".
        m_noDot = !otherDot;
    }
    bool onlyStars = !m_pattern.empty();
    for (char16_t c : m_pattern)
        onlyStars = onlyStars && c == u'*';
    // "*", "**", "*.*": every name.
    if (!m_noDot && (onlyStars || (m_optionalExtension && n >= 3 && [&] {
                         for (size_t i = 0; i + 2 < n; ++i)
                             if (m_pattern[i] != u'*')
                                 return false;
                         return true;
                     }())))
        m_all = true;
}

bool Wildcard::matchPlain(const std::vector<char16_t>& pattern, QStringView name)
{
    // Greedy match with one remembered star: linear for masks with one "*", and never worse
    // than pattern length times name length.
    const size_t pn = pattern.size();
    const qsizetype nn = name.size();
    size_t p = 0;
    qsizetype s = 0;
    size_t starP = SIZE_MAX;
    qsizetype starS = 0;
    // For "a*c" against "abc": 'a' matches, and the star is remembered at name position 1. Then
    // 'b' misses 'c', so the star absorbs 'b', and 'c' matches.
    while (s < nn) {
        if (p < pn && pattern[p] == u'*') {
            starP = p++;
            starS = s;
        } else if (p < pn && (pattern[p] == u'?' || pattern[p] == fold(name[s].unicode()))) {
            ++p;
            ++s;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" accepts "ab"; an empty pattern accepts only an
    // empty name.
    while (p < pn && pattern[p] == u'*')
        ++p;
    return p == pn;
}

bool Wildcard::matches(QStringView name) const
{
    if (m_all)
        return true;
    if (m_noDot) {
        if (name.contains(QLatin1Char('.')))
            return false;
        return matchPlain(m_pattern, name);
    }
    if (matchPlain(m_pattern, name))
        return true;
    // "readme.*" also names "README": the ".*" may match the end of the name.
    return m_optionalExtension && matchPlain(m_head, name);
}

bool Wildcard::match(QStringView mask, QStringView name)
{
    return Wildcard(mask).matches(name);
}
