#include "mainwindow/windows/RunEventWnd.h"

#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/RichTextReader.h"
#include "platform/TextFile.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

QPointer<TRunEventWnd> RunStartedWnd;
QPointer<TRunEventWnd> RunFinishedWnd;

TRunEventWnd::TRunEventWnd(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("RunEventWnd"));
    MyHelpContext = QStringLiteral("Events");
    setWindowTitle(RunCaption());
    resize(DefaultClientWidth, DefaultClientHeight);
    // The memo takes no focus, so the window itself receives F1 and Esc.
    setFocusPolicy(Qt::StrongFocus);

    MessageMmo = new QTextEdit(this);
    MessageMmo->setObjectName(QStringLiteral("MessageMmo"));
    MessageMmo->setAccessibleName(QStringLiteral("Message"));
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setPointSize(8);
    MessageMmo->setFont(f);
    MessageMmo->document()->setDefaultFont(f);
    MessageMmo->setFrameShape(QFrame::NoFrame);
    MessageMmo->setReadOnly(true);
    // No focus and no selection, but the text keeps its colours and can still be scrolled.
    MessageMmo->setFocusPolicy(Qt::NoFocus);
    MessageMmo->setTextInteractionFlags(Qt::NoTextInteraction);
    MessageMmo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = MessageMmo->palette();
    // Background and text together: a dark desktop theme would otherwise put its light text on
    // the white box. Disabled, since the box is disabled to take no focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    MessageMmo->setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MessageMmo);
}

TRunEventWnd::~TRunEventWnd()
{
    if (RunStartedWnd == this)
        RunStartedWnd = nullptr;
    if (RunFinishedWnd == this)
        RunFinishedWnd = nullptr;
}

cWindowPos* TRunEventWnd::storedPos() const
{
    if (RunStartedWnd == this)
        return &Parameters.RunStartedPos;
    if (RunFinishedWnd == this)
        return &Parameters.RunFinishedPos;
    return nullptr;
}

void TRunEventWnd::CloseBtnClick()
{
    close();
}

void TRunEventWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TRunEventWnd::hideEvent(QHideEvent* event)
{
    // A minimised window is not hidden in this sense.
    if (!event->spontaneous())
        FormHide();
    QWidget::hideEvent(event);
}

void TRunEventWnd::FormShow()
{
    if (const cWindowPos* pos = storedPos()) {
        if (!Centered) {
            PlaceWindow(this, *pos, true);
        } else {
            int w = pos->Right - pos->Left;
            int h = pos->Bottom - pos->Top;
            if (w <= 0 || h <= 0) {
                w = DefaultClientWidth;
                h = DefaultClientHeight;
            }
            // No larger than the screen's work area: a size stored at a smaller scale or on a
            // larger screen would reach off this one.
            const QSize room = WindowRoom(this);
            w = qMin(w, room.width());
            h = qMin(h, room.height());
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QSize area = screen ? screen->geometry().size() : QSize(w, h);
            setGeometry((area.width() - w) / 2, (area.height() - h) / 2, w, h);
            MoveOntoScreen(this);
        }
    }
    loadMessageFile();
}

void TRunEventWnd::FormHide()
{
    if (Centered)
        return;
    if (cWindowPos* pos = storedPos())
        UnplaceWindow(this, *pos, true);
}

void TRunEventWnd::loadMessageFile()
{
    // A missing or unreadable file leaves the window empty, without a word.
    MessageMmo->clear();
    QByteArray bytes;
    if (FileName.isEmpty() || TextFile::readBytes(FileName, bytes) != 0)
        return;
    if (IsRichText(bytes))
        ReadRichText(bytes, MessageMmo->document());
    else
        MessageMmo->setPlainText(TextFile::decode(bytes));
}

void TRunEventWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_F1) {
            ShowHelp(MyHelpContext);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            CloseBtnClick();
            return;
        }
    }
    // The message takes no focus: the window scrolls it, so that a long one can be read by keys.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ControlModifier) {
        QScrollBar* bar = MessageMmo->verticalScrollBar();
        switch (event->key()) {
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            return;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return;
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            return;
        case Qt::Key_End:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

QPointer<TRunEventWnd>& RunEventWnd(UserInterface::RunEvent which)
{
    return which == UserInterface::RunEvent::Started ? RunStartedWnd : RunFinishedWnd;
}

void ReleaseRunEventWnd(UserInterface::RunEvent which)
{
    QPointer<TRunEventWnd>& wnd = RunEventWnd(which);
    if (!wnd)
        return;
    // Hidden first, so that a window the user has moved keeps its place for the next time.
    wnd->hide();
    delete wnd.data();
    wnd = nullptr;
}

void ShowRunEventWnd(UserInterface::RunEvent which, bool centered, const QString& fileName)
{
    ReleaseRunEventWnd(which);
    // No Qt parent: the main window is disabled during a run, and a disabled parent would
    // disable the window with it. It goes when the main window goes.
    auto* wnd = new TRunEventWnd();
    RunEventWnd(which) = wnd;
    if (MainFrm)
        QObject::connect(MainFrm.data(), &QObject::destroyed, wnd, [wnd] { delete wnd; });
    wnd->Centered = centered;
    wnd->FileName = fileName;
    wnd->show();
}

void FocusRunEventWnd(UserInterface::RunEvent which)
{
    TRunEventWnd* wnd = RunEventWnd(which);
    if (wnd && wnd->isVisible()) {
        wnd->raise();
        wnd->activateWindow();
        wnd->setFocus();
    }
}
