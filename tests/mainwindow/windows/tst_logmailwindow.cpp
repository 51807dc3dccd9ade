#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "mainwindow/windows/MailCommWnd.h"
#include "mainwindow/windows/MainFrm.h"
#include "platform/TextFile.h"

#include "MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

class TestLogMailWindow : public QObject, private MainFrmFixture
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;
    // A single server process serves every test; cleanup stops whatever startServer launched, so
    // each test starts its own.
    QProcess m_server;
    // The folder where the server stores received mails; startServer wipes and recreates it, so a
    // test sees only its own mails.
    QString m_out;

    // Returns the server's port, or 0 on any failure, which callers reject with QVERIFY(port > 0).
    // The server must print a first line "READY <port>": "READY 2525" gives mid(6) = "2525", so
    // 2525; any other line gives 0.
    int startServer(const QStringList& extra = {})
    {
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(DORVAN_TEST_DATA "/mail/smtp_server.py"), m_out, "plain"} + extra);
        if (!m_server.waitForStarted(10000))
            return 0;
        // canReadLine is checked before each wait because data can arrive without a whole line;
        // each wait gives up after 20 s.
        while (!m_server.canReadLine())
            if (!m_server.waitForReadyRead(20000))
                return 0;
        const QByteArray ready = m_server.readLine().trimmed();
        return ready.startsWith("READY ") ? ready.mid(6).toInt() : 0;
    }

