#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One mail as the log mailing sends it: a plain-text body and one attached file, composed as a
// MIME message (multipart/mixed, UTF-8, base64 parts, non-ASCII header words encoded).
struct MailMessage
{
    QString from; // "Name <address>" or the bare address
    QString fromAddress;
    QStringList to; // the recipients' texts, as the To header shows them
    QStringList toAddresses;
    QString subject;
    QStringList bodyLines;
    QString attachmentName; // the file's own name
    QByteArray attachment;  // its bytes
};

// "Name <address>" when the name is not empty, else the address alone.
QString MailAddressText(const QString& name, const QString& address);
// The whole message with CR LF line ends; `boundary` and `date` fixed by tests.
QByteArray ComposeMail(const MailMessage& m, const QByteArray& boundary = QByteArray(),
                       const QByteArray& date = QByteArray());
