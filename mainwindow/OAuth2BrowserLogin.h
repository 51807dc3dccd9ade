#pragma once

#include "mainwindow/OAuth2Token.h"

#include <QString>

#include <atomic>

namespace OAuth2 {

// One sign-in in the system browser: the authorization code comes back to a listener on
// 127.0.0.1 at a port the system picks, and is bound to this sign-in by a random `state` and
// a PKCE code verifier (S256). The listener lives as long as the object.
class BrowserLogin
{
public:
    BrowserLogin() = default;
    ~BrowserLogin();
    BrowserLogin(const BrowserLogin&) = delete;
    BrowserLogin& operator=(const BrowserLogin&) = delete;

    // Opens the listener and makes the state and the verifier. False with a reason.
    bool listen(QString& error);
    quint16 port() const { return m_port; }
    QString redirectUri() const;
    QString authorizationUrl(Account account, const QString& clientId) const;
    const QString& codeVerifier() const { return m_verifier; }

    // Waits up to `timeoutMs` for the browser to come back with this sign-in's state and
    // answers it with a short page. A request without that state is refused with 400 and the
    // wait goes on, so a stray or forged request can neither end nor hijack the sign-in.
    // True with the code; false with a reason when the account refused, the time ran out or
    // `abort` was set.
    bool waitForCode(int timeoutMs, const std::atomic_bool& abort, QString& code, QString& error);

private:
    enum class Answer
    {
        Wait,
        Code,
        Refused
    };
    Answer serve(int connection, QString& code, QString& error);

    int m_socket = -1;
    quint16 m_port = 0;
    QString m_state;
    QString m_verifier;
};

// The whole sign-in: listen, open the authorization page in the browser through the process
// launcher (on the application's thread), wait for the code and exchange it for tokens.
bool SignInWithBrowser(Account account, const QString& clientId, const QString& clientSecret, int timeoutMs,
                       const std::atomic_bool& abort, Tokens& tokens, QString& error);

} // namespace OAuth2
