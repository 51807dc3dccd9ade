/*
 * Tests mail composition and SMTP sending against local Python servers. initTestCase uses openssl
 * to build two self-signed CAs and a server certificate signed by one of them, and init points
 * SSL_CERT_FILE at that CA. Each test starts smtp_server.py in a mode (plain, implicit or
 * starttls) with flags; the script writes what it receives into m_out as numbered .eml and .env
 * files. send or sendLogMail runs an SmtpSession whose log lines collect in m_lines, and
 * commands() reduces those lines to the client's verbs. OAuth2 tests also start token_server.py,
 * point the token URL at it and install a fake launcher, so a browser sign-in becomes a recorded
 * URL that the test answers with a curl GET; cleanup undoes all of this so each test starts fresh.
 */
#include "mainwindow/CurlLibrary.h"
#include "mainwindow/MailMessage.h"
#include "mainwindow/OAuth2Token.h"
#include "mainwindow/SmtpSession.h"
#include "platform/FakeProcessLauncher.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QUrlQuery>

#include <memory>

namespace {

// Runs openssl with `args` in `dir`; fails the test when it does not succeed.
bool openssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    // The process runs synchronously with a one-minute limit; on a timeout or a nonzero exit,
    // openssl's standard error goes to the warning log so the failing step can be seen.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << "openssl" << args << p.readAllStandardError();
        return false;
    }
    return true;
}

// The decoded bodies of a multipart message's base64 parts.
QList<QByteArray> parts(const QByteArray& mail)
{
    QList<QByteArray> out;
    const QRegularExpression boundaryRx(QStringLiteral("boundary=\"([^\"]+)\""));
    const auto m = boundaryRx.match(QString::fromLatin1(mail));
    // Without a boundary parameter the list stays empty, so callers' size or value comparisons
    // fail rather than crash.
    if (!m.hasMatch())
        return out;
    // Delimiter lines are the boundary prefixed by two dashes; the closing delimiter (with
    // trailing dashes) also starts with this, and that is what flushes the last part.
    const QByteArray boundary = "--" + m.captured(1).toLatin1();
    const QList<QByteArray> pieces = mail.split('\n');
    QByteArray current;
    bool inBody = false;
    bool inPart = false;
    // Lines before the first delimiter (the message headers) are skipped; after each delimiter,
    // part headers are skipped up to the first blank line, and the base64 lines that follow are
    // joined until the next delimiter decodes them.
    for (QByteArray line : pieces) {
        // Trimming drops the CR of each CRLF line, so delimiter and blank-line tests work on the
        // wire format.
        line = line.trimmed();
        if (line.startsWith(boundary)) {
            if (inPart)
                out << QByteArray::fromBase64(current);
            current.clear();
            inPart = true;
            inBody = false;
            continue;
        }
        if (!inPart)
            continue;
        if (!inBody) {
            inBody = line.isEmpty();
            continue;
        }
        current += line;
    }
    return out;
}

} // namespace

// Each test owns its servers through m_server and m_tokens, and cleanup stops them even when a
// check fails midway.
class TestLogMail : public QObject
{
    Q_OBJECT

    QString m_dir;
    // Output folder of the SMTP script; startServer wipes it, so the first message after each
    // start is read as number 1.
    QString m_out;
    QProcess m_server;
    QProcess m_tokens;
    FakeProcessLauncher m_launcher;    // opens no browser; records the pages asked for
    // Runs the mailing that blocks on a browser sign-in, so the test thread stays free to answer
    // the redirect.
    std::unique_ptr<QThread> m_worker; // a mailing that waits for a sign-in
    bool m_sent = false;               // what it gave
    // Port of the running mail server, set by startServer; 0 when the server did not come up.
    int m_port = 0;
    // Session log: lines starting with "> " are the client's, lines with "< " are server replies.
    QStringList m_lines;

    // Starts one of the test's Python servers; its port, 0 when it did not come up.
    static int startPython(QProcess& process, const QStringList& args)
    {
        // Standard error is forwarded to the test's own output, so only the script's standard
        // output is read for the READY line.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!process.waitForStarted(10000))
            return 0;
        // Each wait allows up to 20 seconds; the script's first line announces that it listens, so
        // no test connects before the server is ready.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(20000))
                return 0;
        const QByteArray ready = process.readLine().trimmed();
        // For example, "READY 40123" gives 40123; any other first line gives 0, as does text that
        // does not parse as a number.
        return ready.startsWith("READY ") ? ready.mid(6).toInt() : 0;
    }

