#include "platform/ProgramInfo.h"

#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace ProgramInfo {

namespace {

QMutex mutex;
QString exeOverride;
std::optional<QStringList> paramsOverride;

QString readExecutablePath()
{
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!target.isEmpty())
        return target;
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

// Once the application object exists, its arguments are the program's parameters: the GUI
// library has taken its own options out of them ("-style Fusion", "-platform offscreen"), which
// would otherwise be read as the file to open. Before that, the process's own command line.
QStringList readParameters()
{
    if (QCoreApplication::instance()) {
        QStringList args = QCoreApplication::arguments();
        if (!args.isEmpty())
            args.removeFirst();
        return args;
    }
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = file.readAll();
    // Each argument ends with a NUL; drop the last one so split gives no empty tail.
    if (all.endsWith('\0'))
        all.chop(1);
    QStringList args;
    for (const QByteArray& arg : all.split('\0'))
        args << QFile::decodeName(arg);
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

const QString& realExecutablePath()
{
    static const QString path = readExecutablePath();
    return path;
}

// Kept once the application object has read its options; read afresh until then.
QStringList realParameters()
{
    static std::optional<QStringList> kept;
    QMutexLocker lock(&mutex);
    if (kept)
        return *kept;
    QStringList params = readParameters();
    if (QCoreApplication::instance())
        kept = params;
    return params;
}

} // namespace

QString executablePath()
{
    {
        QMutexLocker lock(&mutex);
        if (!exeOverride.isNull())
            return exeOverride;
    }
    return realExecutablePath();
}

QString folderHostPath()
{
    const QString exe = executablePath();
    const qsizetype slash = exe.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : exe.left(slash);
}

QString folderWindowsPath()
{
    const QString folder = folderHostPath();
    return folder.isEmpty() ? QString() : SpecialFolders::toWindowsFolder(folder);
}

bool isPortableName(const QString& fileName)
{
    return fileName == QLatin1String("Dorvan7portable");
}

bool isPortable()
{
    return isPortableName(QFileInfo(executablePath()).fileName());
}

QStringList parameters()
{
    {
        QMutexLocker lock(&mutex);
        if (paramsOverride)
            return *paramsOverride;
    }
    return realParameters();
}

int parameterCount()
{
    return static_cast<int>(parameters().size());
}

QString parameter(int n)
{
    const QStringList params = parameters();
    return n >= 1 && n <= params.size() ? params.at(n - 1) : QString();
}

void setExecutablePathOverride(const QString& path)
{
    QMutexLocker lock(&mutex);
    exeOverride = path;
}

void setParametersOverride(const QStringList& parameters)
{
    QMutexLocker lock(&mutex);
    paramsOverride = parameters;
}

void clearParametersOverride()
{
    QMutexLocker lock(&mutex);
    paramsOverride.reset();
}

} // namespace ProgramInfo
