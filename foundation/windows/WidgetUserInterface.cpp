/*
 * Implements the user-interface seam on Qt widgets. The constructor starts the pump timer,
 * registers the object as the seam's instance and adds one catalogue entry per problem-table row.
 * The destructor unregisters it only while it is still the registered instance. Message boxes go
 * through MyMessageDlg, translating between the seam's one-bit-per-button values and the box's
 * button kinds. Most other calls forward to a handler in m_handlers that the windows fill in; with
 * an empty handler the call does nothing or gives a fixed answer (true, false or empty text) or
 * the base class's default.
 */
#include "foundation/windows/WidgetUserInterface.h"

#include "foundation/ProblemTable.h"
#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/MessageForm.h"
#include "foundation/windows/WindowCatalogue.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace {

// Pending events run at most this often: a run calls the pump after every file.
constexpr qint64 PumpIntervalMs = 30;

// Each message kind maps to one box type; a value outside the enumeration falls through the switch
// and gives mtCustom.
TMsgDlgType dlgType(UserInterface::MessageKind kind)
{
    switch (kind) {
    case UserInterface::MessageKind::Warning:
        return mtWarning;
    case UserInterface::MessageKind::Error:
        return mtError;
    case UserInterface::MessageKind::Information:
        return mtInformation;
    case UserInterface::MessageKind::Confirmation:
        return mtConfirmation;
    case UserInterface::MessageKind::Custom:
        return mtCustom;
    }
    return mtCustom;
}

// Maps a modal result back to a seam button. The first kind from mbYes to mbClose (help skipped)
// whose modal result matches gives the bit 1 << kind; a result no kind yields gives NoButton.
UserInterface::Button buttonOf(int modalResult)
{
    for (int b = mbYes; b <= mbClose; ++b) {
        if (b != mbHelp && GetModalResult(TMsgDlgBtn(b)) == modalResult)
            return UserInterface::Button(1u << b);
    }
    return UserInterface::NoButton;
}

// The reverse mapping for the default button. A value holding exactly the bit of one kind gives
// that kind, e.g. 1u << mbNo gives mbNo; no bits or several bits match no single kind and give
// NoDefaultButton.
int defaultKind(UserInterface::Button button)
{
    for (int b = mbYes; b <= mbClose; ++b) {
        if (button == UserInterface::Button(1u << b))
            return b;
    }
    return NoDefaultButton;
}

// Every keyed problem box, as a run or a dialog shows it through the seam, with values as long as
// real ones get (folders several levels deep, a file name of some length).
void listProblemBoxes()
{
    const cValues values = {QStringLiteral("S:\\Documents\\Projects\\Annual accounts 2026\\Drafts\\"),
                            QStringLiteral("D:\\Backup\\Documents\\Projects\\Annual accounts 2026\\"),
                            QStringLiteral("Balance sheet with notes for the auditors.xlsx"),
                            QStringLiteral("12,345,678"),
                            QStringLiteral("\\\\fileserver.example.org\\Departments"),
                            QStringLiteral("Backup of the accounts department"),
                            QStringLiteral("*.tmp;*.bak"),
                            QStringLiteral("E:")};
    // Each table row becomes an entry named "Problem " plus its key. add replaces an entry of the
    // same name, so listing again does not duplicate entries.
    for (const ProblemTable::Row* row = ProblemTable::begin(); row != ProblemTable::end(); ++row) {
        const QString key = QString::fromUtf16(row->key);
        // Key and values are captured by copy, so the entry outlives this call. The box opens
        // through whichever instance is registered when the entry runs, and the owner widget is
        // ignored.
        WindowCatalogue::add(QStringLiteral("Problem ") + key, [key, values](QWidget*) {
            UserInterface::instance().messageBox(ProblemBox(key, values, 5));
        });
    }
}

} // namespace

WidgetUserInterface::WidgetUserInterface()
{
    // Started here, so a processEvents call within PumpIntervalMs of construction does nothing.
    m_sincePump.start();
    UserInterface::setInstance(this);
    listProblemBoxes();
}

WidgetUserInterface::~WidgetUserInterface()
{
    // Clears the registration only if no other interface has registered since, so destroying an
    // older one leaves a newer one in place.
    if (&UserInterface::instance() == this)
        UserInterface::setInstance(nullptr);
}

UserInterface::Button WidgetUserInterface::messageBox(const MessageRequest& request)
{
    // The seam's button bits are the box's button kinds.
    const int result =
        MyMessageDlg(request.caption, request.text, dlgType(request.kind), static_cast<TMsgDlgButtons>(request.buttons),
                     request.helpTopic, ShowHelp, defaultKind(request.defaultButton));
    return buttonOf(result);
}

