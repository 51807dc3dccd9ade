/*
 * Checks the log text model and the viewer launcher: splitting text into lines on any kind of
 * break, searching lines up or down from a start line, keeping the line index right across edits,
 * loading files in several encodings with Windows-style error codes, and turning log settings into
 * a program and argument list. Each LogText test builds a fresh object, fills it with setText or
 * loadFile, then checks lines, positions and searches against it. The viewer test writes per-user
 * desktop association files first and then reads back the ViewerCommand that MakeViewerCommand
 * fills.
 */
#include "foundation/Parameters.h"
#include "mainwindow/LogText.h"
#include "mainwindow/LogViewerLaunch.h"
#include "platform/Faults.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

// Three runs; errors in the first and the last, one line with "error" in lower case.
const QString ThreeRuns = QStringLiteral("--- BEGIN --- 1\r\n"
                                         "File copied forward a\r\n"
                                         "ERROR 5 first\r\n"
                                         "--- END ---\r\n"
                                         "--- BEGIN --- 2\r\n"
                                         "File skipped b\r\n"
                                         "--- END ---\r\n"
                                         "--- BEGIN --- 3\r\n"
                                         "ERROR 2 second\r\n"
                                         "an error in lower case\r\n"
                                         "--- END ---\r\n");

} // namespace

