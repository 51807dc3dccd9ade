#pragma once

#include <QByteArray>
#include <QtGlobal>

// The Windows attribute bits and their store on the host: the extended attribute
// "user.DOSATTRIB" in Samba's form, which carries the archive and system bits that a POSIX
// file has no place for.
namespace FileAttribute {
constexpr quint32 ReadOnly = 0x1;
constexpr quint32 Hidden = 0x2;
constexpr quint32 System = 0x4;
constexpr quint32 Directory = 0x10;
constexpr quint32 Archive = 0x20;
constexpr quint32 Normal = 0x80;
} // namespace FileAttribute

namespace DosAttrib {

constexpr const char* XattrName = "user.DOSATTRIB";

// Reads Samba's value: the hex text "0x20" (with or without its closing NUL), or that text
// followed by the versioned binary record (versions 1 to 5), whose attribute word then wins.
// Returns false when the value is neither.
bool parse(const char* data, size_t size, quint32& attributes);
inline bool parse(const QByteArray& value, quint32& attributes)
{
    return parse(value.constData(), static_cast<size_t>(value.size()), attributes);
}
// The hex text form with its closing NUL, which Samba reads as well.
QByteArray format(quint32 attributes);

} // namespace DosAttrib
