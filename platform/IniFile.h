#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The program's settings-file engine, in place of the Windows private-profile functions.
// Section and key names match without regard to case; values are read up to 2047
// characters; the file keeps the encoding it was found in (a new file is UTF-16LE with a
// byte-order mark); sections and keys that are not written stay exactly as they were; every
// write goes to disk at once through a temporary file and a rename, so another reader sees
// it and a crash loses nothing. A missing file, section or key yields the caller's default.
class IniFile
{
public:
    explicit IniFile(const QString& winPath);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString fileName() const;

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // An integer written in decimal (optionally "0x" hexadecimal); `def` when not an integer.
    qint32 readInteger(const QString& section, const QString& key, qint32 def) const;
    // True for an integer other than 0; `def` when not an integer.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Each returns 0 or a Windows result code; on failure the file is unchanged.
    [[nodiscard]] quint32 writeString(const QString& section, const QString& key, const QString& value);
    [[nodiscard]] quint32 writeInteger(const QString& section, const QString& key, qint32 value);
    [[nodiscard]] quint32 writeBool(const QString& section, const QString& key, bool value);
    [[nodiscard]] quint32 deleteKey(const QString& section, const QString& key);
    [[nodiscard]] quint32 eraseSection(const QString& section);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // The key names of a section, in file order.
    QStringList readSection(const QString& section) const;
    // The section names, in file order.
    QStringList readSections() const;

    // Creates an empty settings file (UTF-16LE, nothing but the byte-order mark) unless the
    // file exists. Returns 0 or a Windows result code.
    [[nodiscard]] static quint32 createEmpty(const QString& winPath);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
