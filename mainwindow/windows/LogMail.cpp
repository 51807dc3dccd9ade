/*
 * Mails the run log: a message is built from the resolved sender and one or two recipients, with
 * the run summary as its body and the log file's bytes as the attachment. The SMTP conversation
 * then runs on a worker thread while a local event loop keeps the window responsive. The worker's
 * lines reach the mail window through queued calls onto the user-interface thread. The loop ends
 * when the worker finishes or after 60 seconds, whichever comes first, and a late conversation is
 * aborted and waited for. A mail left unsent is reported as an after-run error.
 */
#include "mainwindow/windows/LogMail.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunFigures.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/TextFitting.h"
#include "mainwindow/MailMessage.h"
#include "mainwindow/RunCommand.h"
#include "mainwindow/SmtpSession.h"
#include "mainwindow/windows/MailCommWnd.h"
#include "mainwindow/windows/MainFrm.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// Runs on the worker thread. The queued lambda runs on the application's thread, and the QPointer
// test drops lines that arrive after the window was destroyed.
void commLine(const QString& line)
{
    // From the worker: the line goes to the window on the user-interface thread.
    QMetaObject::invokeMethod(
        qApp,
        [line] {
            if (MailCommWnd)
                MailCommWnd->Log(line);
        },
        Qt::QueuedConnection);
}

} // namespace

void MailRunLog(TMainFrm& frm)
{
    UserInterface& ui = UserInterface::instance();
    cLogParameters& log = Parameters.Log;
    // The attachment below is read from this name and named after it, so it is made first when
    // empty.
    if (log.lThisFileName.isEmpty())
        MakeThisFileName(log, true);
    frm.Info1Lbl->setText(QStringLiteral("Sending log to ..."));
    ui.processEvents();

    // Releases the previous mailing's window so that only one conversation window exists. Deleting
    // a null QPointer does nothing.
    delete MailCommWnd;
    MailCommWnd = new TMailCommWnd(&frm);
    MailCommWnd->setWindowFlag(Qt::Window);
    if (!MuteMode)
        MailCommWnd->show();

    MailMessage m;
    m.fromAddress = ResolveVariables(log.lSenderAddress);
    m.from = MailAddressText(ResolveVariables(log.lSenderName), m.fromAddress);
    m.toAddresses << ResolveVariables(log.lRecipient1Address);
    m.to << MailAddressText(ResolveVariables(log.lRecipient1Name), m.toAddresses.last());
    // The second recipient is optional. With an empty address, only one To entry and one SMTP
    // recipient are added.
    if (!log.lRecipient2Address.isEmpty()) {
        m.toAddresses << ResolveVariables(log.lRecipient2Address);
        m.to << MailAddressText(ResolveVariables(log.lRecipient2Name), m.toAddresses.last());
    }
    const QString toText = m.to.join(QStringLiteral(", "));
    SetFittedCaption(frm.Info2Lbl, toText);
    m.subject = log.lSubject;
    // "See attachment." and two empty lines come first; WriteSummary then writes the run's summary
    // into these lines.
    m.bodyLines = {QStringLiteral("See attachment."), QString(), QString()};
    WriteSummary(Parameters, &m.bodyLines);
    m.attachmentName = ExtractFileName(log.lThisFileName);

    // Nobody may see the conversation (mute mode, a window closed meanwhile): a mail not sent,
    // whatever the reason, is an error in the run's log.
    bool sent = false;
    QString failure;
    // A nonzero code means the log could not be read. The error is shown in a count-down box and
    // no connection is made.
    const quint32 rc = TextFile::readBytes(log.lThisFileName, m.attachment);
    if (rc != 0) {
        failure = GetErrorMessage(rc);
        ui.timedError(RunCaption(), {QStringLiteral("Error sending log to ..."), toText, failure});
    } else {
        SmtpSettings s;
        s.server = log.lServer;
        s.port = log.lPort;
        s.tls = log.lTls;
        s.auth = log.lAuth;
        s.userName = log.lUserName;
        s.password = log.lPassword;
        s.fromAddress = m.fromAddress;
        s.recipients = m.toAddresses;
        const QByteArray message = ComposeMail(m);
        // Shared ownership lets this thread call abort() on the session the worker uses. The
        // credentials and message are captured as copies, so the worker never reads Parameters.
        auto session = std::make_shared<SmtpSession>(commLine);
        const QString id = log.lId;
        const QString secret = log.lSecret;
        auto done = std::make_shared<std::atomic_bool>(false);
        std::unique_ptr<QThread> worker(QThread::create([session, s, id, secret, message, done] {
            *done = SendLogMail(*session, s, id, secret, message, commLine);
        }));
        QEventLoop loop;
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        // The timer uses the loop as its context, so it is dropped with the loop when the worker
        // ends first.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        // The worker still running after the loop returns means the 60-second timer ended the
        // loop.
        const bool late = worker->isRunning();
        if (late) {
            // The limit: the conversation is told to stop and ends at its next step.
            session->abort();
            worker->wait();
        }
        // The last lines of the worker are still queued.
        QCoreApplication::processEvents();
        // The flag is read only after the worker has ended, through the finished signal or the
        // wait, so its final value is seen.
        sent = *done;
        failure = late ? QStringLiteral("The conversation did not end within 60 seconds") : session->failure();
    }
    if (!sent)
        ReportAfterRunError(QStringLiteral("E-mail not sent: ") + failure);
    frm.Info2Lbl->clear();
    ui.processEvents();
}
