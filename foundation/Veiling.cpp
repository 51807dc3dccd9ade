/*
 * Turns secrets into a stored string of digits and back: `CodeString` shifts each code unit by an
 * offset computed from its position and the three keys, and `CipherString` writes each code unit
 * as five decimal digits. Veiling applies the shift and then the digits; unveiling reads the
 * digits and then undoes the shift. The keys live in one file-level value that `setKeys` replaces,
 * so text veiled under one set of keys only comes back under the same set. The check value is
 * formatted as grouped hexadecimal and parsed back.
 */
#include "foundation/Veiling.h"

namespace {
Veiling::Keys currentKeys;

// offset(i) in 32-bit signed arithmetic that wraps (done in unsigned to stay defined).
qint32 offsetAt(quint32 i)
{
    // Unsigned multiplication wraps modulo 2^32, so large positions or keys give a defined result.
    const Veiling::Keys& k = currentKeys;
    const quint32 value = (i + 1) * static_cast<quint32>(k.Key1) * (i + 2) + (i + 3) * static_cast<quint32>(k.Key2) +
                          static_cast<quint32>(k.Key3) + 4;
    return static_cast<qint32>(value);
}

ushort reduce(qint64 value)
{
    // C++ `%` keeps the sign of the dividend, so a negative remainder is moved into 0 to 65534.
    qint64 r = value % 65535;
    if (r < 0)
        r += 65535;
    return static_cast<ushort>(r);
}
} // namespace

namespace Veiling {
const Keys& keys()
{
    return currentKeys;
}
void setKeys(const Keys& keys)
{
    currentKeys = keys;
}
} // namespace Veiling

QString CodeString(const QString& Input, bool Reverse)
{
    QString result(Input.size(), Qt::Uninitialized);
    for (qsizetype n = 0; n < Input.size(); ++n) {
        // Positions start at 1. With the default keys, offsetAt(1) = 2·48271·3 + 4·16807 + 69621 +
        // 4 = 426479, so 'A' (65) becomes 426544 mod 65535 = 33334.
        const qint64 offset = offsetAt(static_cast<quint32>(n + 1));
        const qint64 c = Input.at(n).unicode();
        result[n] = QChar(reduce(Reverse ? c - offset : c + offset));
    }
    return result;
}

QString CipherString(const QString& Input, bool Reverse)
{
    if (!Reverse) {
        QString result;
        result.reserve(Input.size() * 5);
        for (QChar c : Input)
            result += QStringLiteral("%1").arg(c.unicode(), 5, 10, QLatin1Char('0'));
        return result;
    }
    QString result;
    // Integer division drops a trailing partial group.
    const qsizetype groups = Input.size() / 5;
    result.reserve(groups);
    for (qsizetype g = 0; g < groups; ++g) {
        bool ok = false;
        const uint value = QStringView(Input).mid(g * 5, 5).toUInt(&ok);
        result += QChar(static_cast<ushort>(ok && value <= 0xFFFF ? value : 0));
    }
    return result;
}

QString VeilString(const QString& plain)
{
    return CipherString(CodeString(plain, false), false);
}

QString UnveilString(const QString& stored)
{
    return CodeString(CipherString(stored, true), true);
}

QString HashToString(qint64 n)
{
    // A negative value prints as its 16-digit two's complement.
    const QString hex = QStringLiteral("%1").arg(static_cast<quint64>(n), 16, 16, QLatin1Char('0')).toUpper();
    return hex.mid(0, 4) + u' ' + hex.mid(4, 4) + u' ' + hex.mid(8, 4) + u' ' + hex.mid(12, 4);
}

qint64 StringToHash(const QString& s)
{
    if (s.size() != 19)
        return 0;
    QString digits = s;
    // Removes the three separators from the back, so the earlier positions stay valid; the removed
    // characters are not checked.
    digits.remove(14, 1);
    digits.remove(9, 1);
    digits.remove(4, 1);
    // Each half must be exactly eight hexadecimal digits; "0x", signs and blanks make it 0.
    const auto half = [](QStringView text) -> quint32 {
        quint32 value = 0;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            int digit = -1;
            if (u >= u'0' && u <= u'9')
                digit = u - u'0';
            else if (u >= u'a' && u <= u'f')
                digit = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                digit = u - u'A' + 10;
            if (digit < 0)
                return 0;
            value = value * 16 + static_cast<quint32>(digit);
        }
        return value;
    };
    const quint32 high = half(QStringView(digits).left(8));
    const quint32 low = half(QStringView(digits).mid(8, 8));
    // The first eight digits form the upper 32 bits.
    return static_cast<qint64>((static_cast<quint64>(high) << 32) | low);
}
