#include "mainwindow/OAuth2Token.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <curl/curl.h>

namespace {

QString& overrideUrl()
{
    static QString url;
    return url;
}

size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

QByteArray formField(const char* name, const QString& value)
{
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

} // namespace

namespace OAuth2 {

Account AccountFor(const QString& server)
{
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

void setTokenUrlOverride(const QString& url)
{
    overrideUrl() = url;
}

bool Refresh(Account account, const QString& clientId, const QString& clientSecret, const QString& refreshToken,
             QString& accessToken, QString& error)
{
    const QByteArray url = TokenUrl(account).toUtf8();
    if (url.isEmpty()) {
        error = QStringLiteral("no token endpoint for this server");
        return false;
    }
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = QStringLiteral("out of memory");
        return false;
    }
    QByteArray form =
        formField("client_id", clientId) + '&' + formField("refresh_token", refreshToken) + "&grant_type=refresh_token";
    if (!clientSecret.isEmpty())
        form += '&' + formField("client_secret", clientSecret);
    if (account == Account::Microsoft)
        form += '&' + formField("scope", QStringLiteral("https://outlook.office.com/SMTP.Send offline_access"));
    QByteArray reply;
    char errors[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        error = QString::fromUtf8(errors[0] ? errors : curl_easy_strerror(rc));
        return false;
    }
    const QJsonObject json = QJsonDocument::fromJson(reply).object();
    accessToken = json.value(QStringLiteral("access_token")).toString();
    if (status != 200 || accessToken.isEmpty()) {
        error = json.value(QStringLiteral("error")).toString(QStringLiteral("HTTP %1").arg(status));
        accessToken.clear();
        return false;
    }
    return true;
}

} // namespace OAuth2
