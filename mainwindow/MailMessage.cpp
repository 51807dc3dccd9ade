/*
 * Builds the bytes of a MIME mail with two parts: the body lines as base64 UTF-8 text, and the
 * attachment as base64 octets. Header texts pass through headerWord, which B-encodes anything that
 * is not printable ASCII, and mailbox, which splits off the address. noBreaks keeps CR and LF out
 * of the From, To and Subject values. The boundary and the Date can be passed in; otherwise they
 * come from a fresh UUID and the current local time.
 */
#include "mainwindow/MailMessage.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

namespace {

bool isAscii(const QString& s)
{
    // Tab is allowed; any other control character, and anything above 0x7E including DEL, needs
    // encoding.
    for (const QChar c : s)
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != QLatin1Char('\t')))
            return false;
    return true;
}

// An RFC 2047 encoded word for a text that is not plain ASCII.
QByteArray headerWord(const QString& s)
{
    if (isAscii(s))
        return s.toLatin1();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

// A mailbox for a header: the display name encoded (or quoted) and the address as it is.
QByteArray mailbox(const QString& text)
{
    const qsizetype lt = text.lastIndexOf(QLatin1Char('<'));
    // Without a "<", or with one at the very start, there is no display name, and the text is used
    // whole.
    if (lt <= 0 || !text.endsWith(QLatin1Char('>')))
        return text.toUtf8();
    const QString name = text.left(lt).trimmed();
    const QByteArray address = text.mid(lt).toUtf8();
    if (!isAscii(name))
        return headerWord(name) + ' ' + address;
    QString quoted = name;
    // Backslashes are doubled before quotes are escaped, so the escapes' own backslashes stay
    // single. "Ann <a@b>" gives "\"Ann\" <a@b>".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + "\" " + address;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // Each 76-character line gains CR LF.
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    // 100 bytes encode to 136 characters, which makes lines of 76 and 60.
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// A header line folds nothing itself; its value never holds a line break.
QByteArray noBreaks(QByteArray v)
{
    v.replace('\r', ' ').replace('\n', ' ');
    return v;
}

} // namespace

QString MailAddressText(const QString& name, const QString& address)
{
    return name.isEmpty() ? address : QStringLiteral("%1 <%2>").arg(name, address);
}

QByteArray ComposeMail(const MailMessage& m, const QByteArray& boundaryIn, const QByteArray& dateIn)
{
    const QByteArray boundary =
        boundaryIn.isEmpty() ? "=_dorvan_" + QUuid::createUuid().toByteArray(QUuid::Id128) : boundaryIn;
    QByteArray date = dateIn;
    if (date.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTime();
        // The offset is in minutes: UTC+5:30 is 330, which gives "+0530"; -90 gives "-0130".
        const int offset = now.offsetFromUtc() / 60;
        // The C locale keeps day and month names in English whatever the user's locale.
        date = QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
               QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60)
                   .toLatin1();
    }
    QByteArray to;
    for (const QString& r : m.to)
        to += (to.isEmpty() ? QByteArray() : QByteArray(", ")) + mailbox(r);
    QByteArray out;
    out += "From: " + noBreaks(mailbox(m.from)) + "\r\n";
    out += "To: " + noBreaks(to) + "\r\n";
    out += "Subject: " + noBreaks(headerWord(m.subject)) + "\r\n";
    out += "Date: " + date + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    // The lines are joined with CR LF and end with one more CR LF before encoding.
    out += base64Lines(m.bodyLines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    out += "--" + boundary + "\r\n";
    QByteArray name = m.attachmentName.toUtf8();
    // In the quoted name parameter, quotes, backslashes and line breaks become "_"; a non-ASCII
    // name is then B-encoded.
    name.replace('"', "_").replace('\\', "_").replace('\r', "_").replace('\n', "_");
    // filename* carries the exact UTF-8 name as an RFC 2231 value, percent-encoded.
    const QByteArray encodedName = QByteArray("UTF-8''") + m.attachmentName.toUtf8().toPercentEncoding();
    out += "Content-Type: application/octet-stream; name=\"" + headerWord(QString::fromUtf8(name)) + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; filename*=" + encodedName + "\r\n\r\n";
    out += base64Lines(m.attachment);
    // The final boundary ends with "--", which closes the multipart body.
    out += "--" + boundary + "--\r\n";
    return out;
}
