#include "support/QuietRun.h"

#include "foundation/Parameters.h"
#include "support/TestEnvironment.h"

#include <QFile>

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

QString QuietRun::readLog(const QString& logHost)
{
    QFile f(logHost);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xFF\xFE"))
        bytes.remove(0, 2);
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}
