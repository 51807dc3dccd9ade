/*
 * Gets OAuth2 bearer tokens for SMTP sign-in. BearerToken picks the account kind from the server
 * name and reuses a token kept from an earlier call while it has more than a minute to live.
 * Otherwise it tries Refresh when the password is longer than 32 characters, then falls back to a
 * browser sign-in whose code ExchangeCode trades for tokens. Refresh and ExchangeCode both post a
 * form through postForm, which parses the JSON reply into Tokens. The kept token sits in one
 * mutex-guarded static shared by all callers until ForgetTokens clears it.
 */
#include "mainwindow/OAuth2Token.h"

#include "mainwindow/CurlLibrary.h"
#include "mainwindow/OAuth2BrowserLogin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <mutex>

namespace {

// How long the user has to sign in in the browser.
constexpr int LoginTimeoutMs = 30000;
// A kept token is used only while it has at least this long to live.
constexpr qint64 ExpiryMarginSeconds = 60;

// Set through setTokenUrlOverride; while non-empty it replaces the token endpoint for every
// account, None included.
QString& overrideUrl()
{
    static QString url;
    return url;
}

// Appends each block libcurl delivers to the QByteArray given as write data. Returning the full
// size tells libcurl the block was taken; any other value would end the transfer with an error.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// libcurl calls this during the transfer, and a non-zero return aborts it, so setting the flag
// ends a request already under way. A null flag never aborts.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* abort = static_cast<const std::atomic_bool*>(user);
    return abort && *abort ? 1 : 0;
}

QByteArray formField(const char* name, const QString& value)
{
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

// The address the account's ID token names (the token came straight from the endpoint over
// verified HTTPS, so its claims are read without checking its signature).
QString accountOf(const QString& idToken)
{
    // Takes the second dot-separated part, the claims, decoded from base64url. A token with fewer
    // than two parts, or claims that are not a JSON object, yields an empty address; email wins,
    // with preferred_username as the fallback.
    const QList<QString> parts = idToken.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return QString();
    const QJsonObject claims =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding)).object();
    const QString email = claims.value(QStringLiteral("email")).toString();
    return email.isEmpty() ? claims.value(QStringLiteral("preferred_username")).toString() : email;
}

bool postForm(OAuth2::Account account, const QByteArray& form, OAuth2::Tokens& tokens, QString& error,
              const std::atomic_bool* abort)
{
    // An empty endpoint, which only Account::None without an override gives, fails before any
    // network work.
    const QByteArray url = OAuth2::TokenUrl(account).toUtf8();
    if (url.isEmpty()) {
        error = QStringLiteral("no token endpoint for this server");
        return false;
    }
    CURL* curl = Curl::easyInit(&error);
    if (!curl)
        return false;
    QByteArray reply;
    char errors[CURL_ERROR_SIZE] = {0};
    Curl::setopt(curl, CURLOPT_URL, url.constData());
    // Only HTTPS is allowed, with peer and host verification on; SSL_CERT_FILE, when set, replaces
    // the default CA bundle.
    Curl::setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    Curl::setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl::setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");
    if (!caFile.isEmpty())
        Curl::setopt(curl, CURLOPT_CAINFO, caFile.constData());
    Curl::setopt(curl, CURLOPT_POSTFIELDS, form.constData());
    Curl::setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    Curl::setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    Curl::setopt(curl, CURLOPT_WRITEDATA, &reply);
    Curl::setopt(curl, CURLOPT_ERRORBUFFER, errors);
    // The whole request may take at most 30 seconds. Progress reporting is switched on because
    // libcurl calls the transfer-info callback only then, and that callback is what honours
    // `abort`.
    Curl::setopt(curl, CURLOPT_TIMEOUT, 30L);
    Curl::setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl::setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    Curl::setopt(curl, CURLOPT_XFERINFODATA, abort);
    const CURLcode rc = Curl::perform(curl);
    // The status is read before cleanup because the handle is gone after it; with no response it
    // stays 0.
    long status = 0;
    Curl::getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    Curl::cleanup(curl);
    if (rc != CURLE_OK) {
        // Uses the error buffer when libcurl wrote detailed text into it, and the generic text for
        // the code otherwise.
        error = QString::fromUtf8(errors[0] ? errors : Curl::strerror(rc));
        return false;
    }
    const QJsonObject json = QJsonDocument::fromJson(reply).object();
    // Reset first so that no field of an earlier result survives into this one.
    tokens = OAuth2::Tokens();
    tokens.accessToken = json.value(QStringLiteral("access_token")).toString();
    // A non-200 status or a reply without access_token fails. The reason is the JSON error field,
    // or "HTTP" and the status (for example HTTP 503) when that field is missing or not text.
    if (status != 200 || tokens.accessToken.isEmpty()) {
        error = json.value(QStringLiteral("error")).toString(QStringLiteral("HTTP %1").arg(status));
        tokens.accessToken.clear();
        return false;
    }
    tokens.refreshToken = json.value(QStringLiteral("refresh_token")).toString();
    // Read through QVariant so that a number or a numeric string both convert. Zero, a negative
    // value or a missing field leaves expires invalid, and BearerToken then keeps nothing.
    const qint64 lifetime = json.value(QStringLiteral("expires_in")).toVariant().toLongLong();
    if (lifetime > 0)
        tokens.expires = QDateTime::currentDateTimeUtc().addSecs(lifetime);
    tokens.account = accountOf(json.value(QStringLiteral("id_token")).toString());
    return true;
}

