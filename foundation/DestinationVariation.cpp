#include "foundation/DestinationVariation.h"

#include "foundation/MyStringList.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/FileSystem.h"

#include <QLocale>

namespace {

// A sub-directory name made from outside text: the forbidden characters removed, and "." and
// "..", which would name the directory itself or its parent, refused (empty result).
QString cleanName(const QString& name)
{
    const QString cleaned = StripForbiddenChars(name);
    if (cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return {};
    return cleaned;
}

QString userName()
{
    // Windows' USERNAME; USER is the same on Linux, where USERNAME is often not set.
    QString name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    name = cleanName(name);
    return name.isEmpty() ? QStringLiteral("Unknown user") : name;
}

} // namespace

QString VariationName(int VariationMode, const QDate& today)
{
    const QLocale locale;
    switch (VariationMode) {
    case vmCalendar:
        return cleanName(locale.toString(today, QLocale::LongFormat));
    case vmDayOfWeek:
        return cleanName(locale.dayName(today.dayOfWeek(), QLocale::LongFormat));
    case vmEvenOdd:
        return today.day() % 2 ? QStringLiteral("Odd") : QStringLiteral("Even");
    case vmGenerations:
        return QStringLiteral("Grandson");
    case vmUserName:
        return userName();
    case vmCalendarWeek:
        return cleanName(QStringLiteral("Week%1").arg(today.weekNumber(), 2, 10, QLatin1Char('0')));
    default:
        return {};
    }
}

void RotateGenerations(const QString& Base)
{
    static const char* const steps[][2] = {
        {"Father", "Grandfather"},
        {"Son", "Father"},
        {"Grandson", "Son"},
        {"Grandfather", "Grandson"},
    };
    for (int i = 0; i < 4; ++i) {
        // Never replaces: a generation whose target still exists stays where it is.
        (void)FileSystem::moveFile(Base + QLatin1String(steps[i][0]), Base + QLatin1String(steps[i][1]));
        if (i < 3)
            UserInterface::instance().processEvents();
    }
}

void MakeDestination(cParameters& p)
{
    if (p.VariationMode == vmFixed) {
        p.ActualDestDirectory = p.DestDirectory0;
        return;
    }
    const QDate today = VariableSources::now().date().addDays(-static_cast<qint64>(p.Midnight));
    // Only a run that writes the destination starts a new generation. A restore reads the
    // latest one, which a rotation would have put under another name.
    if (p.VariationMode == vmGenerations && p.ThisTouchDest)
        RotateGenerations(p.DestDrive0 + p.DestDirectory0);
    QString name = VariationName(p.VariationMode, today);
    // Only a locale without date texts gives nothing; writing into the base directory itself
    // is then the closest to what the user asked for.
    if (name.isEmpty()) {
        p.ActualDestDirectory = p.DestDirectory0;
        return;
    }
    p.ActualDestDirectory = p.DestDirectory0 + name + QLatin1Char('\\');
}

void FindCommonDirectory(const cParameters& p, QString& Result)
{
    TMyStringList list(true, TMyStringList::dupIgnore);
    for (qsizetype i = 0; i < p.SearchDirectories.count(); ++i)
        list.add(ResolveVariables(p.SearchDirectories[i]));

    QString s;
    if (list.isEmpty()) {
        s = QStringLiteral("\\");
    } else {
        s = list[0];
        qsizetype length = 261;
        for (qsizetype i = 1; i < list.count(); ++i)
            length = qMin(length, FindCommonBeginning(s, list[i]));
        s.truncate(length);
    }
    s.truncate(s.lastIndexOf(QLatin1Char('\\')) + 1);
    s.chop(1);
    Result = s;
}

void ShuffleOldFiles(cParameters& p)
{
    int k = 9;
    for (int i = 1; i <= 8; ++i) {
        if (MySameText(p.OldFile[static_cast<size_t>(i)], p.FileName)) {
            k = i;
            break;
        }
    }
    for (int i = k; i >= 2; --i)
        p.OldFile[static_cast<size_t>(i)] = p.OldFile[static_cast<size_t>(i - 1)];
    p.OldFile[1] = p.FileName;
}
