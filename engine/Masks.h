#pragma once

#include <QRegularExpression>
#include <QString>

#include <stdexcept>
#include <vector>

class TMyStringList;

// The mask language of the profile's lists. A file mask without "*" or "?" names one file key
// and compares as text ignoring case; one with wildcards becomes an anchored regular
// expression. Directory entries select directories (texts relative to their drive, beginning
// and ending with a backslash) by five wildcard forms. All matching ignores case.

// The matcher's refusal of an expression (an empty one, from a directory mask that fits none
// of the forms). It ends the run as an unexpected error.
class ERegExprError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The expression of a file mask: \ ^ $ . + [ ] { } ( ) | escaped, "*" -> ".*", "?" -> ".";
// anchored at both ends with `FullLine`.
QString RegExBuild(const QString& s, bool FullLine);
// The expression of a directory mask with "*" or "?" in one of the forms A to E; empty when
// it fits none.
QString RegExBuildDirectory(const QString& s);

// A list of file masks compiled once: each expression built and optimised when the list is
// made, so that matching a key costs no allocation.
class cFileMasks
{
public:
    cFileMasks() = default;
    explicit cFileMasks(const TMyStringList& masks);
    // Whether `key` matches any mask, the first match deciding.
    bool matches(const QString& key) const { return matchesKey(key, false); }
    // The same for the key of a name a folder listing gave (FileKey of a Windows name): such
    // a key holds a dot and no line feed, so "*" and "*.*" match it without a look at it.
    bool matchesListedKey(const QString& key) const { return !m_masks.empty() && matchesKey(key, true); }
    bool isEmpty() const { return m_masks.empty(); }

private:
    struct Mask
    {
        enum Kind
        {
            Plain,      // no wildcard: equal ignoring case
            Everything, // "*": every text without a line break
            AnyDotted,  // "*.*": every text with a dot and without a line break
            Pattern,
        } kind = Plain;
        QString text;
        QRegularExpression expression;
    };
    bool matchesKey(const QString& key, bool listed) const;

    std::vector<Mask> m_masks;
};

// A list of directory entries compiled once. An entry with a wildcard that fits none of the
// forms is kept as invalid and raises ERegExprError when a directory is first tested against it.
class cDirectoryMasks
{
public:
    cDirectoryMasks() = default;
    explicit cDirectoryMasks(const TMyStringList& entries);
    bool matches(const QString& directory) const;
    bool isEmpty() const { return m_entries.empty(); }

private:
    struct Entry
    {
        QString text;
        bool wildcard = false;
        bool valid = true;
        QRegularExpression expression;
    };
    std::vector<Entry> m_entries;
};

// Whether the key `Filen` matches any mask of `Files0`. Compiles the list on every call: for
// one-off questions; the scan keeps a cFileMasks.
bool MatchesConfig(const QString& Filen, const TMyStringList& Files0);
// The directory entry rule for a single entry (raises ERegExprError for an entry that fits
// no form).
bool MatchesDirectory(const QString& Entry, const QString& Directory);