// Fields shared by both grants: the secret is left out when empty, and Microsoft also gets the
// scope.
QByteArray clientFields(OAuth2::Account account, const QString& clientId, const QString& clientSecret)
{
    QByteArray form = formField("client_id", clientId);
    if (!clientSecret.isEmpty())
        form += '&' + formField("client_secret", clientSecret);
    if (account == OAuth2::Account::Microsoft)
        form += '&' + formField("scope", OAuth2::Scope(account));
    return form;
}

// The token of the last mailing, kept for the program's life like the mail client's own token.
struct Kept
{
    // Guards every field; BearerToken and ForgetTokens hold it for each read and write.
    std::mutex lock;
    OAuth2::Account account = OAuth2::Account::None;
    QString clientId;
    QString userName;
    QString accessToken;
    QDateTime expires;
};

// Function-local static, so it is built on first use.
Kept& kept()
{
    static Kept k;
    return k;
}

} // namespace

namespace OAuth2 {

Account AccountFor(const QString& server)
{
    // Matches case-sensitive substrings of the server name: smtp.gmail.com gives Google,
    // smtp.office365.com gives Microsoft, and any other name gives None.
    if (server.contains(QLatin1String("gmail")))
        return Account::Google;
    if (server.contains(QLatin1String("office365")) || server.contains(QLatin1String("outlook")))
        return Account::Microsoft;
    return Account::None;
}

QString TokenUrl(Account account)
{
    if (!overrideUrl().isEmpty())
        return overrideUrl();
    switch (account) {
    case Account::Google:
        return QStringLiteral("https://oauth2.googleapis.com/token");
    case Account::Microsoft:
        return QStringLiteral("https://login.microsoftonline.com/consumers/oauth2/v2.0/token");
    case Account::None:
        break;
    }
    return QString();
}

QString AuthorizationUrl(Account account)
{
    switch (account) {
    case Account::Google:
        return QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    case Account::Microsoft:
        return QStringLiteral("https://login.microsoftonline.com/consumers/oauth2/v2.0/authorize");
    case Account::None:
        break;
    }
    return QString();
}

void setTokenUrlOverride(const QString& url)
{
    overrideUrl() = url;
}

QString Scope(Account account)
{
    // Every account but Microsoft, None included, gets the Google scope.
    return account == Account::Microsoft
               ? QStringLiteral("https://outlook.office.com/SMTP.Send offline_access openid email")
               : QStringLiteral("https://mail.google.com/ openid email");
}

bool Refresh(Account account, const QString& clientId, const QString& clientSecret, const QString& refreshToken,
             Tokens& tokens, QString& error, const std::atomic_bool* abort)
{
    return postForm(account,
                    clientFields(account, clientId, clientSecret) + '&' + formField("refresh_token", refreshToken) +
                        "&grant_type=refresh_token",
                    tokens, error, abort);
}

bool ExchangeCode(Account account, const QString& clientId, const QString& clientSecret, const QString& code,
                  const QString& codeVerifier, const QString& redirectUri, Tokens& tokens, QString& error,
                  const std::atomic_bool* abort)
{
    return postForm(account,
                    clientFields(account, clientId, clientSecret) + '&' + formField("code", code) + '&' +
                        formField("code_verifier", codeVerifier) + '&' + formField("redirect_uri", redirectUri) +
                        "&grant_type=authorization_code",
                    tokens, error, abort);
}

QString BearerToken(const QString& server, const QString& userName, const QString& password, const QString& clientId,
                    const QString& clientSecret, const std::atomic_bool& abort, const LineSink& sink)
{
    if (clientId.isEmpty()) {
        sink(QStringLiteral("OAuth2 authentication requires a client application account"));
        return QString();
    }
    const Account account = AccountFor(server);
    if (account == Account::None) {
        sink(QStringLiteral("Cannot use OAuth2 Authentication with this SMTP Server"));
        return QString();
    }
    {
        Kept& k = kept();
        const std::lock_guard<std::mutex> guard(k.lock);
        // Reused only for the same account kind, client and user name, and while expiry is more
        // than ExpiryMarginSeconds away: with 90 seconds left it is returned, with 45 a new token
        // is fetched.
        if (k.account == account && k.clientId == clientId && k.userName == userName && !k.accessToken.isEmpty() &&
            QDateTime::currentDateTimeUtc().secsTo(k.expires) > ExpiryMarginSeconds)
            return k.accessToken;
    }
    Tokens tokens;
    QString error;
    bool ok = false;
    if (password.size() > 32) {
        // A password this long is the refresh token stored for the account.
        ok = Refresh(account, clientId, clientSecret, password, tokens, error, &abort);
        if (!ok)
            sink(QStringLiteral("Refreshing the OAuth2 token failed: ") + error);
    }
    // A failed refresh falls back to the browser unless aborted; an abort during the refresh skips
    // the browser as well.
    if (!ok && !abort) {
        sink(QStringLiteral("Opening the browser to sign in to the mail account ..."));
        ok = SignInWithBrowser(account, clientId, clientSecret, LoginTimeoutMs, abort, tokens, error);
        if (!ok)
            sink(QStringLiteral("Signing in failed: ") + error);
    }
    if (!ok) {
        sink(QStringLiteral("Failed to get OAuth2 Bearer Token"));
        return QString();
    }
    if (!tokens.refreshToken.isEmpty())
        sink(QStringLiteral("Saved OAuth2 Refresh Token"));
    // Addresses are compared without regard to case, as mail systems do.
    if (!tokens.account.isEmpty() && !userName.contains(tokens.account, Qt::CaseInsensitive)) {
        // The token's address must appear within the user name, or no token is returned and
        // nothing is kept; when the reply names no address, the check is skipped.
        sink(QStringLiteral("OAuth2 Token for Wrong Account, Expected: ") + userName + QStringLiteral(", Got: ") +
             tokens.account);
        return QString();
    }
    // Only a token with a known expiry is kept.
    if (tokens.expires.isValid()) {
        Kept& k = kept();
        const std::lock_guard<std::mutex> guard(k.lock);
        k.account = account;
        k.clientId = clientId;
        k.userName = userName;
        k.accessToken = tokens.accessToken;
        k.expires = tokens.expires;
    }
    sink(QStringLiteral("Got New OAuth2 Bearer Token OK"));
    return tokens.accessToken;
}

// Clears the token and its expiry so the reuse check in BearerToken fails and the next call
// fetches anew. The account, client and user name stay, but they match nothing without a token.
void ForgetTokens()
{
    Kept& k = kept();
    const std::lock_guard<std::mutex> guard(k.lock);
    k.accessToken.clear();
    k.expires = QDateTime();
}

} // namespace OAuth2
