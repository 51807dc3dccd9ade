#pragma once

#include <QString>
#include <QtGlobal>

// The reversible veiling with which profiles and the settings file store passwords and the
// key text: `CipherString(CodeString(text, false), false)` on writing, the reverse on reading.
// It only keeps secrets out of plain sight; it is no encryption.
namespace Veiling {

// The three constants of `CodeString`. They are settings of this program with defaults of its
// own; an installation may set others before any file is read.
struct Keys
{
    qint32 Key1 = 48271;
    qint32 Key2 = 16807;
    qint32 Key3 = 69621;
};
const Keys& keys();
void setKeys(const Keys& keys);

} // namespace Veiling

// Shifts each UTF-16 code unit by an offset that depends on its position (modulo 65535);
// `Reverse` undoes it.
QString CodeString(const QString& Input, bool Reverse);
// Forward: every code unit as five decimal digits. Backward: groups of five digits back into
// code units (a trailing partial group is dropped, a group that is no number gives 0).
QString CipherString(const QString& Input, bool Reverse);

// The stored form of a secret and back.
QString VeilString(const QString& plain);
QString UnveilString(const QString& stored);

// The key check value as 16 upper-case hexadecimal digits in four groups of four
// ("0123 4567 89AB CDEF"), and back (0 for a text that is not 19 characters long).
QString HashToString(qint64 n);
qint64 StringToHash(const QString& s);
