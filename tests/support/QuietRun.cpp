/*
 * Prepares profiles for unattended runs of the real program, waits for its process and reads the
 * UTF-16 log it writes. setUpSynchronisation fills a whole default profile before applying setUp,
 * and lastRecord is built on readLog.
 */
#include "support/QuietRun.h"

#include "foundation/Parameters.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>

void QuietRun::setUp(cParameters& p, const QString& logHost)
{
    p.CheckLabel.clear();
    p.ShowPreview = false;
    p.ShowSummary = 2;
    p.Percentage = false;
    p.DoubleModificationsWarn = p.SizeDifferencesWarn = false;
    p.Problem1Message = p.Problem2Message = p.Problem3Message = p.Problem4Message = false;
    p.Event1Message = p.Event2Message = false;
    p.Log.lActive = true;
    p.Log.lFileName = TestEnvironment::win(logHost);
    p.Log.lDaily = p.Log.lLimit = false;
    p.Log.lAppend = true;
}

void QuietRun::setUpSynchronisation(cParameters& p, const QString& logHost)
{
    p.InitProfile();
    p.FillDefaultProfile();
    p.SrcDrive = QStringLiteral("S:");
    p.SearchDirectories.clear();
    p.SearchDirectories.add(QStringLiteral("\\*"));
    p.DestDrive = QStringLiteral("D:");
    p.DestDirectory = QStringLiteral("\\");
    // setUp comes after FillDefaultProfile so that the defaults cannot undo the quiet settings;
    // the lines after it then override what a synchronisation needs.
    setUp(p, logHost);
    p.TouchSrc = p.TouchDest = true;
    p.OrphanModeB = omLookup;
    p.CreateSrcDirs = p.CreateDestDirs = true;
    p.DoubleModificationsDefault = 2; // skip
    p.SizeDifferencesDefault = 0;     // the newer version
    p.Recycle = false;
    p.AutoRun = p.AutoExit = true;
}

int QuietRun::waitForEnd(QProcess& program)
{
    if (!program.waitForFinished(60000)) {
        // The killed process is reaped before returning, so no QProcess is destroyed while it
        // still runs.
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
}

QString QuietRun::readLog(const QString& logHost)
{
    QFile f(logHost);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    // The byte-order mark is dropped and each two bytes become one QChar: "\xFF\xFEA\0" reads as
    // "A".
    if (bytes.startsWith("\xFF\xFE"))
        bytes.remove(0, 2);
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

QString QuietRun::lastRecord(const QString& logHost)
{
    const QString log = readLog(logHost);
    // The record runs from the last "--- BEGIN --- " marker, the marker included, to the end of
    // the log.
    return log.mid(log.lastIndexOf(QStringLiteral("--- BEGIN --- ")));
}