void WidgetUserInterface::timedError(const QString& caption, const QStringList& lines)
{
    // A set handler shows the count-down box itself, and the built-in one is skipped.
    if (m_handlers.timedError) {
        m_handlers.timedError(caption, lines);
        return;
    }
    // The lines become one text joined by carriage returns. The unique_ptr owns the form, so it is
    // deleted when exec returns.
    std::unique_ptr<TMessageForm> form(MyCreateMessageDialog(caption, lines.join(u'\r'), mtError, MsgDlgButton(mbOK)));
    // The timer uses the form as its context, so it cannot fire after the form is gone. After
    // TimedErrorMs it ends the dialog with result 1 unless the user closed it first.
    QTimer::singleShot(TimedErrorMs, form.get(), [f = form.get()] { f->done(1); });
    form->exec();
}

void WidgetUserInterface::processEvents()
{
    // Pumps at most once per PumpIntervalMs. A call 10 ms after the last pump returns at once; one
    // 30 ms or more after it processes pending events and restarts the timer.
    if (m_sincePump.elapsed() < PumpIntervalMs)
        return;
    QCoreApplication::processEvents();
    m_sincePump.restart();
}

QSize WidgetUserInterface::primaryScreenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the base class's answer is used.
    return screen ? screen->size() : UserInterface::primaryScreenSize();
}

void WidgetUserInterface::setCancelHintVisible(bool visible)
{
    if (m_handlers.cancelHint)
        m_handlers.cancelHint(visible);
}

void WidgetUserInterface::setTrayCancelEnabled(bool enabled)
{
    if (m_handlers.trayCancel)
        m_handlers.trayCancel(enabled);
}

void WidgetUserInterface::setCopyTimerBlocked(bool blocked)
{
    if (m_handlers.copyTimerBlocked)
        m_handlers.copyTimerBlocked(blocked);
}

void WidgetUserInterface::beep()
{
    QApplication::beep();
}

bool WidgetUserInterface::showRunEvent(RunEvent which, bool centered, const QString& fileName, QString& error)
{
    // Without a handler the event counts as shown, and error is left untouched.
    return m_handlers.showRunEvent ? m_handlers.showRunEvent(which, centered, fileName, error) : true;
}

void WidgetUserInterface::closeRunEvent(RunEvent which)
{
    if (m_handlers.closeRunEvent)
        m_handlers.closeRunEvent(which);
}

void WidgetUserInterface::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

bool WidgetUserInterface::checkDialog(CheckRequest& request)
{
    return m_handlers.checkDialog ? m_handlers.checkDialog(request) : UserInterface::checkDialog(request);
}

qint32 WidgetUserInterface::interruption(const PairTexts& pair, cWorkMode mode, const QString& hint)
{
    return m_handlers.interruption ? m_handlers.interruption(pair, mode, hint)
                                   : UserInterface::interruption(pair, mode, hint);
}

bool WidgetUserInterface::loginPrompt(const QString& remote, QString& userName, QString& password)
{
    return m_handlers.loginPrompt ? m_handlers.loginPrompt(remote, userName, password)
                                  : UserInterface::loginPrompt(remote, userName, password);
}

void WidgetUserInterface::openCopyWindow(cWorkMode mode, bool visible)
{
    if (m_handlers.openCopyWindow)
        m_handlers.openCopyWindow(mode, visible);
}

void WidgetUserInterface::setCopyWindowPair(const PairTexts& pair)
{
    if (m_handlers.setCopyWindowPair)
        m_handlers.setCopyWindowPair(pair);
}

void WidgetUserInterface::enableCopyInterruption()
{
    if (m_handlers.enableCopyInterruption)
        m_handlers.enableCopyInterruption();
}

void WidgetUserInterface::setCopyWindowNote(const QString& text)
{
    if (m_handlers.setCopyWindowNote)
        m_handlers.setCopyWindowNote(text);
}

QString WidgetUserInterface::copyWindowRate() const
{
    return m_handlers.copyWindowRate ? m_handlers.copyWindowRate() : QString();
}

void WidgetUserInterface::closeCopyWindow()
{
    if (m_handlers.closeCopyWindow)
        m_handlers.closeCopyWindow();
}

void WidgetUserInterface::setDetailLabel(const QString& text)
{
    if (m_handlers.detailLabel)
        m_handlers.detailLabel(text);
}

bool WidgetUserInterface::handleDirty()
{
    // True lets the caller go on.
    return m_handlers.handleDirty ? m_handlers.handleDirty() : true;
}

bool WidgetUserInterface::showPreview()
{
    return m_handlers.showPreview ? m_handlers.showPreview() : true;
}

void WidgetUserInterface::setStepLabel(const QString& text)
{
    if (m_handlers.stepLabel)
        m_handlers.stepLabel(text);
}

QString WidgetUserInterface::stepLabel() const
{
    return m_handlers.stepLabelText ? m_handlers.stepLabelText() : QString();
}

// The keyboard's state now, not as the last event saw it: the keys are read at the moment of
// the action, which may come from a timer.
bool WidgetUserInterface::shiftHeld() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool WidgetUserInterface::ctrlHeld() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool WidgetUserInterface::cancelHintVisible() const
{
    // Without a handler the hint counts as hidden.
    return m_handlers.cancelHintVisible ? m_handlers.cancelHintVisible() : false;
}
