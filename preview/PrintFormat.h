#pragma once

#include <QString>
#include <QtGlobal>

class IniFile;

// A font as the print settings store it: name, size in points and style.
struct cFontSpec
{
    QString Name;
    qint32 Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool operator==(const cFontSpec&) const = default;
};

// The print dialog's settings, section "Print Format" of the program settings file. Margins and
// the spacing are in whole millimetres when the program uses the metric system, otherwise in
// hundredths of an inch. Plain value; the print dialog holds one while it is open.
struct cPrintFormat
{
    static constexpr const char* Section = "Print Format";

    // The defaults, with the margins in the unit of `metric`.
    explicit cPrintFormat(bool metric = true);

    QString PrinterName;
    qint32 Orientation = 0; // 0 portrait, 1 landscape
    cFontSpec HeaderFont{QStringLiteral("Arial"), 12, true, false};
    cFontSpec DataFont{QStringLiteral("Arial"), 10, false, false};
    bool Selection = false;
    bool DividingLine = true;
    bool InColor = true;
    qint32 Copies = 1;
    qint32 BlockShade1 = 100;
    qint32 BlockShade2 = 90;
    qint32 TopMargin, LeftMargin, RightMargin, BottomMargin;
    qint32 Spacing = 0;
    QString Remark;
    qint32 PenWidth = 3;

    // The pen width that every write stores, whatever was read.
    static constexpr qint32 WrittenPenWidth = 5;

    // Reads every key; a missing file, section or key keeps the default.
    void Read(const IniFile* ini, bool metric);
    // Writes every key in the section's order; the first failure ends the writing and is
    // returned (0 for success). `PenWidth` is always written as WrittenPenWidth.
    [[nodiscard]] quint32 Write(IniFile* ini) const;
};
