/*
 * Implements the mail conversation window. It holds a read-only, unwrapped text of the
 * conversation, a Write button that saves it, and a label counting down 300 seconds, after which
 * the window closes. Lines come in through Log, which MailRunLog reaches from its worker by queued
 * calls. Writing pauses the count-down and resumes it if time is left. The window's position is
 * restored on show and stored on hide in Parameters.MailCommPos.
 */
#include "mainwindow/windows/MailCommWnd.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"
#include "platform/TextFile.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// The QPointer becomes null when the window is destroyed, so queued lines and the next mailing see
// that it is gone.
QPointer<TMailCommWnd> MailCommWnd;

namespace {

// Formats minutes and seconds. For example, 300 without two digits gives "5:00", and 59 with two
// digits gives "00:59".
QString countText(qint32 seconds, bool twoDigits)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, twoDigits ? 2 : 1, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TMailCommWnd::TMailCommWnd(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MailCommWnd"));
    MyHelpContext = QStringLiteral("Log");
    setMinimumSize(DpiScaled(320, this), DpiScaled(400, this));
    // The running profile's name, also while a batch runs it.
    const QString caption = QStringLiteral("Mail Log - ") + RunCaption();
    setWindowTitle(caption);
    // The default chooser is a save dialog offering text files. It can be replaced through
    // ChooseFile.
    ChooseFile = [this, caption](const QString& directory, const QString& fileName) {
        return ChooseFileName(this, caption, directory,
                              {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All files (*)")}, fileName,
                              QFileDialog::AcceptSave, QFileDialog::AnyFile);
    };
    Mmo = new QPlainTextEdit(this);
    Mmo->setObjectName(QStringLiteral("Mmo"));
    Mmo->setReadOnly(true);
    Mmo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Mmo->setAccessibleName(QStringLiteral("Mail conversation"));
    BottomPnl = new QFrame(this);
    WriteBtn = new QPushButton(QStringLiteral("Write ..."), BottomPnl);
    WriteBtn->setObjectName(QStringLiteral("WriteBtn"));
    CountLbl = new QLabel(BottomPnl);
    CountLbl->setObjectName(QStringLiteral("CountLbl"));
    NameValueLabel(CountLbl, QStringLiteral("Time until the window closes"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), BottomPnl);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    auto* bottom = new QHBoxLayout(BottomPnl);
    bottom->addWidget(WriteBtn);
    bottom->addStretch(1);
    bottom->addWidget(CountLbl);
    bottom->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Mmo, 1);
    layout->addWidget(BottomPnl);
    connect(WriteBtn, &QPushButton::clicked, this, &TMailCommWnd::WriteBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // 300 one-second ticks make the five minutes. The first text is shown without a leading zero.
    Count = 300;
    CountLbl->setText(countText(Count, false));
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TMailCommWnd::TimerTimer);
    Timer.start();
}

TMailCommWnd::~TMailCommWnd() = default;

void TMailCommWnd::Log(const QString& line)
{
    Mmo->appendPlainText(line);
    // Scrolling to the maximum keeps the newest line in view.
    Mmo->verticalScrollBar()->setValue(Mmo->verticalScrollBar()->maximum());
}

void TMailCommWnd::TimerTimer()
{
    Count = Count - 1;
    // The max keeps the label from showing a negative count.
    CountLbl->setText(countText(std::max(0, Count), true));
    if (Count <= 0) {
        Timer.stop();
        close();
    }
}

void TMailCommWnd::WriteBtnClick()
{
    // The count-down is stopped while the file dialog is open, so the window cannot close under
    // it.
    Timer.stop();
    const QString log = ResolveVariables(Parameters.Log.lThisFileName);
    QString directory = ProgramInfo::folderHostPath();
    // The dialog starts in the program's folder unless the log's path is valid and its folder maps
    // to a host path, for which toHost returns 0.
    if (VerifyPathWithFileName(log)) {
        QString host;
        if (DriveTable::instance().toHost(ExtractFilePath(log), host) == 0)
            directory = host;
    }
    const QString chosen = ChooseFile(directory, QStringLiteral("Mail log.txt"));
    if (!chosen.isEmpty()) {
        // The chosen host path is written through its Windows form when the drive table maps it,
        // otherwise as chosen.
        const QString win = DriveTable::instance().toWindows(chosen);
        const QString target = win.isEmpty() ? chosen : win;
        // UTF-8 with a byte-order mark: no character of the conversation is lost.
        QString text = Mmo->toPlainText();
        // Line ends become CRLF, and a final CRLF ends the last line.
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        const quint32 rc =
            TextFile::writeAtomically(target, TextFile::encode(text + QStringLiteral("\r\n"), TextEncoding::Utf8Bom));
        if (rc != 0)
            UserInterface::instance().timedError(windowTitle(),
                                                 {QStringLiteral("Error writing"), target, GetErrorMessage(rc)});
    }
    // The count-down resumes only if time is left.
    if (Count > 0)
        Timer.start();
}

void TMailCommWnd::showEvent(QShowEvent* event)
{
    PlaceWindow(this, Parameters.MailCommPos, true);
    QWidget::showEvent(event);
}

void TMailCommWnd::hideEvent(QHideEvent* event)
{
    UnplaceWindow(this, Parameters.MailCommPos, true);
    QWidget::hideEvent(event);
}

void TMailCommWnd::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window; F1 without modifiers opens the "Log" help. Other keys go to
    // QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(MyHelpContext);
        return;
    }
    QWidget::keyPressEvent(event);
}
