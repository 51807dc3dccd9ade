#pragma once

#include <QString>

// Access tokens for the OAuth2 logins of the log mailing (XOAUTH2, OAUTHBEARER): the account
// kind follows the mail server's name, and a stored refresh token is exchanged for an access
// token at the account's token endpoint over verified HTTPS.
namespace OAuth2 {

enum class Account
{
    None,
    Google,
    Microsoft
};

// Google for a server name containing "gmail", Microsoft for "office365" or "outlook" (case
// matters, as the names are stored); None otherwise.
Account AccountFor(const QString& server);
// The token endpoint of an account; tests point it elsewhere (empty restores the real ones).
QString TokenUrl(Account account);
void setTokenUrlOverride(const QString& url);

// Exchanges `refreshToken` for an access token. False with a reason in `error`.
bool Refresh(Account account, const QString& clientId, const QString& clientSecret, const QString& refreshToken,
             QString& accessToken, QString& error);

} // namespace OAuth2
