/*
 * Runs one browser sign-in that ends in an authorization code. listen binds a loopback socket on a
 * port the system picks and makes the random state and PKCE verifier, and authorizationUrl builds
 * the page address from them. waitForCode then accepts connections one at a time and hands each to
 * serve until one carries the matching state. SignInWithBrowser chains these steps in that order,
 * opening the page through openInBrowser, and trades the code for tokens with the same verifier
 * and redirect address, which the token endpoint checks against the authorization request.
 */
#include "mainwindow/OAuth2BrowserLogin.h"

#include "foundation/Problems.h"
#include "platform/ProcessLauncher.h"
#include "platform/WinError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>

namespace {

// How often a wait looks at the abort flag.
constexpr int PollStepMs = 100;
// How long one connection may take to send its request: a client that connects and says
// nothing must not hold up the sign-in.
constexpr int RequestTimeoutMs = 5000;
// Caps the bytes serve gathers before it stops reading and parses what it has, so a client that
// never ends its headers cannot make the buffer grow without limit.
constexpr qsizetype MaxRequest = 16 * 1024;

// Fills `words` 32-bit values from the system generator and base64url-encodes their bytes without
// padding; `words` must not exceed 16, the size of the buffer. For example, 6 words are 24 bytes
// and 32 characters, and 8 words are 32 bytes and 43 characters.
QString randomText(int words)
{
    std::array<quint32, 16> raw{};
    QRandomGenerator::system()->fillRange(raw.data(), static_cast<qsizetype>(words));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw.data()), words * 4)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray queryItem(const char* name, const QString& value)
{
    // Percent-encodes the value so that characters such as & or = inside it cannot split the
    // query; the name is used as given.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

// Writes a complete HTTP response with a small page holding `text`, escaped so no markup in it
// reaches the browser. Content-Length counts the UTF-8 bytes of the body, and Connection: close
// matches the caller closing the socket after this one reply.
void answer(int connection, int status, const char* reason, const QString& text)
{
    const QByteArray body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Dorvan 7</title></head>"
                            "<body><p>" +
                            text.toHtmlEscaped().toUtf8() + "</p></body></html>\n";
    const QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
        "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    qsizetype sent = 0;
    // send may write only part of the reply, so the loop resumes from `sent`. It retries after a
    // signal interrupt and gives up silently on any other failure or a zero return; MSG_NOSIGNAL
    // keeps a browser that already closed the connection from raising SIGPIPE.
    while (sent < reply.size()) {
        const ssize_t n =
            ::send(connection, reply.constData() + sent, static_cast<size_t>(reply.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += n;
    }
}

// Opens `url` through the process launcher on the application's thread, where the launcher's
// processes live; the caller may be a worker. Gives up waiting for the answer when `abort` is set.
quint32 openInBrowser(const QString& url, const std::atomic_bool& abort)
{
    // The promise is shared with the lambda so that it outlives this function when the wait is
    // abandoned on abort and the queued call runs later.
    auto promise = std::make_shared<std::promise<quint32>>();
    std::future<quint32> result = promise->get_future();
    auto open = [promise, url] { promise->set_value(ProcessLauncher::instance().openDocument(url)); };
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or when already on its thread, the call runs at once; queueing
    // it from that thread would deadlock, because this thread would then wait on its own event
    // loop.
    if (!app || QThread::currentThread() == app->thread())
        open();
    else
        QMetaObject::invokeMethod(app, open, Qt::QueuedConnection);
    // Looks at the abort flag every PollStepMs while the launcher has not answered.
    while (result.wait_for(std::chrono::milliseconds(PollStepMs)) != std::future_status::ready)
        if (abort)
            return WinError::Cancelled;
    // A zero result means the page was opened; SignInWithBrowser treats any other value as an
    // error code.
    try {
        return result.get();
    } catch (const std::future_error&) {
        return WinError::GenFailure; // the application went away before it opened the page
    }
}

} // namespace

namespace OAuth2 {

BrowserLogin::~BrowserLogin()
{
    // Closes the listener, including one that listen created but then failed to bind.
    if (m_socket >= 0)
        ::close(m_socket);
}

bool BrowserLogin::listen(QString& error)
{
    // The checks below run in order and stop at the first failing call, so the errno in the
    // message belongs to that call. getsockname reads back the port the system chose for port 0.
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // the system picks a free port
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = QStringLiteral("no local port for the sign-in: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_state = randomText(6);
    m_verifier = randomText(8); // 43 characters, as PKCE asks for at least
    return true;
}

QString BrowserLogin::redirectUri() const
{
    // Must match exactly the redirect_uri sent later in the token exchange, which calls this same
    // function, trailing slash included.
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

QString BrowserLogin::authorizationUrl(Account account, const QString& clientId) const
{
    // The S256 challenge is the unpadded base64url SHA-256 of the verifier's text; the verifier
    // itself is sent only at the exchange.
    const QString challenge =
        QString::fromLatin1(QCryptographicHash::hash(m_verifier.toLatin1(), QCryptographicHash::Sha256)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    QByteArray query = "response_type=code&" + queryItem("client_id", clientId) + '&' +
                       queryItem("redirect_uri", redirectUri()) + '&' + queryItem("scope", Scope(account)) + '&' +
                       queryItem("state", m_state) + '&' + queryItem("code_challenge", challenge) +
                       "&code_challenge_method=S256";
    if (account == Account::Google)
        query += "&access_type=offline&prompt=consent"; // a refresh token comes only so
    return AuthorizationUrl(account) + QLatin1Char('?') + QString::fromLatin1(query);
}

bool BrowserLogin::waitForCode(int timeoutMs, const std::atomic_bool& abort, QString& code, QString& error)
{
    // Each poll waits at most PollStepMs, or the time left if that is shorter, so abort and the
    // deadline are noticed quickly. A timeout or a failed accept simply goes round the loop again.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (abort) {
            error = QStringLiteral("the sign-in was cancelled");
            return false;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            error = QStringLiteral("the sign-in in the browser timed out");
            return false;
        }
        pollfd p{m_socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<qint64>(left, PollStepMs)));
        if (ready <= 0)
            continue;
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Each connection is served and closed before the next is accepted; Wait means the request
        // was not this sign-in's answer, so listening goes on.
        const Answer a = serve(connection, code, error);
        ::close(connection);
        if (a != Answer::Wait)
            return a == Answer::Code;
    }
}

BrowserLogin::Answer BrowserLogin::serve(int connection, QString& code, QString& error)
{
    QByteArray request;
    QElapsedTimer clock;
    clock.start();
    // Reads until the blank line that ends the headers or until MaxRequest bytes, against one
    // RequestTimeoutMs deadline for the whole request. A silent client, a closed connection or a
    // read error returns Wait with no reply.
    while (!request.contains("\r\n\r\n") && request.size() < MaxRequest) {
        const qint64 left = RequestTimeoutMs - clock.elapsed();
        pollfd p{connection, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return Answer::Wait;
        char buffer[2048];
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return Answer::Wait;
        request.append(buffer, n);
    }
    // The request line must be exactly three space-separated words starting with GET, as in GET
    // /?state=...&code=... HTTP/1.1; only the target is used.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    if (words.size() != 3 || words[0] != "GET") {
        answer(connection, 400, "Bad Request", QStringLiteral("This address answers only a sign-in of Dorvan 7."));
        return Answer::Wait;
    }
    const QByteArray target = words[1];
    const qsizetype mark = target.indexOf('?');
    // A target without ? yields an empty query, so its state fails the check below.
    const QUrlQuery query(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
    // The decoded state must equal this sign-in's exactly. Any other request gets 400 and the wait
    // continues, so it can neither end the sign-in nor supply a code.
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        answer(connection, 400, "Bad Request", QStringLiteral("This address answers only a sign-in of Dorvan 7."));
        return Answer::Wait;
    }
    // An error parameter that comes with the right state ends the wait as Refused, keeping at most
    // 200 characters of the provider's text in the reason.
    const QString refusal = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!refusal.isEmpty()) {
        answer(connection, 200, "OK",
               QStringLiteral("The sign-in was not completed. You may close this window and return to Dorvan 7."));
        error = QStringLiteral("the account refused the sign-in: ") + refusal.left(200);
        return Answer::Refused;
    }
    code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // The right state without a code is answered with 400 but does not end the wait.
    if (code.isEmpty()) {
        answer(connection, 400, "Bad Request", QStringLiteral("The sign-in answer holds no code."));
        return Answer::Wait;
    }
    answer(connection, 200, "OK",
           QStringLiteral("Dorvan 7 is signed in. You may close this window and return to the program."));
    return Answer::Code;
}

bool SignInWithBrowser(Account account, const QString& clientId, const QString& clientSecret, int timeoutMs,
                       const std::atomic_bool& abort, Tokens& tokens, QString& error)
{
    BrowserLogin login;
    // Listening comes first because the authorization URL carries the port the system picked.
    if (!login.listen(error))
        return false;
    const quint32 rc = openInBrowser(login.authorizationUrl(account, clientId), abort);
    if (rc != 0) {
        error = QStringLiteral("the browser could not be opened: ") + GetErrorMessage(rc);
        return false;
    }
    QString code;
    if (!login.waitForCode(timeoutMs, abort, code, error))
        return false;
    // Sends the same verifier and redirect address that built the authorization URL, and passes
    // abort on to the HTTP request.
    return ExchangeCode(account, clientId, clientSecret, code, login.codeVerifier(), login.redirectUri(), tokens, error,
                        &abort);
}

} // namespace OAuth2