    static void stopPython(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // Standard input is closed first; a process still running after ten seconds is killed, and
        // the final wait collects it.
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }

    bool startServer(const QString& mode, const QStringList& extra = {})
    {
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        QStringList args{QStringLiteral(DORVAN_TEST_DATA "/mail/smtp_server.py"), m_out, mode};
        // TLS modes need the certificate signed by the test CA; plain mode gets none.
        if (mode != QLatin1String("plain"))
            args << m_dir + QStringLiteral("/server.pem") << m_dir + QStringLiteral("/server.key");
        m_port = startPython(m_server, args + extra);
        return m_port != 0;
    }

    // Settings come by value, so aiming them at localhost and the current port leaves the caller's
    // copy unchanged.
    bool send(SmtpSettings s, const QByteArray& message)
    {
        m_lines.clear();
        s.server = QStringLiteral("localhost");
        s.port = m_port;
        SmtpSession session([this](const QString& l) { m_lines << l; });
        return session.send(s, message);
    }

    // The client's commands, without their arguments.
    QStringList commands() const
    {
        QStringList out;
        for (const QString& l : m_lines)
            if (l.startsWith(QLatin1String("> ")))
                out << l.mid(2).section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
        return out;
    }

    static MailMessage message()
    {
        MailMessage m;
        m.from = MailAddressText(QStringLiteral("Dorvan Backup"), QStringLiteral("backup@example.org"));
        m.fromAddress = QStringLiteral("backup@example.org");
        m.to = {MailAddressText(QString(), QStringLiteral("ann@example.org"))};
        m.toAddresses = {QStringLiteral("ann@example.org")};
        // A non-ASCII subject exercises the encoded-word header.
        m.subject = QStringLiteral("Log of Büro");
        // Two empty lines check that blank body lines survive composition.
        m.bodyLines = {QStringLiteral("See attachment."), QString(), QString(), QStringLiteral("Errors: 0")};
        m.attachmentName = QStringLiteral("run.log");
        // Because 7 and 256 share no factor, the first 256 bytes take every byte value, so the
        // base64 round trip covers all of them.
        for (int i = 0; i < 3000; ++i)
            m.attachment.append(char(i * 7 % 256));
        return m;
    }

    SmtpSettings settings(int tls, int auth, const MailMessage& m) const
    {
        SmtpSettings s;
        s.tls = tls;
        s.auth = auth;
        s.userName = QStringLiteral("ann");
        s.password = QStringLiteral("s3cret");
        s.fromAddress = m.fromAddress;
        s.recipients = m.toAddresses;
        return s;
    }

    QByteArray received(int n, const char* ext) const
    {
        // The tests treat the content "<missing>" as meaning that no such message arrived.
        return TestEnvironment::readFile(m_out + QStringLiteral("/%1.%2").arg(n).arg(QLatin1String(ext)));
    }

    bool startTokenServer()
    {
        const int port =
            startPython(m_tokens, {QStringLiteral(DORVAN_TEST_DATA "/mail/token_server.py"),
                                   m_dir + QStringLiteral("/server.pem"), m_dir + QStringLiteral("/server.key")});
        // The override is set even when the server failed (port 0), but the false return then
        // stops the test.
        OAuth2::setTokenUrlOverride(QStringLiteral("https://localhost:%1/token").arg(port));
        return port != 0;
    }

    // The mail server and the token endpoint of an OAuth2 mailing; no token kept from before.
    bool startOAuth2Servers()
    {
        // Clearing the calls means a test sees only its own browser requests, and forgetting
        // tokens means one test's sign-in cannot spare the next one its own.
        m_launcher.calls.clear();
        ProcessLauncher::setInstance(&m_launcher);
        OAuth2::ForgetTokens();
        return startTokenServer() && startServer(QStringLiteral("plain"), {QStringLiteral("--auth")});
    }

