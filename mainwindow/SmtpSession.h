#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// One SMTP conversation through libcurl: connect (plain, implicit TLS or STARTTLS), log in with
// the chosen mechanism, send one message to its recipients, quit. The server's certificate and
// host name are always verified (SSL_CERT_FILE, when set, names the trusted certificates).
// The conversation is reported line by line: commands with ">", replies with "<", libcurl's
// own notes as they are; an AUTH argument and every line sent after a 334 reply are hidden.
// Runs on the calling thread; the caller puts it on a worker.
struct SmtpSettings
{
    QString server;
    qint32 port = 465;
    qint32 tls = 1; // 0 none, 1 implicit, 2 STARTTLS
    // 0 none, 1 PLAIN, 2 LOGIN, 3 CRAM-MD5, 4 CRAM-SHA1 (sent as CRAM-MD5, which libcurl has), 5 NTLM,
    // 6 any, 7 XOAUTH2, 8 OAUTHBEARER
    qint32 auth = 2;
    QString userName;
    QString password; // or the bearer token for 7 and 8
    QString fromAddress;
    QStringList recipients; // addresses
    long timeoutSeconds = 60;
};

class SmtpSession
{
public:
    using LineSink = std::function<void(const QString& line)>;

    explicit SmtpSession(LineSink sink) : m_sink(std::move(sink)) {}

    // Sends `message`; true when the server took it. On failure the last line written is
    // "Error, stopped sending mail".
    bool send(const SmtpSettings& settings, const QByteArray& message);
    // Asks a running conversation to end at its next step (from any thread).
    void abort() { m_abort = true; }
    const std::atomic_bool& aborted() const { return m_abort; }

    // For the debug callback.
    void traffic(int kind, const char* data, size_t size);

    // Why the last `send` did not log in, when a challenge-response login (CRAM-MD5, or
    // CRAM-SHA1 for which CRAM-MD5 stands in) found none offered: the password is then never
    // sent. Empty otherwise.
    const QString& loginRefusal() const { return m_loginRefusal; }
    // Why the last `send` failed, in one line (the refusal above, or the library's error text);
    // empty after a mail was sent.
    const QString& failure() const { return m_failure; }

private:
    void line(const QString& text) { m_sink(text); }
    void noteMechanisms(const QByteArray& reply);

    LineSink m_sink;
    std::atomic_bool m_abort{false};
    bool m_hideNext = false; // a 334 reply came: what the client sends next is a secret
    QByteArray m_pendingIn, m_pendingOut;
    QStringList m_offered; // the login mechanisms of the server's last EHLO reply
    QString m_loginRefusal;
    QString m_failure;
};

// The log mailing's conversation: for the OAuth2 kinds (7, 8) the access token is obtained
// first (OAuth2::BearerToken: a kept token, the stored refresh token or a sign-in in the
// browser); what goes wrong there is said in the conversation, which goes on and fails at the
// login. Then `send`.
bool SendLogMail(SmtpSession& session, SmtpSettings settings, const QString& clientId, const QString& clientSecret,
                 const QByteArray& message, const SmtpSession::LineSink& sink);
