/*
 * Turns the profile's wildcard masks into case-insensitive regular expressions and matches keys
 * and directories against them. cFileMasks and cDirectoryMasks compile their lists once in the
 * constructor, so matching only walks the stored entries. MatchesConfig and MatchesDirectory build
 * a throwaway list on every call. A directory mask must fit one of five shapes, found from the
 * positions of its last two '*' or '?'. An entry that fits none is stored as invalid and throws
 * only when matching reaches it.
 */
#include "engine/Masks.h"

#include "foundation/MyStringList.h"
#include "foundation/PathServices.h"

namespace {

bool hasWildcard(const QString& s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

QRegularExpression compile(const QString& pattern)
{
    QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    expression.optimize();
    return expression;
}

QString invalidMaskMessage(const QString& mask)
{
    return QStringLiteral("Empty regular expression: the directory mask \"%1\" has no valid form").arg(mask);
}

// 1-based position of the last `c` in `s`, or of the one before position `before` (exclusive);
// 0 when there is none.
qsizetype lastPos(const QString& s, QChar c, qsizetype before)
{
    // Example: "a*b*" with before 4 starts the search at index 2 and finds the '*' at index 1,
    // giving 2. Callers pass only values of before above 1, because a start of -1 would search
    // from the end of the string.
    return s.lastIndexOf(c, before - 2) + 1;
}

} // namespace

QString RegExBuild(const QString& s, bool FullLine)
{
    QString result;
    // Each input character gives at most two output characters, plus the two anchors.
    result.reserve(s.size() * 2 + 2);
    if (FullLine)
        result += QLatin1Char('^');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'\\':
        case u'^':
        case u'$':
        case u'.':
        case u'+':
        case u'[':
        case u']':
        case u'{':
        case u'}':
        case u'(':
        case u')':
        case u'|':
            result += QLatin1Char('\\');
            result += c;
            break;
        case u'*':
            result += QLatin1String(".*");
            break;
        case u'?':
            result += QLatin1Char('.');
            break;
        default:
            result += c;
            break;
        }
    }
    if (FullLine)
        result += QLatin1Char('$');
    return result;
}

QString RegExBuildDirectory(const QString& s)
{
    // m, k and q are the 1-based positions of the last backslash, '*' and '?' (0 if none); j and p
    // are the positions of the '*' and '?' before those.
    const qsizetype l = s.size();
    const qsizetype m = s.lastIndexOf(QLatin1Char('\\')) + 1;
    const qsizetype k = s.lastIndexOf(QLatin1Char('*')) + 1;
    const qsizetype j = k > 1 ? lastPos(s, QLatin1Char('*'), k) : 0;
    const qsizetype q = s.lastIndexOf(QLatin1Char('?')) + 1;
    const qsizetype p = q > 1 ? lastPos(s, QLatin1Char('?'), q) : 0;
    const QString u = s.left(m);
    const auto R = [](const QString& x) { return RegExBuild(x, false); };
    // Matches nothing, or any text ending in a backslash, so the named folder may sit at any depth
    // below u.
    const QString anyDepth = QStringLiteral("(|.+\\\\)");
    if (k == m + 1 && k == l && j == 0)
        return RegExBuild(s, true);
    // Form B, \data\ab*: a folder beginning with ab anywhere below \data\, together with every
    // folder under it.
    if (k > m + 1 && k == l && j == 0) {
        const QString v = s.mid(m, k - 1 - m);
        return QLatin1Char('^') + R(u) + anyDepth + R(v) + QStringLiteral(".*\\\\") + anyDepth + QLatin1Char('$');
    }
    // Form C, \data\*ab: a folder whose name ends with ab.
    if (k == m + 1 && k < l && j == 0) {
        const QString v = s.mid(k);
        return QLatin1Char('^') + R(u) + anyDepth + QStringLiteral(".*") + R(v) + QStringLiteral("\\\\") + anyDepth +
               QLatin1Char('$');
    }
    // Form D, \data\*ab*: gives j 7 = m + 1 and k 10 = l, so v is "ab" and any folder containing
    // ab matches.
    if (k == l && j == m + 1 && k - 1 > j) {
        const QString v = s.mid(j, k - 1 - j);
        return QLatin1Char('^') + R(u) + anyDepth + QStringLiteral(".*") + R(v) + QStringLiteral(".*\\\\") + anyDepth +
               QLatin1Char('$');
    }
    // Form E, \data\?ab?: the two '?' delimit a folder named exactly ab. This form is reached only
    // when no '*' form fit.
    if (q == l && p == m + 1 && q - 1 > p) {
        const QString v = s.mid(p, q - 1 - p);
        return QLatin1Char('^') + R(u) + anyDepth + R(v) + QStringLiteral("\\\\") + anyDepth + QLatin1Char('$');
    }
    return QString();
}