private slots:
    void initTestCase()
    {
        makeFolder();
        // m_dir comes from makeFolder, so the folder must be made before this line.
        m_out = m_dir + QStringLiteral("/received");
    }

    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        MuteMode = false;
        // Parameters is reset for every test; FileName and ProfileName both name backup.dvp, which
        // is the profile the caption shows.
        Parameters = cParameters();
        Parameters.InitProfile();
        Parameters.FillDefaultProfile();
        Parameters.FileName = win(QStringLiteral("backup.dvp"));
        Parameters.ProfileName = Parameters.FileName;
    }

    void cleanup()
    {
        if (m_server.state() != QProcess::NotRunning) {
            // Ends the server's input first; a server still running after 10 s is killed.
            m_server.closeWriteChannel();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
        }
    }

    // The caption names the running profile, also while a batch file is the open file.
    void countsDownAndCloses()
    {
        Parameters.FileName = win(QStringLiteral("nightly.dvb"));
        TMailCommWnd wnd;
        QCOMPARE(wnd.windowTitle(), QStringLiteral("Mail Log - backup.dvp - Dorvan 7"));
        // The count starts at five minutes. One tick shows 04:59, 298 more reach 00:01 (300 − 1 −
        // 298), and the 300th hides the window and stops the timer.
        QCOMPARE(wnd.CountLbl->text(), QStringLiteral("5:00"));
        wnd.show();
        wnd.TimerTimer();
        QCOMPARE(wnd.CountLbl->text(), QStringLiteral("04:59"));
        for (int i = 0; i < 298; ++i)
            wnd.TimerTimer();
        QCOMPARE(wnd.CountLbl->text(), QStringLiteral("00:01"));
        QVERIFY(wnd.isVisible());
        wnd.TimerTimer();
        QVERIFY(!wnd.isVisible());
        QVERIFY(!wnd.Timer.isActive());
    }

    void writesTheConversation()
    {
        Parameters.Log.lThisFileName = win(QStringLiteral("logs/run.log"));
        QDir().mkpath(m_dir + QStringLiteral("/logs"));
        TMailCommWnd wnd;
        wnd.Log(QStringLiteral("> EHLO host"));
        wnd.Log(QStringLiteral("< 250 Grüße"));
        QString offered;
        // Records the folder and name offered in the save dialog; the folder comes from the log's
        // own folder, "logs".
        wnd.ChooseFile = [&](const QString& directory, const QString& name) {
            offered = directory + QLatin1Char('|') + name;
            return m_dir + QStringLiteral("/Mail log.txt");
        };
        wnd.WriteBtnClick();
        QCOMPARE(offered, m_dir + QStringLiteral("/logs|Mail log.txt"));
        // The file starts with the UTF-8 byte order mark, and each line ends in CR LF, the last
        // one too; ü and ß take two bytes each.
        QCOMPARE(TestEnvironment::readFile(m_dir + QStringLiteral("/Mail log.txt")),
                 QByteArray("\xEF\xBB\xBF> EHLO host\r\n< 250 Gr\xC3\xBC\xC3\x9F"
                            "e\r\n"));
        // Writing the conversation out does not stop the count-down.
        QVERIFY(wnd.Timer.isActive());
    }

    // After a run the log goes out with the summary as its body; in mute mode the window is not
    // shown but holds the conversation.
    void mailsTheLog()
    {
        const int port = startServer();
        QVERIFY(port > 0);
        const QString log = win(QStringLiteral("mailed.log"));
        // writeUtf16Lines returns 0 on success.
        QCOMPARE(TextFile::writeUtf16Lines(log, {QStringLiteral("--- BEGIN ---"), QStringLiteral("done")}), 0u);
        cLogParameters& l = Parameters.Log;
        l.lThisFileName = log;
        l.lSenderAddress = QStringLiteral("backup@example.org");
        l.lRecipient1Name = QStringLiteral("Ann");
        l.lRecipient1Address = QStringLiteral("ann@example.org");
        l.lSubject = QStringLiteral("Backup log");
        l.lServer = QStringLiteral("127.0.0.1");
        l.lPort = port;
        l.lTls = 0;
        l.lAuth = 0;
        MuteMode = true;
        auto frm = makeWindow(false);
        frm->MailLog();
        QVERIFY(MailCommWnd);
        QVERIFY(!MailCommWnd->isVisible());
        const QString conversation = MailCommWnd->Mmo->toPlainText();
        QVERIFY2(conversation.endsWith(QStringLiteral("Sending mail done.")), qPrintable(conversation));
        QVERIFY(frm->Info2Lbl->text().isEmpty());
        const QByteArray mail = TestEnvironment::readFile(m_out + QStringLiteral("/1.eml"));
        QVERIFY(mail.contains("From: backup@example.org\r\n"));
        QVERIFY(mail.contains("To: \"Ann\" <ann@example.org>\r\n"));
        QVERIFY(mail.contains("Subject: Backup log\r\n"));
        QVERIFY(mail.contains("filename*=UTF-8''mailed.log"));
        // The body is base64-encoded, so only a prefix is compared: 20 base64 characters encode 15
        // bytes, five whole groups, and match whatever follows. The same holds for the 40
        // characters (30 bytes) of the attachment below.
        QVERIFY(mail.contains(QByteArray("See attachment.\r\n\r\n\r\nSummary:").toBase64().left(20)));
        QVERIFY(mail.contains(TestEnvironment::readFile(m_dir + QStringLiteral("/mailed.log")).toBase64().left(40)));
    }

    // A refused recipient ends the conversation; no box is shown.
    void errorStopsSending()
    {
        const int port = startServer({QStringLiteral("--fail-rcpt")});
        QVERIFY(port > 0);
        const QString log = win(QStringLiteral("mailed.log"));
        QCOMPARE(TextFile::writeUtf16Lines(log, {QStringLiteral("x")}), 0u);
        Parameters.Log.lThisFileName = log;
        Parameters.Log.lSenderAddress = QStringLiteral("backup@example.org");
        Parameters.Log.lRecipient1Address = QStringLiteral("nobody@example.org");
        Parameters.Log.lServer = QStringLiteral("127.0.0.1");
        Parameters.Log.lPort = port;
        Parameters.Log.lTls = 0;
        Parameters.Log.lAuth = 0;
        auto frm = makeWindow(false);
        frm->MailLog();
        QVERIFY(MailCommWnd->Mmo->toPlainText().endsWith(QStringLiteral("Error, stopped sending mail")));
        // The refused recipient is reported only in the memo; the scripted UI received no request.
        QVERIFY(m_ui->requests().isEmpty());

        // A log that cannot be read: the count-down box.
        Parameters.Log.lThisFileName = win(QStringLiteral("none.log"));
        frm->MailLog();
        // With the log unreadable, exactly one request is made, naming the recipient.
        QCOMPARE(m_ui->requests().size(), 1);
        QVERIFY(m_ui->requests()[0].text.startsWith(QStringLiteral("Error sending log to ...\nnobody@example.org")));
    }

    // A mail not sent, whatever the reason, is an error in the run's log after its end, where a
    // mute run's user finds it, and on standard error in mute mode. The summary above it was
    // written before: the lines end with the run's final count of errors. A challenge-response
    // login that the server does not offer never sends the password.
    void mailNotSentGoesIntoTheLog_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("password");
        // An empty reason checks only the prefix and the length, not the wording.
        QTest::addColumn<QString>("reason"); // empty: the mail library's own text
        QTest::newRow("CRAM-MD5 not offered")
            << QStringList{"--auth"} << 4 << "s3cret"
            << "The server offers no challenge-response login (CRAM-MD5), so the password was not sent";
        QTest::newRow("CRAM-MD5 refused for a wrong password")
            << QStringList{"--auth", "--cram"} << 3 << "wrong" << QString();
        QTest::newRow("recipient refused") << QStringList{"--fail-rcpt"} << 0 << QString() << QString();
    }
    void mailNotSentGoesIntoTheLog()
    {
        QFETCH(QStringList, flags);
        QFETCH(int, auth);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        const int port = startServer(flags);
        QVERIFY(port > 0);
        const QString log = win(QStringLiteral("refused.log"));
        const QStringList run{QStringLiteral("--- BEGIN ---"), QStringLiteral("Errors: 0"),
                              QStringLiteral("--- END ---")};
        QCOMPARE(TextFile::writeUtf16Lines(log, run), 0u);
        cLogParameters& l = Parameters.Log;
        l.lActive = true;
        l.lAvailable = true;
        l.lThisFileName = log;
        l.lSenderAddress = QStringLiteral("backup@example.org");
        l.lRecipient1Address = QStringLiteral("ann@example.org");
        l.lServer = QStringLiteral("127.0.0.1");
        l.lPort = port;
        l.lTls = 0;
        l.lAuth = auth;
        l.lUserName = QStringLiteral("ann");
        l.lPassword = password;
        // Zeroes the run's counters so that the mail error is the only error counted.
        ResetRunCounters();
        MuteMode = true;
        auto frm = makeWindow(false);
        const QString errors = TestEnvironment::capturedStandardError([&] { frm->MailLog(); });
        MuteMode = false;
        const QString conversation = MailCommWnd->Mmo->toPlainText();
        QVERIFY2(conversation.endsWith(QStringLiteral("Error, stopped sending mail")), qPrintable(conversation));
        if (auth == 4)
            QVERIFY(!conversation.contains(QStringLiteral("> AUTH")));
        QStringList lines;
        QCOMPARE(TextFile::readLines(log, lines), 0u);
        // The log gains two lines after the run's own: the error, then a new error count.
        QCOMPARE(lines.size(), run.size() + 2);
        QCOMPARE(lines.mid(0, run.size()), run);
        const QString error = lines.at(run.size());
        // The prefix is 24 characters long, so size > 26 demands a reason of at least three
        // characters.
        QVERIFY2(error.startsWith(QStringLiteral("ERROR: E-mail not sent: ")) && error.size() > 26, qPrintable(error));
        if (!reason.isEmpty())
            QCOMPARE(error, QStringLiteral("ERROR: E-mail not sent: ") + reason);
        // "Errors" is right-aligned in 40 characters and the count in 10, giving 34 spaces,
        // "Errors: ", 9 spaces and "1".
        QCOMPARE(lines.last(), QStringLiteral("%1: %2").arg(QStringLiteral("Errors"), 40).arg(1, 10));
        // mid(7) drops "ERROR: ", so standard error carries "Dorvan 7: E-mail not sent: …"
        // followed by a line break.
        QCOMPARE(errors, QStringLiteral("Dorvan 7: ") + error.mid(7) + u'\n');
        // cError counts the single unsent mail after ResetRunCounters.
        QCOMPARE(cError, 1);
    }
};

// Builds the test executable's main for a GUI test of this class.
DORVAN_GUI_TEST_MAIN(TestLogMailWindow)
#include "tst_logmailwindow.moc"
