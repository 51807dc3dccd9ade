/*
 * Loads and stores the print dialog's settings in one section of the settings file through
 * IniFile. Read first resets every field to the defaults for the given unit system, then
 * overwrites each field whose key is present; Write stores the fields in the same key order, stops
 * at the first failing write and returns its code. A font is kept as four keys named by a prefix
 * ("Header" or "Data") followed by FontName, FontSize, FontBold and FontItalic, so the names in
 * readFont and in Write's font lambda must stay in step.
 */
#include "preview/PrintFormat.h"

#include "platform/IniFile.h"

namespace {

// Shared by reading and writing, so both always address the section named by
// cPrintFormat::Section.
const QString section = QString::fromLatin1(cPrintFormat::Section);

// Each read passes the field's current value as the fallback, so a missing key leaves the default
// set by Read's reset in place.
void readFont(const IniFile& ini, const char* prefix, cFontSpec& font)
{
    const QString p = QString::fromLatin1(prefix);
    font.Name = ini.readString(section, p + QStringLiteral("FontName"), font.Name);
    font.Size = ini.readInteger(section, p + QStringLiteral("FontSize"), font.Size);
    font.Bold = ini.readBool(section, p + QStringLiteral("FontBold"), font.Bold);
    font.Italic = ini.readBool(section, p + QStringLiteral("FontItalic"), font.Italic);
}

} // namespace

cPrintFormat::cPrintFormat(bool metric)
{
    // The two figures are about the same distance: 25 mm against 100 hundredths of an inch, which
    // is 25.4 mm.
    const qint32 margin = metric ? 25 : 100;
    TopMargin = LeftMargin = RightMargin = BottomMargin = margin;
}

void cPrintFormat::Read(const IniFile* ini, bool metric)
{
    *this = cPrintFormat(metric);
    if (!ini)
        return;
    const IniFile& f = *ini;
    const auto integer = [&](const char* key, qint32& value) {
        value = f.readInteger(section, QString::fromLatin1(key), value);
    };
    const auto boolean = [&](const char* key, bool& value) {
        value = f.readBool(section, QString::fromLatin1(key), value);
    };
    PrinterName = f.readString(section, QStringLiteral("PrinterName"), PrinterName);
    integer("Orientation", Orientation);
    readFont(f, "Header", HeaderFont);
    readFont(f, "Data", DataFont);
    boolean("Selection", Selection);
    boolean("DividingLine", DividingLine);
    boolean("InColor", InColor);
    integer("Copies", Copies);
    integer("BlockShade1", BlockShade1);
    integer("BlockShade2", BlockShade2);
    integer("TopMargin", TopMargin);
    integer("LeftMargin", LeftMargin);
    integer("RightMargin", RightMargin);
    integer("BottomMargin", BottomMargin);
    integer("Spacing", Spacing);
    Remark = f.readString(section, QStringLiteral("Remark"), Remark);
    integer("PenWidth", PenWidth);
}

quint32 cPrintFormat::Write(IniFile* ini) const
{
    if (!ini)
        return 0;
    // 0 means success; once a write returns non-zero, every later lambda call skips its write, so
    // the first failure code is the one returned.
    quint32 code = 0;
    const auto string = [&](const QString& key, const QString& value) {
        if (code == 0)
            code = ini->writeString(section, key, value);
    };
    const auto integer = [&](const QString& key, qint32 value) {
        if (code == 0)
            code = ini->writeInteger(section, key, value);
    };
    const auto boolean = [&](const QString& key, bool value) {
        if (code == 0)
            code = ini->writeBool(section, key, value);
    };
    const auto font = [&](const QString& prefix, const cFontSpec& f) {
        string(prefix + QStringLiteral("FontName"), f.Name);
        integer(prefix + QStringLiteral("FontSize"), f.Size);
        boolean(prefix + QStringLiteral("FontBold"), f.Bold);
        boolean(prefix + QStringLiteral("FontItalic"), f.Italic);
    };
    string(QStringLiteral("PrinterName"), PrinterName);
    integer(QStringLiteral("Orientation"), Orientation);
    font(QStringLiteral("Header"), HeaderFont);
    font(QStringLiteral("Data"), DataFont);
    boolean(QStringLiteral("Selection"), Selection);
    boolean(QStringLiteral("DividingLine"), DividingLine);
    boolean(QStringLiteral("InColor"), InColor);
    integer(QStringLiteral("Copies"), Copies);
    integer(QStringLiteral("BlockShade1"), BlockShade1);
    integer(QStringLiteral("BlockShade2"), BlockShade2);
    integer(QStringLiteral("TopMargin"), TopMargin);
    integer(QStringLiteral("LeftMargin"), LeftMargin);
    integer(QStringLiteral("RightMargin"), RightMargin);
    integer(QStringLiteral("BottomMargin"), BottomMargin);
    integer(QStringLiteral("Spacing"), Spacing);
    string(QStringLiteral("Remark"), Remark);
    // A later Read therefore yields WrittenPenWidth (5), not the value PenWidth held when this was
    // written.
    integer(QStringLiteral("PenWidth"), WrittenPenWidth);
    return code;
}
