#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

// Access tokens for the OAuth2 logins of the log mailing (XOAUTH2, OAUTHBEARER): the account
// kind follows the mail server's name; a token comes from a stored refresh token or from a
// sign-in in the system browser, always over verified HTTPS. Tokens never appear in a line
// given to a sink.
namespace OAuth2 {

enum class Account
{
    None,
    Google,
    Microsoft
};

// What a token endpoint answered.
struct Tokens
{
    QString accessToken;
    QString refreshToken; // empty when the answer brought none
    QDateTime expires;    // UTC; invalid when the answer did not say
    QString account;      // the e-mail address of the signed-in account, when the answer names it
};

// Google for a server name containing "gmail", Microsoft for "office365" or "outlook" (case
// matters, as the names are stored); None otherwise.
Account AccountFor(const QString& server);
// The token and authorization endpoints of an account; tests point the token endpoint
// elsewhere (empty restores the real ones).
QString TokenUrl(Account account);
QString AuthorizationUrl(Account account);
void setTokenUrlOverride(const QString& url);
// The permissions asked for: sending mail, a refresh token, and the account's address.
QString Scope(Account account);

// Exchanges `refreshToken` for an access token. False with a reason in `error`. Setting
// `abort` ends the request.
bool Refresh(Account account, const QString& clientId, const QString& clientSecret, const QString& refreshToken,
             Tokens& tokens, QString& error, const std::atomic_bool* abort = nullptr);
// Exchanges an authorization code for tokens, proving the sign-in with `codeVerifier`.
bool ExchangeCode(Account account, const QString& clientId, const QString& clientSecret, const QString& code,
                  const QString& codeVerifier, const QString& redirectUri, Tokens& tokens, QString& error,
                  const std::atomic_bool* abort = nullptr);

using LineSink = std::function<void(const QString& line)>;

// The bearer token of one mailing with an OAuth2 kind, each step said to `sink`: a token
// obtained earlier in this program's life for the same account, client and user while it is
// valid; else the refresh token (a password longer than 32 characters); else a sign-in in the
// browser. Empty when there is none: the conversation then goes on and fails at the login.
// `abort` ends a sign-in that is waiting.
QString BearerToken(const QString& server, const QString& userName, const QString& password, const QString& clientId,
                    const QString& clientSecret, const std::atomic_bool& abort, const LineSink& sink);
// Forgets the tokens kept by `BearerToken`.
void ForgetTokens();

} // namespace OAuth2
