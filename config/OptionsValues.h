#pragma once

#include <QString>
#include <QtGlobal>

class cParameters;

// The conversions between the options dialog's texts and the profile's fields, and the page
// code of the dialog. No widgets here: the dialog's pages call these.

// The number a text holds; 0 for any text that is not a decimal number.
qint32 NumberOf(const QString& text);
// The slow-down text: its first "." removed (a thousands separator), then as NumberOf.
qint32 SlowDownOf(const QString& text);
// Puts the smaller of two sizes (value and unit, 0 B .. 4 TB) first; sizes that are equal in
// bytes stay as they are.
void OrderSizes(qint32& Value1, qint32& Unit1, qint32& Value2, qint32& Unit2);
// The part of the source paths to cut off, as stored: a "\" in front, none at the end.
QString StoredPathOffset(QString text);

// A page code is row * 16 + tab. Splits it for a list of `rows` rows and `tabs` tabs: a row
// beyond the list is row 0, a tab beyond the tabs is tab 0.
void SplitPageCode(qint32 code, int rows, int tabs, int& row, int& tab);
inline qint32 PageCode(int row, int tab)
{
    return row * 16 + tab;
}

// The bits of a key text: 16 per character when one is above U+00FF, else 8.
qint32 KeyBits(const QString& keyText);
inline constexpr qint32 KeyBitsNeeded = 256;
