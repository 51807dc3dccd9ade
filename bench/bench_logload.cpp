// Times loading a large run log into the log viewer's text: writes a log of about 100 MB
// (UTF-16LE with byte-order mark, CR LF, many runs with errors) into a folder, then reads and
// indexes it as the viewer does and searches it once from the top for a text near its end.
// Usage: dorvan7_bench_logload <folder> [megabytes]
#include "mainwindow/LogText.h"
#include "platform/DriveTable.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [megabytes]\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const qint64 megabytes = argc > 2 ? QByteArray(argv[2]).toLongLong() : 100;
    const QString host = folder + QStringLiteral("/big.log");

    QStringList lines;
    qint64 bytes = 2;
    for (int run = 0; bytes < megabytes * 1024 * 1024; ++run) {
        lines << QStringLiteral("--- BEGIN --- run %1").arg(run);
        for (int i = 0; i < 500; ++i)
            lines << QStringLiteral("12:00:00 File copied forward  C:\\Data\\Folder %1\\Document number %2.txt  "
                                    "1,234 kB  56,789 kB/sec")
                         .arg(run)
                         .arg(i);
        lines << QStringLiteral("ERROR 5 in run %1").arg(run) << QStringLiteral("--- END ---");
        for (qsizetype i = lines.size() - 503; i < lines.size(); ++i)
            bytes += 2 * (lines[i].size() + 2);
    }
    lines << QStringLiteral("the last line");
    QString text = lines.join(QStringLiteral("\r\n"));
    QFile f(host);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(TextFile::encode(text, TextEncoding::Utf16LE));
    f.close();
    text.clear();
    lines.clear();

    QElapsedTimer timer;
    timer.start();
    LogText log;
    if (log.loadFile(DriveTable::instance().toWindows(host)) != 0)
        return 1;
    const qint64 loadMs = timer.elapsed();
    timer.restart();
    const qsizetype hit = log.findLine(QStringLiteral("the last line"), -1, true);
    const qint64 searchMs = timer.elapsed();
    std::printf("log %.1f MB, %lld lines: read and indexed in %lld ms, search to line %lld %lld ms\n",
                double(QFile(host).size()) / 1048576.0, static_cast<long long>(log.lineCount()),
                static_cast<long long>(loadMs), static_cast<long long>(hit), static_cast<long long>(searchMs));
    QFile::remove(host);
    return 0;
}
