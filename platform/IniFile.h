#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The program's settings-file engine, in place of the Windows private-profile functions.
// Section and key names match without regard to case; values are read up to 2047
// characters; the file keeps the encoding it was found in (a new file is UTF-16LE with a
// byte-order mark); sections and keys that are not written stay exactly as they were; every
// write (or group of writes) goes to disk at once through a temporary file and a rename, so
// another reader sees it and a crash loses nothing. A missing file, section or key yields the caller's default.
//
// Details, as the Windows profile functions behave unless marked otherwise:
// - "[name]" lines open sections (the name ends at the line's last "]"), "key=value" lines hold
//   keys; names and values are trimmed of blanks. Lines starting with ";" and all other lines
//   are kept as they are and never match. Of two sections or keys of one name the first counts.
// - Encodings: UTF-16LE/BE or UTF-8 with a mark stay so. A file without a mark is UTF-8 when
//   it holds valid UTF-8 beyond ASCII, else ANSI (Windows-1252); that is decided when the object
//   first reads it and kept (a UTF-8 file that becomes plain ASCII stays UTF-8). Not as Windows
//   (sound form): where ANSI cannot carry a written name or value, or the file's bytes would
//   then read as UTF-8 and so mean other characters, the file becomes UTF-16LE with a mark (the
//   program's own form) instead of getting "?". An empty or missing file becomes UTF-16LE with
//   a mark. Line breaks of the file are kept; new lines get the file's first line break, else
//   CR LF.
// - Writes: a changed key's line becomes "Name=value" with the file's spelling of the name; a
//   new key goes after the last non-blank line of its section; a new section at the end of the
//   file. Writing the value a key already has writes nothing.
// - Not as Windows (sound forms): surrounding quotes of a value are kept, not stripped, so a
//   value reads back as written; a line break in a value is written as a blank, so a value
//   cannot add keys or sections; a key that could not read back as itself (empty, holding "=",
//   a line break, or starting with "[" or ";") or a section name that is empty or holds "]" or
//   a line break is refused with 87 (InvalidParameter) and nothing is written.
// - A file that exists but cannot be read gives defaults, and writes return the read error
//   instead of replacing it.
// - Reads use a parsed copy while the file's inode, size and modification time are unchanged
//   and no IniFile of this process has written since; else they read the file again.
class IniFile
{
public:
    explicit IniFile(const QString& winPath);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString fileName() const;
    // Why the file that is there cannot be read now (not a regular file, too large, no
    // permission): reads then give the defaults and writes are refused. 0 when it can be read
    // or is missing.
    quint32 readError() const;

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // An integer: the whole value is an optionally signed decimal
    // number in 32 bits, or hexadecimal after "0x", "$" or "x" (up to 32 bits, "0xFFFFFFFF" is
    // -1); `def` when not an integer.
    qint32 readInteger(const QString& section, const QString& key, qint32 def) const;
    // True for an integer other than 0; `def` when not an integer.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Each returns 0 or a Windows result code; on failure the file is unchanged.
    [[nodiscard]] quint32 writeString(const QString& section, const QString& key, const QString& value);
    [[nodiscard]] quint32 writeInteger(const QString& section, const QString& key, qint32 value);
    [[nodiscard]] quint32 writeBool(const QString& section, const QString& key, bool value);
    // Removes every line of the key in its section; nothing to remove is success.
    [[nodiscard]] quint32 deleteKey(const QString& section, const QString& key);
    // Removes every section of that name with all its lines, up to the next section.
    [[nodiscard]] quint32 eraseSection(const QString& section);

    // True when the section holds at least one key: a heading whose keys were all deleted counts
    // as absent, though readSections still lists it.
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // The key names of a section, in file order.
    QStringList readSection(const QString& section) const;
    // The section names, in file order.
    QStringList readSections() const;

    // Several writes as one: from beginGroup to the matching endGroup the writes change only
    // the parsed copy (reads see them), and the outermost endGroup writes the file once,
    // through one temporary file and rename, when anything changed. Returns 0 or the write's
    // result code; on failure the file is unchanged and the group's writes are dropped.
    void beginGroup();
    [[nodiscard]] quint32 endGroup();

    // Whether a key of this name can be written and read back as itself (see above); a name with
    // blanks at either end cannot, since names are trimmed.
    static bool canCarryKey(const QString& key);

    // Creates an empty settings file (UTF-16LE, nothing but the byte-order mark) unless the
    // file exists (made with O_EXCL, so a file that appears meanwhile is kept). Returns 0 or a
    // Windows result code.
    [[nodiscard]] static quint32 createEmpty(const QString& winPath);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
