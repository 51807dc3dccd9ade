/*
 * Keeps a test program away from the user's real home, settings and buses. setUp makes one
 * temporary home with config, data, cache, runtime, tmp and desktop-style folders, and points
 * HOME, the XDG variables and TMPDIR at it. The other helpers work inside that home: they write
 * files and open settings there, capture standard error, and configure the offscreen platform.
 * DORVAN_TEST_MAIN calls setUp before QCoreApplication exists.
 */
#include "support/TestEnvironment.h"

#include "foundation/ProgramSettings.h"
#include "platform/DriveTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

namespace {
// Null until setUp runs, and home() returns an empty string until then.
QTemporaryDir* homeDir = nullptr;

void setEnv(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

namespace TestEnvironment {

void setUp()
{
    // A repeated call keeps the first home and leaves the variables as they are.
    if (homeDir)
        return;
    homeDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/dorvan-test-XXXXXX"));
    const QString h = homeDir->path();
    for (const char* sub : {"config", "data", "cache", "runtime", "tmp", "Desktop", "Documents", "Public"})
        QDir(h).mkpath(QString::fromLatin1(sub));
    // The XDG base directory rules expect the runtime folder to be owner-only (0700).
    QFile::setPermissions(h + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("HOME", h);
    setEnv("XDG_CONFIG_HOME", h + QStringLiteral("/config"));
    setEnv("XDG_DATA_HOME", h + QStringLiteral("/data"));
    setEnv("XDG_CACHE_HOME", h + QStringLiteral("/cache"));
    setEnv("XDG_RUNTIME_DIR", h + QStringLiteral("/runtime"));
    setEnv("TMPDIR", h + QStringLiteral("/tmp"));
    ::unsetenv("XDG_CONFIG_DIRS");
    ::unsetenv("XDG_DATA_DIRS");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // No test may reach the real system bus (power, devices): point it at a socket that is not there.
    setEnv("DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=") + h + QStringLiteral("/no-system-bus"));
}

QString home()
{
    return homeDir ? homeDir->path() : QString();
}

QString win(const QString& hostPath)
{
    return DriveTable::instance().toWindows(hostPath);
}

QByteArray readFile(const QString& hostPath)
{
    QFile f(hostPath);
    // A file that exists but cannot be opened also gives "<missing>".
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& hostPath, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(hostPath).absolutePath());
    QFile f(hostPath);
    // On failure, QVERIFY and QCOMPARE mark the current test failed and return from this helper
    // only.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void openEmptySettings()
{
    const QString ini = home() + QStringLiteral("/Dorvan7.ini");
    writeFile(ini, QByteArray());
    // The settings code takes the Windows form of the path, so the host path goes through the
    // drive table first.
    IniFileName = win(ini);
    OpenIniFile();
}

QString capturedStandardError(const std::function<void()>& action)
{
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("<standard error not captured>");
    // Flushing first keeps earlier buffered output out of the capture, and flushing after the
    // action gets all of its output in.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    action();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

void useOffscreenPlatform()
{
    bool scaled = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&scaled);
    // If the factor is unset, cannot be parsed or is at most 1, the default offscreen screen is
    // used.
    if (!scaled || factor <= 1.0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    // For example, a factor of 1.5 gives 1200 device pixels on a side, which is 800
    // device-independent pixels.
    const int side = int(std::lround(800 * factor));
    const QString config = home() + QStringLiteral("/offscreen-screen.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    f.write(QStringLiteral("{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, "
                           "\"width\": %1, \"height\": %1, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                .arg(side)
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + config));
}

} // namespace TestEnvironment