cFileMasks::cFileMasks(const TMyStringList& masks)
{
    m_masks.reserve(static_cast<size_t>(masks.count()));
    for (qsizetype i = 0; i < masks.count(); ++i) {
        Mask mask;
        mask.text = masks[i];
        // "*" and "*.*" get no expression; matchesKey answers them from the key's text.
        if (mask.text == QLatin1String("*")) {
            mask.kind = Mask::Everything;
        } else if (mask.text == QLatin1String("*.*")) {
            mask.kind = Mask::AnyDotted;
        } else if (hasWildcard(mask.text)) {
            mask.kind = Mask::Pattern;
            mask.expression = compile(RegExBuild(mask.text, true));
        }
        m_masks.push_back(std::move(mask));
    }
}

bool cFileMasks::matchesKey(const QString& key, bool listed) const
{
    for (const Mask& mask : m_masks) {
        switch (mask.kind) {
        case Mask::Plain:
            if (MySameText(mask.text, key))
                return true;
            break;
        case Mask::Everything:
            // ".*" without the dot-all option stops at a line feed.
            if (listed || !key.contains(QLatin1Char('\n')))
                return true;
            break;
        case Mask::AnyDotted:
            if (listed || (key.contains(QLatin1Char('.')) && !key.contains(QLatin1Char('\n'))))
                return true;
            break;
        case Mask::Pattern:
            if (mask.expression.match(key).hasMatch())
                return true;
            break;
        }
    }
    return false;
}

cDirectoryMasks::cDirectoryMasks(const TMyStringList& entries)
{
    m_entries.reserve(static_cast<size_t>(entries.count()));
    for (qsizetype i = 0; i < entries.count(); ++i) {
        Entry entry;
        entry.text = entries[i];
        entry.wildcard = hasWildcard(entry.text);
        // The entry is valid only when a form gave a pattern and that pattern compiled. An entry
        // without wildcards needs neither and keeps valid true.
        if (entry.wildcard) {
            const QString pattern = RegExBuildDirectory(entry.text);
            entry.valid = !pattern.isEmpty();
            if (entry.valid)
                entry.expression = compile(pattern);
            entry.valid = entry.valid && entry.expression.isValid();
        }
        m_entries.push_back(std::move(entry));
    }
}

bool cDirectoryMasks::matches(const QString& directory) const
{
    for (const Entry& entry : m_entries) {
        if (!entry.wildcard) {
            if (MySameText(entry.text, directory))
                return true;
            continue;
        }
        // Checked only when reached: an earlier entry that matches returns first, so an invalid
        // entry later in the list does not throw for that directory.
        if (!entry.valid)
            throw ERegExprError(invalidMaskMessage(entry.text).toStdString());
        if (entry.expression.match(directory).hasMatch())
            return true;
    }
    return false;
}

bool MatchesConfig(const QString& Filen, const TMyStringList& Files0)
{
    return cFileMasks(Files0).matches(Filen);
}

bool MatchesDirectory(const QString& Entry, const QString& Directory)
{
    TMyStringList list;
    list.add(Entry);
    return cDirectoryMasks(list).matches(Directory);
}
