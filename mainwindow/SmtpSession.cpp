/*
 * Sends one log mail over SMTP through libcurl and turns libcurl's verbose output into the
 * conversation shown to a line sink. `send` builds an easy handle from SmtpSettings and streams
 * the message through readMessage. Protocol lines go through debug into `traffic`, and progress
 * polls `m_abort`, so setting that flag ends the transfer. `traffic` splits header bytes into
 * lines, hides secrets and gathers the server's AUTH mechanisms in `m_offered`, which `send` uses
 * to explain a refused challenge-response login. SendLogMail first swaps the password for a bearer
 * token for the OAuth2 kinds.
 */
#include "mainwindow/SmtpSession.h"

#include "mainwindow/CurlLibrary.h"
#include "mainwindow/OAuth2Token.h"

#include <cstring>

namespace {

// The read position in the message that libcurl pulls piece by piece; `data` must outlive the
// transfer.
struct Upload
{
    const QByteArray* data;
    size_t pos = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    // The smaller of libcurl's buffer and what is left; at the end this is 0, which tells libcurl
    // the upload is complete. Example: a 1000-byte message at pos 900 with a 512-byte buffer gives
    // 100, then 0.
    const size_t n = std::min(size * count, static_cast<size_t>(u->data->size()) - u->pos);
    std::memcpy(buffer, u->data->constData() + u->pos, n);
    u->pos += n;
    return n;
}

// libcurl's debug callback; `user` is the session set as CURLOPT_DEBUGDATA, and libcurl expects 0
// back.
int debug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    static_cast<SmtpSession*>(user)->traffic(type, data, size);
    return 0;
}

// A non-zero return makes libcurl abort the transfer; `user` is `m_abort`, so a flag set elsewhere
// ends perform at the next progress call.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return *static_cast<std::atomic_bool*>(user) ? 1 : 0;
}

// The login option that restricts libcurl to one SASL mechanism for a stored auth kind; null
// leaves the choice to libcurl.
const char* mechanism(qint32 auth)
{
    switch (auth) {
    case 1:
        return "AUTH=PLAIN";
    case 2:
        return "AUTH=LOGIN";
    case 3:
    case 4:
        // libcurl has no CRAM-SHA1: its challenge-response kin stands in, and nothing else may,
        // so the password is never sent in the clear for a challenge-response login.
        return "AUTH=CRAM-MD5";
    case 5:
        return "AUTH=NTLM";
    case 7:
        return "AUTH=XOAUTH2";
    case 8:
        return "AUTH=OAUTHBEARER";
    default:
        return nullptr; // 6: whatever the server offers
    }
}

// The kinds that map to CRAM-MD5, checked after a refused login to say why it failed.
bool challengeResponse(qint32 auth)
{
    return auth == 3 || auth == 4;
}

} // namespace

// The mechanisms of an EHLO reply's AUTH line ("250-AUTH PLAIN LOGIN", or the older
// "250-AUTH=LOGIN").
void SmtpSession::noteMechanisms(const QByteArray& reply)
{
    // At least "250-AUTH " (9 bytes); the fourth byte is '-' inside a multi-line reply and ' ' on
    // its last line.
    if (reply.size() < 9 || !reply.startsWith("250") || (reply.at(3) != '-' && reply.at(3) != ' '))
        return;
    const QByteArray text = reply.mid(4).toUpper();
    if (!text.startsWith("AUTH ") && !text.startsWith("AUTH="))
        return;
    // The rest after "AUTH " or "AUTH=", blanks collapsed and upper-cased: "250-AUTH  plain LOGIN"
    // yields PLAIN and LOGIN.
    for (const QByteArray& m : text.mid(5).simplified().split(' '))
        if (!m.isEmpty())
            m_offered << QString::fromLatin1(m);
}

void SmtpSession::traffic(int kind, const char* data, size_t size)
{
    // libcurl hands over bytes that may split or join lines; `pending` keeps an unfinished tail
    // until its newline arrives.
    const auto emitLines = [this](QByteArray& pending, const char* prefix, bool out) {
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            QByteArray l = pending.left(nl);
            pending.remove(0, nl + 1);
            if (l.endsWith('\r'))
                l.chop(1);
            if (out) {
                // A new greeting (after STARTTLS) offers its own mechanisms.
                if (l.toUpper().startsWith("EHLO"))
                    m_offered.clear();
                // A 334 from the server is a challenge, so the client's next line answers it with
                // a secret and is shown as "***".
                if (m_hideNext)
                    l = "***";
                else if (l.toUpper().startsWith("AUTH ")) {
                    // The mechanism stays readable; an initial response is a secret.
                    const qsizetype second = l.indexOf(' ', 5);
                    if (second > 0)
                        l = l.left(second) + " ***";
                }
            } else {
                // Each incoming line sets or clears the flag, so only the line right after a 334
                // is hidden.
                m_hideNext = l.startsWith("334");
                noteMechanisms(l);
            }
            line(QString::fromLatin1(prefix) + QString::fromUtf8(l));
        }
    };
    switch (kind) {
    // libcurl's own notes arrive whole, so they skip the line buffers; trailing line ends are
    // stripped.
    case CURLINFO_TEXT: {
        QByteArray t(data, static_cast<qsizetype>(size));
        while (t.endsWith('\n') || t.endsWith('\r'))
            t.chop(1);
        line(QString::fromUtf8(t));
        break;
    }
    case CURLINFO_HEADER_IN:
        m_pendingIn.append(data, static_cast<qsizetype>(size));
        emitLines(m_pendingIn, "< ", false);
        break;
    case CURLINFO_HEADER_OUT:
        m_pendingOut.append(data, static_cast<qsizetype>(size));
        emitLines(m_pendingOut, "> ", true);
        break;
    default:
        break; // the message itself is not shown
    }
}

