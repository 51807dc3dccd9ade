/*
 * Turns the options dialog's texts and page codes into profile values.
 */
#include "config/OptionsValues.h"

#include "engine/Key.h"
#include "foundation/PathServices.h"

qint32 NumberOf(const QString& text)
{
    bool ok = false;
    // Example: "12" gives 12; "12a", "" and a number beyond qint32 give 0.
    const qint32 n = text.toInt(&ok, 10);
    return ok ? n : 0;
}

qint32 SlowDownOf(const QString& text)
{
    QString s = text;
    // Example: "1.500" gives 1500; a second dot stays, so "1.500.000" gives 0.
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        s.remove(dot, 1);
    return NumberOf(s);
}

void OrderSizes(qint32& Value1, qint32& Unit1, qint32& Value2, qint32& Unit2)
{
    // Values of at most three digits in units up to TB always fit; a size that does not fit
    // counts as the largest.
    const qint64 size1 = MakeSize(Value1, Unit1).value_or(std::numeric_limits<qint64>::max());
    const qint64 size2 = MakeSize(Value2, Unit2).value_or(std::numeric_limits<qint64>::max());
    if (size1 > size2) {
        std::swap(Value1, Value2);
        std::swap(Unit1, Unit2);
    }
}

QString StoredPathOffset(QString text)
{
    EnsureLeadingBackslash(text);
    RemoveTrailingBackslash(text, false);
    return text;
}

void SplitPageCode(qint32 code, int rows, int tabs, int& row, int& tab)
{
    // Example: code 37 gives tab 5 and row 2; a negative code gives row 0.
    tab = code & 15;
    row = code >> 4;
    if (row < 0 || row >= rows)
        row = 0;
    if (tab >= tabs)
        tab = 0;
}

qint32 KeyBits(const QString& keyText)
{
    // Example: 32 characters, none above U+00FF, give 256 bits.
    return static_cast<qint32>(keyText.size()) * (IsUnicodeString(keyText) ? 16 : 8);
}