    // Mails `s` on `m_worker` until the sign-in page has been opened; `asked` holds its query.
    bool mailUntilSignIn(const SmtpSettings& s, QUrlQuery& asked)
    {
        // The settings are captured by copy because the thread can outlive this call; m_sent
        // receives the outcome when the thread ends.
        m_worker.reset(QThread::create([this, s] { m_sent = sendLogMail(s, QStringLiteral("client")); }));
        m_worker->start();
        // qWaitFor keeps this thread's events running for up to 20 seconds while the worker
        // reaches the point of opening the sign-in page.
        if (!QTest::qWaitFor([this] { return !m_launcher.calls.isEmpty(); }, 20000))
            return false;
        // The recorded program is the authorization URL; its query holds client_id, state,
        // code_challenge and redirect_uri.
        asked = QUrlQuery(QUrl(m_launcher.calls[0].program));
        // The sign-in must go through an Open request, not another kind of launch.
        return m_launcher.calls[0].kind == FakeProcessLauncher::Kind::Open;
    }

    // XOAUTH2 for "ann@example.org" at a Google server name that resolves to this host.
    SmtpSettings oauthSettings(const MailMessage& m) const
    {
        // Auth code 7 is the XOAUTH2 login these tests use.
        SmtpSettings s = settings(0, 7, m);
        s.server = QStringLiteral("smtp.gmail.localhost");
        s.port = m_port;
        s.userName = QStringLiteral("ann@example.org");
        // A password of 32 characters or fewer is not taken as a refresh token, so this mailing
        // needs a browser sign-in.
        s.password = QStringLiteral("short");
        return s;
    }

    bool sendLogMail(const SmtpSettings& s, const QString& clientId)
    {
        m_lines.clear();
        const auto sink = [this](const QString& l) { m_lines << l; };
        SmtpSession session(sink);
        // One sink serves both the session and SendLogMail, so OAuth2 messages and the SMTP
        // conversation interleave in m_lines in order.
        return SendLogMail(session, s, clientId, QStringLiteral("secret"), ComposeMail(message()), sink);
    }

    // What a browser does with the redirect: a GET of `relative` against `back`; the status.
    static long redirect(const QUrl& back, const QString& relative, QByteArray& body)
    {
        body.clear();
        // Resolving a query-only reference like "?state=..." keeps the redirect URI's host, port
        // and path.
        const QByteArray url = back.resolved(QUrl(relative)).toEncoded();
        CURL* curl = Curl::easyInit();
        Curl::setopt(curl, CURLOPT_URL, url.constData());
        Curl::setopt(curl, CURLOPT_TIMEOUT, 20L);
        // The unary plus turns the capture-less lambda into a plain function pointer, which curl's
        // variadic option call needs; returning size times count tells curl every byte was taken.
        Curl::setopt(
            curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
                static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
                return size * count;
            });
        Curl::setopt(curl, CURLOPT_WRITEDATA, &body);
        long status = 0;
        // Status stays 0 when the transfer fails, so comparisons with 200 or 400 then fail.
        if (Curl::perform(curl) == CURLE_OK)
            Curl::getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        Curl::cleanup(curl);
        return status;
    }

    void noTokenShown()
    {
        // Neither the access token, nor the refresh token's "R-" prefix, nor the first 12
        // characters of the token's base64 form may show in any logged line.
        for (const QString& l : m_lines)
            QVERIFY2(!l.contains(QLatin1String("tok-from-endpoint")) && !l.contains(QLatin1String("R-")) &&
                         !l.contains(QString::fromLatin1(QByteArray("tok-from-endpoint").toBase64().left(12))),
                     qPrintable(l));
    }

    void noSecretShown()
    {
        // PLAIN credentials are NUL, user, NUL, password: 1+3+1+6 = 11 bytes, and the explicit
        // length keeps the embedded NULs.
        const QByteArray plain = QByteArray("\0ann\0s3cret", 11).toBase64();
        for (const QString& l : m_lines) {
            QVERIFY2(!l.contains(QLatin1String("s3cret")), qPrintable(l));
            QVERIFY2(!l.contains(QString::fromLatin1(plain)), qPrintable(l));
            QVERIFY2(!l.contains(QString::fromLatin1(QByteArray("s3cret").toBase64())), qPrintable(l));
        }
    }

