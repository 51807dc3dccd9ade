#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Logging in to a network share: TryLogin asks for missing credentials in the login prompt and
// connects; DoLogin connects. A share "\\SERVER\SHARE" is connected by mounting
// smb://SERVER/SHARE with `gio mount`; the user name, domain and password are typed into its
// questions on its standard input, never put into its argument list.

// Result codes of a connection attempt besides 0 and the launcher's codes.
constexpr quint32 LoginBadNetName = 67; // the drive names no share
constexpr quint32 LoginBadNetPath = 53; // the share could not be reached or mounted
constexpr quint32 LoginInvalidPassword = 86;
constexpr quint32 LoginFailure = 1326; // the user name or password was refused

// How long one connection attempt may take.
constexpr int LoginTimeoutMs = 60000;

// Resolves the variables of `UserName` and `Password`. When either is empty: the problem-3
// sound, and, when the profile shows problem-3 messages, the login prompt with the unresolved
// texts (the cancel hint hidden and the tray's Cancel item disabled meanwhile); OK writes the
// typed texts back into `UserName` and `Password`, which are then resolved again. True when
// both resolved texts are non-empty and a connection was attempted (whatever its result).
[[nodiscard]] bool TryLogin(const QString& Drive, QString& UserName, QString& Password);

// Connects the share `Drive` with the resolved credentials; 0 on success (also when it is
// mounted already), else a Windows result code.
[[nodiscard]] quint32 DoLogin(const QString& Drive, const QString& UserName, const QString& Password);

// The smb URL of a share drive "\\SERVER\SHARE" (a trailing backslash or deeper folders are
// ignored); empty when `Drive` names no share.
QString ShareMountUrl(const QString& Drive);

// The answers to `gio mount`'s questions: fed its output, it answers "User" with the user
// name, "Domain" with the domain ("DOMAIN\user" gives both; else an empty line keeps the
// default) and "Password" with the password, once. A second password question means the
// credentials were refused: the input is closed then, as for any question it does not know.
class LoginConversation
{
public:
    LoginConversation(const QString& userName, const QString& password);
    ~LoginConversation();
    LoginConversation(const LoginConversation&) = delete;
    LoginConversation& operator=(const LoginConversation&) = delete;

    std::optional<QByteArray> answer(const QByteArray& output);
    bool refused() const { return m_refused; }
    // Everything the program wrote.
    const QByteArray& transcript() const { return m_transcript; }

private:
    QByteArray m_user, m_domain, m_password;
    QByteArray m_pending, m_transcript;
    bool m_passwordGiven = false;
    bool m_refused = false;
};
