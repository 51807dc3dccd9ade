/*
 * Connects a network share by running `gio mount` as a child process. ShareMountUrl turns the
 * drive into an smb URL. LoginConversation reads the program's output and types the user, domain
 * and password into its questions. DoLogin runs that conversation and maps its outcome to a result
 * code. TryLogin resolves the credentials first, may ask for them in the login prompt, and then
 * calls DoLogin.
 */
#include "engine/Login.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/ProcessLauncher.h"

#include <QUrl>

QString ShareMountUrl(const QString& Drive)
{
    if (!Drive.startsWith(QLatin1String("\\\\")))
        return QString();
    const QStringList parts = Drive.mid(2).split(QLatin1Char('\\'));
    if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return QString();
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(parts.at(0), QUrl::StrictMode);
    url.setPath(QLatin1Char('/') + parts.at(1), QUrl::DecodedMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

// Splits at the first backslash: CORP\ann gives domain CORP and user ann. Without a backslash the
// domain stays empty, so a Domain question is answered with a bare line feed.
LoginConversation::LoginConversation(const QString& userName, const QString& password) : m_password(password.toUtf8())
{
    const qsizetype slash = userName.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        m_domain = userName.left(slash).toUtf8();
        m_user = userName.mid(slash + 1).toUtf8();
    } else {
        m_user = userName.toUtf8();
    }
}

LoginConversation::~LoginConversation()
{
    m_password.fill('\0');
}

std::optional<QByteArray> LoginConversation::answer(const QByteArray& output)
{
    m_transcript += output;
    m_pending += output;
    // A question is the unfinished last line, ending in ":" and blanks.
    const QByteArray line = m_pending.mid(m_pending.lastIndexOf('\n') + 1).trimmed();
    // Not yet a question, so the answer is empty rather than nullopt. Example: pending "Auth\nUser
    // [guest]: " gives the line "User [guest]:", which is answered with the user name. With no
    // line feed, the whole pending text is the line.
    if (!line.endsWith(':'))
        return QByteArray();
    m_pending.clear();
    if (line.startsWith("User"))
        return m_user + '\n';
    if (line.startsWith("Domain"))
        return m_domain + '\n';
    if (line.startsWith("Password") && !m_passwordGiven) {
        m_passwordGiven = true;
        return m_password + '\n';
    }
    // A second Password question sets m_refused. It then falls through to nullopt, as any unknown
    // question does.
    if (line.startsWith("Password"))
        m_refused = true;
    return std::nullopt;
}

quint32 DoLogin(const QString& Drive, const QString& UserName, const QString& Password)
{
    const QString url = ShareMountUrl(Drive);
    if (url.isEmpty())
        return LoginBadNetName;
    LoginConversation conversation(UserName, Password);
    int exitCode = -1;
    // The questions are matched in English, whatever the user's language.
    const quint32 rc = ProcessLauncher::instance().converse(
        QStringLiteral("env"), {QStringLiteral("LC_ALL=C"), QStringLiteral("gio"), QStringLiteral("mount"), url},
        LoginTimeoutMs, exitCode, [&conversation](const QByteArray& output) { return conversation.answer(output); });
    if (rc != 0)
        return rc;
    // An "already mounted" message counts as success whatever the exit code. Otherwise a refused
    // password gives LoginFailure, and any other failure gives LoginBadNetPath.
    if (exitCode == 0 || conversation.transcript().contains("already mounted"))
        return 0;
    return conversation.refused() ? LoginFailure : LoginBadNetPath;
}

bool TryLogin(const QString& Drive, QString& UserName, QString& Password)
{
    QString user = ResolveVariables(UserName);
    QString password = ResolveVariables(Password);
    if (user.isEmpty() || password.isEmpty()) {
        HandleSound(Parameters.Problem3Sound, Parameters.Problem3Beep, Parameters.Problem3File);
        if (Parameters.Problem3Message) {
            UserInterface& ui = UserInterface::instance();
            ui.setTrayCancelEnabled(false);
            const bool hintVisible = ui.cancelHintVisible();
            ui.setCancelHintVisible(false);
            // The prompt edits copies, so Cancel leaves UserName and Password as they were.
            QString typedUser = UserName;
            QString typedPassword = Password;
            if (ui.loginPrompt(Drive, typedUser, typedPassword)) {
                UserName = typedUser;
                Password = typedPassword;
                user = ResolveVariables(UserName);
                password = ResolveVariables(Password);
            }
            ui.setCancelHintVisible(hintVisible);
            ui.setTrayCancelEnabled(true);
            ui.processEvents();
        }
    }
    if (user.isEmpty() || password.isEmpty())
        return false;
    (void)DoLogin(Drive, user, password);
    // True only says that a connection was tried; DoLogin's result code is dropped.
    return true;
}