bool SmtpSession::send(const SmtpSettings& s, const QByteArray& message)
{
    // What an earlier send left is cleared, so one session can send again.
    m_offered.clear();
    m_loginRefusal.clear();
    m_failure.clear();
    QString failure;
    CURL* curl = Curl::easyInit(&failure);
    if (!curl) {
        m_failure = failure;
        line(QStringLiteral("RequestDone Error=") + failure);
        line(QStringLiteral("Error, stopped sending mail"));
        return false;
    }
    // tls 1 is TLS from the first byte (smtps); other values use smtp, where 2 below demands
    // STARTTLS and any other asks for no TLS.
    const QByteArray url = (s.tls == 1 ? QByteArray("smtps://") : QByteArray("smtp://")) + s.server.toUtf8() + ':' +
                           QByteArray::number(s.port);
    Curl::setopt(curl, CURLOPT_URL, url.constData());
    Curl::setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    Curl::setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    if (s.tls == 2)
        Curl::setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // The peer and its name are always checked; tests and private CAs name their certificates
    // through SSL_CERT_FILE, which libcurl does not read by itself.
    Curl::setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl::setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // TLS 1.2 is the lowest version accepted.
    Curl::setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");
    if (!caFile.isEmpty())
        Curl::setopt(curl, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = s.userName.toUtf8();
    const QByteArray password = s.password.toUtf8();
    if (s.auth != 0) {
        Curl::setopt(curl, CURLOPT_USERNAME, user.constData());
        // For the OAuth2 kinds the password field holds the bearer token that SendLogMail put
        // there.
        if (s.auth == 7 || s.auth == 8)
            Curl::setopt(curl, CURLOPT_XOAUTH2_BEARER, password.constData());
        else
            Curl::setopt(curl, CURLOPT_PASSWORD, password.constData());
        if (const char* m = mechanism(s.auth))
            Curl::setopt(curl, CURLOPT_LOGIN_OPTIONS, m);
    }
    // MAIL FROM and RCPT TO take addresses in angle brackets.
    const QByteArray from = '<' + s.fromAddress.toUtf8() + '>';
    Curl::setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* rcpt = nullptr;
    QList<QByteArray> rcptTexts;
    for (const QString& r : s.recipients)
        rcptTexts << '<' + r.toUtf8() + '>';
    for (const QByteArray& r : rcptTexts)
        rcpt = Curl::slistAppend(rcpt, r.constData());
    Curl::setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    // Lives on the stack until perform returns, which is all readMessage needs.
    Upload upload{&message};
    Curl::setopt(curl, CURLOPT_READFUNCTION, readMessage);
    Curl::setopt(curl, CURLOPT_READDATA, &upload);
    Curl::setopt(curl, CURLOPT_UPLOAD, 1L);
    Curl::setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    // The connection ends with the transfer, so that QUIT is part of the conversation shown.
    Curl::setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    Curl::setopt(curl, CURLOPT_VERBOSE, 1L);
    Curl::setopt(curl, CURLOPT_DEBUGFUNCTION, debug);
    Curl::setopt(curl, CURLOPT_DEBUGDATA, this);
    // Without progress enabled, libcurl never calls the transfer-info callback and the abort flag
    // would go unread.
    Curl::setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl::setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    Curl::setopt(curl, CURLOPT_XFERINFODATA, &m_abort);
    Curl::setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    Curl::setopt(curl, CURLOPT_TIMEOUT, s.timeoutSeconds);
    // libcurl writes its detailed reason here; it stays empty when it has none, hence the fallback
    // to strerror below.
    char errors[CURL_ERROR_SIZE] = {0};
    Curl::setopt(curl, CURLOPT_ERRORBUFFER, errors);

    line(QStringLiteral("Connecting to SMTP server..."));
    const CURLcode rc = Curl::perform(curl);
    // Freed before the result is looked at, so the success and failure paths both release them.
    Curl::slistFreeAll(rcpt);
    Curl::cleanup(curl);
    if (rc != CURLE_OK) {
        // Example: kind 3 against a server that offered "PLAIN LOGIN" gives this explanation; with
        // no AUTH line seen, `m_offered` is empty and the generic error is shown.
        if (rc == CURLE_LOGIN_DENIED && challengeResponse(s.auth) && !m_offered.isEmpty() &&
            !m_offered.contains(QStringLiteral("CRAM-MD5"))) {
            m_loginRefusal = QStringLiteral("The server offers no challenge-response login (CRAM-MD5), so the "
                                            "password was not sent");
            m_failure = m_loginRefusal;
            line(m_loginRefusal + QLatin1Char('.'));
        } else {
            m_failure = QString::fromUtf8(errors[0] ? errors : Curl::strerror(rc));
            line(QStringLiteral("RequestDone Error=") + m_failure);
        }
        line(QStringLiteral("Error, stopped sending mail"));
        return false;
    }
    line(QStringLiteral("Sending mail done."));
    return true;
}

bool SendLogMail(SmtpSession& session, SmtpSettings s, const QString& clientId, const QString& clientSecret,
                 const QByteArray& message, const SmtpSession::LineSink& sink)
{
    // `s` is a copy, so the caller's settings keep the password; an empty token still goes on to
    // the conversation.
    if (s.auth == 7 || s.auth == 8)
        s.password =
            OAuth2::BearerToken(s.server, s.userName, s.password, clientId, clientSecret, session.aborted(), sink);
    return session.send(s, message);
}
