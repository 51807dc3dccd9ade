#include "platform/DosAttrib.h"

#include <cstdio>

namespace DosAttrib {

namespace {
quint32 readLe16(const unsigned char* p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8);
}
quint32 readLe32(const unsigned char* p)
{
    return readLe16(p) | (readLe16(p + 2) << 16);
}
size_t alignUp(size_t offset, size_t to)
{
    return (offset + to - 1) / to * to;
}
} // namespace

bool parse(const char* data, size_t size, quint32& attributes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // The leading text: "0x" and hex digits up to a NUL or the end of the value.
    size_t end = 0;
    while (end < size && bytes[end] != 0)
        ++end;
    if (end < 3 || bytes[0] != '0' || (bytes[1] != 'x' && bytes[1] != 'X'))
        return false;
    quint32 fromText = 0;
    for (size_t i = 2; i < end; ++i) {
        const unsigned char c = bytes[i];
        quint32 digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        if (i - 2 >= 8)
            return false;
        fromText = (fromText << 4) | digit;
    }
    attributes = fromText;
    if (end >= size)
        return true;

    // The binary record (NDR, little-endian): version and union level as 16-bit words at the
    // next even offset, then the record at the next multiple of 4. Version 1 starts with the
    // attribute word; versions 2 to 5 have a flags word first.
    size_t pos = alignUp(end + 1, 2);
    if (pos + 4 > size)
        return true;
    const quint32 version = readLe16(bytes + pos);
    const quint32 level = readLe16(bytes + pos + 2);
    if (version != level || version < 1 || version > 5)
        return true;
    pos = alignUp(pos + 4, 4);
    if (version >= 2)
        pos += 4;
    if (pos + 4 > size)
        return true;
    attributes = readLe32(bytes + pos);
    return true;
}

QByteArray format(quint32 attributes)
{
    char text[16];
    const int n = std::snprintf(text, sizeof text, "0x%x", attributes);
    return QByteArray(text, n + 1);
}

} // namespace DosAttrib
