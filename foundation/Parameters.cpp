/*
 * Defines the global settings object and the steps that reset it to a new untitled profile or
 * batch file. Both resets walk the field table and give each listed field its default. A profile
 * reset first loads the section "Options", so the fields that take their default from there keep
 * what was read. The two font style helpers keep only the four style bits.
 */
#include "foundation/Parameters.h"

#include "foundation/ParameterTable.h"

#include <QDate>
#include <QLocale>

cParameters Parameters;

namespace {
// Today's whole day number (days since 30 December 1899).
qint32 todayNumber()
{
    // For example, 1 January 1900 gives 2.
    return static_cast<qint32>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}
} // namespace

cParameters::cParameters()
{
    // These lists keep insertion order; the batch lists pair up by index, so sorting would
    // mismatch the entries.
    for (TMyStringList* list : {&BeforeExecs, &AfterExecs, &Scheduleds, &Batch.bDrives, &Batch.bDirectories,
                                &Batch.bProfiles, &Batch.bScheduleds})
        list->setSorted(false);
    MetricSystem = QLocale::system().measurementSystem() == QLocale::MetricSystem;
    BatchRunning = false;
}

void cParameters::InitProfile()
{
    ProfileName = UntitledProfile;
    if (!BatchRunning) {
        BatchName.clear();
        FileName = ProfileName;
        FileType = ftProfile;
    }
    OldFileFormat = false;
    // This must run before the loop, which skips option fields so their loaded values stay.
    ReadIni(imOptions);
    // The fixed fields of the profile: drives, lists, destination, command lists, schedule,
    // preview and log settings.
    const qint32 today = todayNumber();
    for (const ParameterTable::Spec& spec : ParameterTable::profileRows()) {
        if (spec.ref && !spec.options)
            ParameterTable::setDefault(spec, *this, today);
    }
    LastRun = 0;
    IsNew = true;
    IsDirty = false;
}

void cParameters::InitBatch()
{
    BatchName = UntitledBatch;
    ProfileName.clear();
    FileName = BatchName;
    FileType = ftBatch;
    OldFileFormat = false;
    Log.lThisFileName.clear();
    Batch.bDrives.clear();
    Batch.bDirectories.clear();
    Batch.bProfiles.clear();
    const qint32 today = todayNumber();
    for (const ParameterTable::Spec& spec : ParameterTable::batchRows())
        ParameterTable::setDefault(spec, *this, today);
    IsNew = true;
    IsDirty = false;
}

void cParameters::FillDefaultProfile()
{
    CompareFiles.add(QStringLiteral("*.*"));
}

quint8 cParameters::ReadFontStyle(qint32 AnInteger)
{
    // Other bits are dropped: 19 (16+2+1) gives 3, bold and italic.
    return static_cast<quint8>(AnInteger & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
}

qint32 cParameters::WriteFontStyle(quint8 FontStyle)
{
    return FontStyle & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
}