private slots:
    void initTestCase()
    {
        m_dir = TestEnvironment::home() + QStringLiteral("/mail");
        m_out = m_dir + QStringLiteral("/received");
        QDir().mkpath(m_dir);
        // Prime256v1 EC keys without a passphrase are quick to make and need no prompt.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // "other" signs nothing, so trusting only it makes the server's certificate fail
        // verification.
        for (const QString& ca : {QStringLiteral("ca"), QStringLiteral("other")})
            QVERIFY(openssl(m_dir, QStringList{"req", "-x509"} + ec +
                                       QStringList{"-keyout", ca + ".key", "-out", ca + ".pem", "-days", "2", "-subj",
                                                   "/CN=Dorvan test " + ca}));
        QVERIFY(
            openssl(m_dir, QStringList{"req"} + ec +
                               QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"}));
        TestEnvironment::writeFile(m_dir + QStringLiteral("/ext.cnf"), "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        QVERIFY(openssl(m_dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                                "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"}));
    }

    // Set before each test, since untrustedCertificateIsRefused changes it.
    void init() { qputenv("SSL_CERT_FILE", QFile::encodeName(m_dir + QStringLiteral("/ca.pem"))); }
    void cleanup()
    {
        if (m_worker) {
            // A failed test may leave a sign-in waiting: it ends by its own time limit. Events
            // go on, since it may still wait for the browser to be opened on this thread.
            while (!m_worker->wait(50))
                QCoreApplication::processEvents();
            m_worker.reset();
        }
        stopPython(m_server);
        stopPython(m_tokens);
        ProcessLauncher::setInstance(nullptr);
        // An empty override restores the default token URL for later tests.
        OAuth2::setTokenUrlOverride(QString());
    }

    void composesHeadersAndParts()
    {
        MailMessage m = message();
        m.to = {MailAddressText(QStringLiteral("Ann"), QStringLiteral("ann@example.org")),
                MailAddressText(QString(), QStringLiteral("bob@example.org"))};
        // A fixed boundary and date make the composed text predictable.
        const QByteArray mail = ComposeMail(m, "BOUNDARY", "Sun, 13 Dec 2026 01:00:00 +0000");
        // From may be the very first header, so it is matched either at the start or after a CRLF.
        QVERIFY(mail.contains("\r\nFrom: \"Dorvan Backup\" <backup@example.org>\r\n") ||
                mail.startsWith("From: \"Dorvan Backup\" <backup@example.org>\r\n"));
        QVERIFY(mail.contains("\r\nTo: \"Ann\" <ann@example.org>, bob@example.org\r\n"));
        // The non-ASCII subject goes out as a UTF-8 base64 encoded word.
        QVERIFY(
            mail.contains("\r\nSubject: =?UTF-8?B?" + QStringLiteral("Log of Büro").toUtf8().toBase64() + "?=\r\n"));
        QVERIFY(mail.contains("filename*=UTF-8''run.log"));
        const QList<QByteArray> p = parts(mail);
        QCOMPARE(p.size(), 2);
        // Each body line ends in CRLF and blank lines are kept: four lines give four CRLFs.
        QCOMPARE(p[0], QByteArray("See attachment.\r\n\r\n\r\nErrors: 0\r\n"));
        QCOMPARE(p[1], m.attachment);
    }

    // Implicit TLS with LOGIN: one EHLO, then AUTH; the message arrives intact.
    void implicitTlsWithLogin()
    {
        QVERIFY(startServer(QStringLiteral("implicit"), {QStringLiteral("--auth")}));
        const MailMessage m = message();
        QVERIFY2(send(settings(1, 2, m), ComposeMail(m)), qPrintable(m_lines.join('\n')));
        // With implicit TLS there is a single EHLO; the two "***" lines are the masked login
        // steps.
        QCOMPARE(commands(), (QStringList{"EHLO", "AUTH", "***", "***", "MAIL", "RCPT", "DATA", "QUIT"}));
        QVERIFY(m_lines.contains(QStringLiteral("> AUTH LOGIN")));
        noSecretShown();
        const QList<QByteArray> p = parts(received(1, "eml"));
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[1], m.attachment);
        QCOMPARE(m_lines.last(), QStringLiteral("Sending mail done."));
    }

    // STARTTLS with PLAIN: EHLO, STARTTLS, EHLO, AUTH, MAIL FROM, RCPT TO, DATA, QUIT.
    void startTlsWithPlain()
    {
        QVERIFY(startServer(QStringLiteral("starttls"), {QStringLiteral("--auth")}));
        const MailMessage m = message();
        QVERIFY2(send(settings(2, 1, m), ComposeMail(m)), qPrintable(m_lines.join('\n')));
        QStringList c = commands();
        // The number of masked lines depends on the login mechanism, so they are dropped before
        // comparing.
        c.removeAll(QStringLiteral("***"));
        QCOMPARE(c, (QStringList{"EHLO", "STARTTLS", "EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"}));
        noSecretShown();
        QVERIFY(!received(1, "eml").startsWith("<missing>"));
    }

    // Without authentication no AUTH is sent; both recipients receive the mail.
    void noAuthenticationTwoRecipients()
    {
        QVERIFY(startServer(QStringLiteral("plain")));
        MailMessage m = message();
        m.to << MailAddressText(QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
        m.toAddresses << QStringLiteral("bob@example.org");
        QVERIFY2(send(settings(0, 0, m), ComposeMail(m)), qPrintable(m_lines.join('\n')));
        QVERIFY(!commands().contains(QStringLiteral("AUTH")));
        // The envelope file holds the sender, then each recipient, one per line.
        QCOMPARE(received(1, "env"), QByteArray("backup@example.org\nann@example.org\nbob@example.org"));
        // A display name appears quoted only when one was given.
        QVERIFY(received(1, "eml").contains("To: ann@example.org, \"Bob\" <bob@example.org>"));
    }

    // A challenge-response login (CRAM-SHA1 goes as CRAM-MD5) never falls back to one that sends
    // the password: against a server that offers only PLAIN and LOGIN, on a connection without
    // TLS, no AUTH is sent and the conversation says why.
    void challengeResponseLoginOnly_data()
    {
        QTest::addColumn<int>("auth");
        QTest::addColumn<bool>("offered");
        QTest::newRow("CRAM-SHA1, offered") << 4 << true;
        QTest::newRow("CRAM-SHA1, not offered") << 4 << false;
        QTest::newRow("CRAM-MD5, not offered") << 3 << false;
    }
    void challengeResponseLoginOnly()
    {
        QFETCH(int, auth);
        QFETCH(bool, offered);
        QStringList flags{QStringLiteral("--auth")};
        if (offered)
            flags << QStringLiteral("--cram");
        QVERIFY(startServer(QStringLiteral("plain"), flags));
        const MailMessage m = message();
        m_lines.clear();
        SmtpSettings s = settings(0, auth, m);
        s.server = QStringLiteral("localhost");
        s.port = m_port;
        SmtpSession session([this](const QString& l) { m_lines << l; });
        // Sending succeeds only when the server offers CRAM-MD5.
        QCOMPARE(session.send(s, ComposeMail(m)), offered);
        noSecretShown();
        if (offered) {
            QVERIFY2(m_lines.contains(QStringLiteral("> AUTH CRAM-MD5")), qPrintable(m_lines.join('\n')));
            QVERIFY(session.loginRefusal().isEmpty());
            QCOMPARE(parts(received(1, "eml")).value(1), m.attachment);
        } else {
            QVERIFY2(!commands().contains(QStringLiteral("AUTH")), qPrintable(m_lines.join('\n')));
            const QString refusal = QStringLiteral(
                "The server offers no challenge-response login (CRAM-MD5), so the password was not sent");
            QCOMPARE(session.loginRefusal(), refusal);
            // The refusal, with a full stop, is the second-to-last line, followed by the stop
            // message.
            QCOMPARE(m_lines.mid(m_lines.size() - 2), (QStringList{refusal + '.', "Error, stopped sending mail"}));
            QCOMPARE(received(1, "eml"), QByteArray("<missing>"));
        }
    }

    void untrustedCertificateIsRefused()
    {
        QVERIFY(startServer(QStringLiteral("implicit"), {QStringLiteral("--auth")}));
        // Changed after the server starts, so only the client's verification uses the other CA.
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_dir + QStringLiteral("/other.pem")));
        const MailMessage m = message();
        QVERIFY(!send(settings(1, 2, m), ComposeMail(m)));
        QCOMPARE(m_lines.last(), QStringLiteral("Error, stopped sending mail"));
        // The line before the stop message carries the TLS failure text.
        QVERIFY(m_lines.at(m_lines.size() - 2).contains(QLatin1String("certificate"), Qt::CaseInsensitive));
        QVERIFY(!commands().contains(QStringLiteral("AUTH")));
        QCOMPARE(received(1, "eml"), QByteArray("<missing>"));
    }

    // XOAUTH2 with a token that the stored refresh token (a password longer than 32
    // characters) brings from the token endpoint; the account kind follows the server's name.
    void xoauth2WithARefreshedToken()
    {
        QVERIFY(startOAuth2Servers());
        SmtpSettings s = oauthSettings(message());
        s.userName = QStringLiteral("ann");
        // "R-" plus 40 characters makes 42, over the 32-character limit, so it is used as a
        // refresh token.
        s.password = QStringLiteral("R-") + QString(40, QLatin1Char('x'));

        // Told before the conversation, which then fails at the login.
        s.server = QStringLiteral("localhost");
        QVERIFY(!sendLogMail(s, QStringLiteral("client")));
        QVERIFY(m_lines.contains(QStringLiteral("Cannot use OAuth2 Authentication with this SMTP Server")));
        s.server = QStringLiteral("smtp.gmail.localhost");
        // An empty client id is rejected with its own message.
        QVERIFY(!sendLogMail(s, QString()));
        QVERIFY(m_lines.contains(QStringLiteral("OAuth2 authentication requires a client application account")));
        QVERIFY(OAuth2::AccountFor(QStringLiteral("smtp.gmail.com")) == OAuth2::Account::Google);
        QVERIFY(OAuth2::AccountFor(QStringLiteral("smtp.office365.com")) == OAuth2::Account::Microsoft);
        QVERIFY(OAuth2::AccountFor(QStringLiteral("smtp-mail.outlook.com")) == OAuth2::Account::Microsoft);
        // Name matching is case-sensitive: the upper-case name maps to no account.
        QVERIFY(OAuth2::AccountFor(QStringLiteral("SMTP.GMAIL.COM")) == OAuth2::Account::None);

        QVERIFY2(sendLogMail(s, QStringLiteral("client")), qPrintable(m_lines.join(QLatin1Char('\n'))));
        QVERIFY(m_lines.contains(QStringLiteral("Got New OAuth2 Bearer Token OK")));
        QVERIFY(commands().contains(QStringLiteral("AUTH")));
        noTokenShown();
        QVERIFY(!received(1, "eml").startsWith("<missing>"));
        // A refresh token alone yields the access token, with no browser opened.
        QVERIFY(m_launcher.calls.isEmpty());

        OAuth2::Tokens tokens;
        QString error;
        QVERIFY(!OAuth2::Refresh(OAuth2::Account::Google, QStringLiteral("client"), QString(), QStringLiteral("bad"),
                                 tokens, error));
        QCOMPARE(error, QStringLiteral("invalid_grant"));
    }

    // Without a refresh token the account is signed in in the browser: the authorization page
    // opens through the launcher, the redirect comes back to the loopback port with the state,
    // and the code is exchanged with the PKCE verifier. The token is kept for the next mailing.
    void xoauth2WithABrowserSignIn()
    {
        QVERIFY(startOAuth2Servers());
        const SmtpSettings s = oauthSettings(message());
        QUrlQuery asked;
        QVERIFY(mailUntilSignIn(s, asked));
        // Compared without the query, the URL must be the provider's authorization page.
        QCOMPARE(QUrl(m_launcher.calls[0].program).toString(QUrl::RemoveQuery),
                 QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        const QUrl back(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QCOMPARE(back.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(back.port() > 0);
        const QString state = asked.queryItemValue(QStringLiteral("state"));
        const QString challenge = asked.queryItemValue(QStringLiteral("code_challenge"));
        QVERIFY(state.size() >= 8);

        // Another state (or none) is refused and the sign-in goes on waiting.
        QByteArray body;
        // A state other than the one sent gets 400, as does a request without a query; the worker
        // keeps waiting for a valid redirect.
        QCOMPARE(redirect(back, QStringLiteral("?state=forged&code=%1.ann@example.org").arg(challenge), body), 400L);
        QCOMPARE(redirect(back, QStringLiteral("favicon.ico"), body), 400L);
        // The code joins the challenge and the account address; the rows of
        // browserSignInThatGivesNoToken show a code without this challenge refused and another
        // address reported as the wrong account.
        QCOMPARE(redirect(back, QStringLiteral("?state=%1&code=%2.ann%40example.org").arg(state, challenge), body),
                 200L);
        QVERIFY2(body.contains("signed in"), body.constData());
        // The worker finishes once the code has been exchanged and the mail sent; 30 seconds
        // bounds the wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_worker->isFinished(), 30000);
        QVERIFY2(m_sent, qPrintable(m_lines.join(QLatin1Char('\n'))));
        QVERIFY(m_lines.contains(QStringLiteral("Saved OAuth2 Refresh Token")));
        QVERIFY(m_lines.contains(QStringLiteral("Got New OAuth2 Bearer Token OK")));
        noTokenShown();
        QVERIFY(!received(1, "eml").startsWith("<missing>"));

        // The next mailing uses the kept token: no browser.
        QVERIFY2(sendLogMail(s, QStringLiteral("client")), qPrintable(m_lines.join(QLatin1Char('\n'))));
        // Both mailings together opened the browser only once.
        QCOMPARE(m_launcher.calls.size(), 1);
        QVERIFY(!received(2, "eml").startsWith("<missing>"));
    }

    void browserSignInThatGivesNoToken_data()
    {
        // A "%1" in the answer is replaced by the sign-in's code challenge before the redirect.
        QTest::addColumn<QString>("answer"); // the redirect's query after the state
        QTest::addColumn<QString>("said");
        QTest::newRow("refused by the account")
            << QStringLiteral("&error=access_denied")
            << QStringLiteral("Signing in failed: the account refused the sign-in: access_denied");
        QTest::newRow("code of another sign-in (verifier does not match)")
            << QStringLiteral("&code=AAAA.ann%40example.org") << QStringLiteral("Signing in failed: invalid_grant");
        QTest::newRow("another account")
            << QStringLiteral("&code=%1.bob%40example.org")
            << QStringLiteral("OAuth2 Token for Wrong Account, Expected: ann@example.org, Got: bob@example.org");
    }

    // The conversation goes on and fails at the login.
    void browserSignInThatGivesNoToken()
    {
        QFETCH(QString, answer);
        QFETCH(QString, said);
        QVERIFY(startOAuth2Servers());
        QUrlQuery asked;
        QVERIFY(mailUntilSignIn(oauthSettings(message()), asked));
        const QUrl back(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QByteArray body;
        QCOMPARE(
            redirect(back,
                     QStringLiteral("?state=") + asked.queryItemValue(QStringLiteral("state")) +
                         answer.replace(QStringLiteral("%1"), asked.queryItemValue(QStringLiteral("code_challenge"))),
                     body),
            200L);
        // Each answer still ends the sign-in, so the worker finishes, with the mailing failed.
        QTRY_VERIFY_WITH_TIMEOUT(m_worker->isFinished(), 30000);
        QVERIFY(!m_sent);
        QVERIFY2(m_lines.contains(said), qPrintable(m_lines.join(QLatin1Char('\n'))));
        QVERIFY(!m_lines.contains(QStringLiteral("Got New OAuth2 Bearer Token OK")));
        QCOMPARE(m_lines.last(), QStringLiteral("Error, stopped sending mail"));
        QCOMPARE(received(1, "eml"), QByteArray("<missing>"));
    }

    void errorReplyStopsTheConversation()
    {
        // "--fail-rcpt" makes the server refuse the recipient; the client stops before DATA, and
        // the refusal is logged as a "< " line.
        QVERIFY(startServer(QStringLiteral("plain"), {QStringLiteral("--fail-rcpt")}));
        const MailMessage m = message();
        QVERIFY(!send(settings(0, 0, m), ComposeMail(m)));
        QCOMPARE(m_lines.last(), QStringLiteral("Error, stopped sending mail"));
        QVERIFY(!commands().contains(QStringLiteral("DATA")));
        QVERIFY(m_lines.contains(QStringLiteral("< 550 5.1.1 No such user here")));
    }
};

DORVAN_TEST_MAIN(TestLogMail)
#include "tst_logmail.moc"