class TestLogText : public QObject
{
    Q_OBJECT

private slots:
    // CR LF, LF and a lone CR each count as one break; a final break adds no empty line, while
    // leading breaks give empty lines.
    void linesAndBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("no final break") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("final break") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("LF and lone CR") << "a\nb\rc" << QStringList{"a", "b", "c"};
        QTest::newRow("empty lines") << "\r\n\r\nx" << QStringList{"", "", "x"};
    }
    void linesAndBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        LogText t;
        t.setText(text);
        QCOMPARE(t.lineCount(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(t.line(i).toString(), lines[i]);
        // toCrLfText ends every line with CR LF, the last one too, so "a\r\nb" comes back as
        // "a\r\nb\r\n" and the empty text stays empty.
        QString crlf;
        for (const QString& l : lines)
            crlf += l + QStringLiteral("\r\n");
        QCOMPARE(t.toCrLfText(), crlf);
    }

    void findLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("found");
        QTest::newRow("next run from the first") << "--- BEGIN ---" << 0 << true << 4;
        QTest::newRow("next run from the second") << "--- BEGIN ---" << 4 << true << 7;
        QTest::newRow("no run after the last") << "--- BEGIN ---" << 7 << true << -1;
        QTest::newRow("previous run") << "--- BEGIN ---" << 7 << false << 4;
        QTest::newRow("no run before the first") << "--- BEGIN ---" << 0 << false << -1;
        QTest::newRow("error below") << "ERROR" << 3 << true << 8;
        QTest::newRow("error above") << "ERROR" << 8 << false << 2;
        QTest::newRow("case matters") << "error" << -1 << true << 9;
        QTest::newRow("whole text downwards, first line included") << "--- BEGIN ---" << -1 << true << 0;
        QTest::newRow("whole text upwards, last line included") << "--- END ---" << 11 << false << 10;
        QTest::newRow("not the current line") << "ERROR 2" << 8 << true << -1;
        QTest::newRow("empty text finds nothing") << "" << -1 << true << -1;
    }
    void findLine()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(bool, down);
        QFETCH(int, found);
        LogText t;
        t.setText(ThreeRuns);
        QCOMPARE(t.findLine(text, from, down), qsizetype(found));
    }

    // Edits keep the line index right: every later line moves, breaks come and go.
    void editsKeepTheIndex()
    {
        LogText t;
        t.setText(ThreeRuns);
        // Join lines 1 and 2.
        const qsizetype end1 = t.lineStart(1) + t.lineLength(1);
        t.replace(end1, 1, QStringLiteral(" / "));
        QCOMPARE(t.lineCount(), 10);
        QCOMPARE(t.line(1).toString(), QStringLiteral("File copied forward a / ERROR 5 first"));
        QCOMPARE(t.findLine(QStringLiteral("ERROR"), 1, true), 7);
        // Split a line with a CR LF typed in.
        QCOMPARE(t.replace(t.lineStart(4) + 4, 0, QStringLiteral("\r\n")), qsizetype(1));
        QCOMPARE(t.line(4).toString(), QStringLiteral("File"));
        QCOMPARE(t.line(5).toString(), QStringLiteral(" skipped b"));
        QCOMPARE(t.findLine(QStringLiteral("--- BEGIN ---"), 4, true), 7);
        // Remove a range across three lines.
        t.replace(t.lineStart(0), t.lineStart(3), QString());
        QCOMPARE(t.line(0).toString(), QStringLiteral("--- BEGIN --- 2"));
        QCOMPARE(t.line(1).toString(), QStringLiteral("File"));
        QCOMPARE(t.lineCount(), 8);
        // The position just past the last character maps to the last caret line, and no line may
        // hold a break character after the edits.
        QCOMPARE(t.lineOfPosition(t.buffer().size()), t.caretLines() - 1);
        for (qsizetype i = 0; i < t.lineCount(); ++i)
            QVERIFY(!t.line(i).contains(QLatin1Char('\n')));
    }

    // A run log (UTF-16LE) and other files by their marks; a missing file leaves the text.
    void loadsFiles_data()
    {
        // Each row stores "Ä1", a break and "b"; every load must give the same buffer, with the
        // break kept as one LF.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-16LE") << TextFile::encode(QStringLiteral("Ä1\r\nb"), TextEncoding::Utf16LE);
        QTest::newRow("UTF-16BE") << TextFile::encode(QStringLiteral("Ä1\r\nb"), TextEncoding::Utf16BE);
        QTest::newRow("UTF-8 with mark") << TextFile::encode(QStringLiteral("Ä1\r\nb"), TextEncoding::Utf8Bom);
        // The literal is split so the hex escape stops after C4 instead of also taking the digit
        // 1; this row carries no byte order mark.
        QTest::newRow("Windows-1252") << QByteArray("\xC4"
                                                    "1\nb");
    }
    void loadsFiles()
    {
        QFETCH(QByteArray, bytes);
        const QString host = TestEnvironment::home() + QStringLiteral("/load.log");
        TestEnvironment::writeFile(host, bytes);
        LogText t;
        // loadFile returns 0 on success and otherwise a Windows-style code: 2 for a missing file,
        // 5 for a folder. A failed load keeps the buffer it had.
        QCOMPARE(t.loadFile(TestEnvironment::win(host)), 0u);
        QCOMPARE(t.buffer(), QStringLiteral("Ä1\nb"));
        QCOMPARE(t.loadFile(TestEnvironment::win(host + QStringLiteral(".missing"))), 2u);
        QCOMPARE(t.buffer(), QStringLiteral("Ä1\nb"));
        QCOMPARE(t.loadFile(TestEnvironment::win(TestEnvironment::home())), 5u);
        // A pipe in the log's place is no file, and the read goes through the host's fault seam.
        const QString fifo = TestEnvironment::home() + QStringLiteral("/fifo.log");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(t.loadFile(TestEnvironment::win(fifo)), WinError::NotAFile);
        // The first read fails with EIO; Faults::clear runs before the check, so a failing
        // comparison cannot leave the fault armed for later tests.
        Faults::failNth(Faults::Op::Read, 1, EIO, true);
        const quint32 failed = t.loadFile(TestEnvironment::win(host));
        Faults::clear();
        QCOMPARE(failed, WinError::fromErrno(EIO));
        QCOMPARE(t.buffer(), QStringLiteral("Ä1\nb"));
        QVERIFY(QFile::remove(fifo));
    }

    // "Notepad" stands for the desktop's plain-text application, started with an argument list:
    // the log, then the switches, each resolved alone.
    void viewerCommands()
    {
        const QString home = TestEnvironment::home();
        // Pointing the system-wide data and config search paths at folders that do not exist
        // leaves the per-user files written below as the only source of associations.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(home + QStringLiteral("/nodata")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home + QStringLiteral("/noconfig")));
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        // The added association names other.desktop, but the default list is used; its first entry
        // has no desktop file, so editor.desktop is taken.
        TestEnvironment::writeFile(config + QStringLiteral("/mimeapps.list"),
                                   "[Added Associations]\ntext/plain=other.desktop;\n"
                                   "[Default Applications]\ntext/plain=missing.desktop;editor.desktop;\n");
        TestEnvironment::writeFile(data + QStringLiteral("/applications/editor.desktop"),
                                   "[Desktop Entry]\nType=Application\nName=Editor\nExec=my-editor --new %U\n");

        cLogParameters log;
        log.lViewer = 1;
        log.lSwitches = QStringLiteral("/p \"two words\"");
        ViewerCommand c;
        // %U in the Exec line becomes the log path as one argument, space and all, placed after
        // --new; the switches follow, split with their quotes removed.
        QVERIFY(MakeViewerCommand(log, QStringLiteral("/logs/a b.log"), c));
        QCOMPARE(c.program, QStringLiteral("my-editor"));
        QCOMPARE(c.arguments, (QStringList{"--new", "/logs/a b.log", "/p", "two words"}));
        QCOMPARE(c.friendlyName, QStringLiteral("Notepad"));
        log.lViewer = 3;
        QVERIFY(MakeViewerCommand(log, QStringLiteral("/l.log"), c));
        QCOMPARE(c.friendlyName, QStringLiteral("WordPad"));

        // Viewer 4 runs lOther as the program, with the log path before the switches; with lOther
        // empty, or with viewer 0, no command is made.
        log.lViewer = 4;
        log.lOther = QStringLiteral("/opt/view");
        log.lSwitches = QStringLiteral("-x");
        QVERIFY(MakeViewerCommand(log, QStringLiteral("/l.log"), c));
        QCOMPARE(c.program, QStringLiteral("/opt/view"));
        QCOMPARE(c.arguments, (QStringList{"/l.log", "-x"}));
        log.lOther.clear();
        QVERIFY(!MakeViewerCommand(log, QStringLiteral("/l.log"), c));
        log.lViewer = 0;
        QVERIFY(!MakeViewerCommand(log, QStringLiteral("/l.log"), c));

        // Without any association the desktop's opener chooses.
        QFile::remove(config + QStringLiteral("/mimeapps.list"));
        // With no association at all the command falls back to xdg-open with the log path only;
        // the -x still in lSwitches is not passed.
        log.lViewer = 1;
        QVERIFY(MakeViewerCommand(log, QStringLiteral("/l.log"), c));
        QCOMPARE(c.program, QStringLiteral("xdg-open"));
        QCOMPARE(c.arguments, QStringList{"/l.log"});
    }
};

DORVAN_TEST_MAIN(TestLogText)
#include "tst_logtext.moc"
