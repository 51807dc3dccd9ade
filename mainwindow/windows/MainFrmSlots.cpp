// The main window's quick slots (Top 12 panel, F1 to F12) and recent files (Recently used
// panel, Shift with 1 to 9): the panels, their refreshers and the rules for opening and running.
#include "mainwindow/windows/MainFrm.h"

#include "foundation/windows/WindowPlacement.h"

#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/TextFitting.h"
#include "platform/FileTime.h"

#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include <cmath>

namespace {

// Row n of either panel sits at y = RowTop + (n - 1) * RowStep: F1 at 8, F12 at 184, recent file 9
// at 136.
constexpr int RowTop = 8;
constexpr int RowStep = 16;

// The "tag" property carries the row's slot number, which the click handlers read back to know
// which slot was clicked.
QLabel* panelLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry, int tag)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setTextFormat(Qt::PlainText);
    l->setProperty("tag", tag);
    return l;
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

QFont boldOf(const QFont& f)
{
    QFont b = f;
    b.setBold(true);
    return b;
}

const QColor KeyBlue(80, 150, 255);

// The whole days between a file time's calendar day and today's, local wall-clock time.
qint64 daysSince(quint64 ft)
{
    // Whole days are the integer part of these day-count values, so flooring both compares
    // calendar days: 45000.7 today and 44998.2 then give 2.
    const double today = std::floor(FileTime::dateTimeToDelphi(QDateTime::currentDateTime()));
    const double then = std::floor(FileTime::toDelphi(ft));
    return static_cast<qint64>(today - then);
}

// The digit 1 to 9 of a key on the main keyboard, whatever Shift makes of it; 0 for others.
int mainDigitOf(const QKeyEvent* event)
{
    // Keypad digits are excluded, so only the main row's 1 to 9 select recent files.
    if (event->modifiers() & Qt::KeypadModifier)
        return 0;
    if (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9)
        return event->key() - Qt::Key_0;
    // With Shift the key is the layout's symbol ("$" for 4 on many layouts); the key's position
    // still tells the digit. X11 and Wayland give the evdev code plus 8: "1" is 10 ... "9" 18.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
        const quint32 code = event->nativeScanCode();
        // Shift with 4 gives scan code 13 and so digit 4, even though the key reports the layout's
        // symbol.
        if (code >= 10 && code <= 18)
            return static_cast<int>(code) - 9;
    }
    return 0;
}

} // namespace

void TMainFrm::buildTopTwelvePanel(QFrame* pnl)
{
    // Each row gets a blue key name, a white description and a right-aligned last-run label. All
    // three filter through this window, so a click on any of them reaches eventFilter. The label
    // arrays are indexed by slot number from 1.
    for (int n = 1; n <= 12; ++n) {
        const int y = RowTop + (n - 1) * RowStep;
        QLabel* a =
            panelLabel(pnl, QStringLiteral("Top%1aLbl").arg(n), QStringLiteral("F%1").arg(n), QRect(8, y, 28, 16), n);
        a->setFont(boldOf(a->font()));
        setTextColour(a, KeyBlue);
        QLabel* b = panelLabel(pnl, QStringLiteral("Top%1bLbl").arg(n), QString(), QRect(40, y, 256, 16), n);
        setTextColour(b, Qt::white);
        QLabel* c = panelLabel(pnl, QStringLiteral("Top%1cLbl").arg(n), QString(), QRect(292, y, 235, 16), n);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QLabel* l : {a, b, c}) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
        b->setAccessibleName(QStringLiteral("Quick slot F%1").arg(n));
        c->setAccessibleName(QStringLiteral("Last run of quick slot F%1").arg(n));
        TopaLbls[n] = a;
        TopbLbls[n] = b;
        TopcLbls[n] = c;
    }
    TopPop = new QMenu(this);
    TopPop->setObjectName(QStringLiteral("TopPop"));
    TopItm = TopPop->addAction(QStringLiteral("Configure Top 12"));
    TopItm->setObjectName(QStringLiteral("TopItm"));
    connect(TopItm, &QAction::triggered, this, [this] { OpenConfigDialog(ConfigDialog::TopTwelve); });
    // The panel's custom context menu pops the configure item up at the clicked point, mapped to
    // screen coordinates.
    pnl->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnl, &QWidget::customContextMenuRequested, this,
            [this, pnl](const QPoint& pos) { TopPop->popup(pnl->mapToGlobal(pos)); });
}

void TMainFrm::buildRecentsPanel(QFrame* pnl)
{
    for (int n = 1; n <= 9; ++n) {
        const int y = RowTop + (n - 1) * RowStep;
        QLabel* a = panelLabel(pnl, QStringLiteral("Recents%1aLbl").arg(n), QString::number(n), QRect(8, y, 28, 16), n);
        a->setFont(boldOf(a->font()));
        setTextColour(a, KeyBlue);
        QLabel* b = panelLabel(pnl, QStringLiteral("Recents%1bLbl").arg(n), QString(), QRect(36, y, 491, 16), n);
        setTextColour(b, Qt::white);
        for (QLabel* l : {a, b}) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
        b->setAccessibleName(QStringLiteral("Recent file %1").arg(n));
        RecentsaLbls[n] = a;
        RecentsbLbls[n] = b;
    }
}

void TMainFrm::UpdateTopTwelve()
{
    for (int n = 1; n <= 12; ++n) {
        const QString& file = Parameters.TopFile[n];
        // An empty slot has its texts cleared and its last-run colour reset, so nothing lingers
        // from the file the slot held before.
        if (file.isEmpty()) {
            SetFittedCaption(TopbLbls[n], QString());
            SetFittedCaption(TopcLbls[n], QString());
            setTextColour(TopcLbls[n], Qt::black);
            continue;
        }
        SetFittedCaption(TopbLbls[n], Parameters.TopDescription[n]);
        // Looked up under the path as stored, variables and all.
        const quint64 ft = GetLastRun(file);
        const qint64 days = daysSince(ft);
        // Colour by age: 0 to 2 days green, 3 to 20 yellow, 21 or more red. A file last run 20
        // days ago is yellow; at 21 days it turns red.
        const QColor colour = days < 3 ? QColor(0, 255, 0) : days <= 20 ? QColor(255, 255, 0) : QColor(255, 0, 0);
        setTextColour(TopcLbls[n], colour);
        // Fitted into its label like the Info panel's last run, not cut off at the panel's edge.
        SetFittedCaption(TopcLbls[n], PrintLastRun(ft, false));
    }
}

void TMainFrm::UpdateOldFiles()
{
    for (int n = 1; n <= 9; ++n) {
        // An empty entry leaves its label's text as it was.
        if (!Parameters.OldFile[n].isEmpty())
            SetFittedCaption(RecentsbLbls[n], Parameters.OldFile[n]);
    }
}

void TMainFrm::openAndRun(const QString& fileName, bool run)
{
    // A refused or cancelled save question leaves the current file open and nothing read.
    if (!HandleDirty())
        return;
    const bool ok = Parameters.Read(fileName);
    // Refreshed even when the read fails, so the window shows whatever state Read left. A run
    // follows only a successful read that asked for one.
    RefreshAfterChange();
    if (ok && run)
        Go(ctManually);
}

void TMainFrm::OpenTopFile(int n, bool run)
{
    // Out-of-range numbers, a configuration dialog, a run in progress and an empty slot each make
    // the request do nothing.
    if (n < 1 || n > 12 || IsConfiguring > 0 || IsUpdating || Parameters.TopFile[n].isEmpty())
        return;
    // Variables in the stored path are resolved only for opening; the last-run lookup uses the
    // path as stored.
    openAndRun(ResolveVariables(Parameters.TopFile[n]), run);
}

void TMainFrm::OpenOldFile(int n, bool run)
{
    if (n < 1 || n > 9 || IsConfiguring > 0 || IsUpdating || Parameters.OldFile[n].isEmpty())
        return;
    openAndRun(Parameters.OldFile[n], run);
}

void TMainFrm::TopLblClick(QObject* sender)
{
    // A plain click on a quick slot opens and runs it, while Shift only opens it; recent files
    // below work the other way round.
    OpenTopFile(sender->property("tag").toInt(), !UserInterface::instance().shiftHeld());
}

void TMainFrm::RecentLblClick(QObject* sender)
{
    OpenOldFile(sender->property("tag").toInt(), UserInterface::instance().shiftHeld());
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager frames the window after it was first fitted; once it shows the window,
    // its height is fitted again with the frame's real height.
    if (event->type() == QEvent::Expose && watched == static_cast<QObject*>(windowHandle()) &&
        WindowFrameMargins(this) != m_fitMargins) {
        fitToScreen();
        ensureOnScreen();
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The click counts only if the left button is released inside the label, so dragging off a
        // label cancels it.
        if (label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            const int n = label->property("tag").toInt();
            // Checking the label against the slot arrays keeps any other label that carries a tag
            // property from triggering a slot.
            if (n >= 1 && n <= 12 && (label == TopaLbls[n] || label == TopbLbls[n] || label == TopcLbls[n])) {
                TopLblClick(label);
                return true;
            }
            if (n >= 1 && n <= 9 && (label == RecentsaLbls[n] || label == RecentsbLbls[n])) {
                RecentLblClick(label);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TMainFrm::quickKey(QKeyEvent* event)
{
    // Only these four modifiers count, so keypad or other modifier flags do not change the choice
    // between opening and running.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // F1 to F12 with no modifier opens and runs the slot, and with any of the four only opens
        // it. The key is consumed even when the slot is empty.
        OpenTopFile(key - Qt::Key_F1 + 1, mods == Qt::NoModifier);
        return true;
    }
    const int digit = mainDigitOf(event);
    if (digit > 0) {
        // A digit with exactly Shift opens and runs the recent file; without modifiers it only
        // opens it, and with other modifiers it is consumed without effect.
        OpenOldFile(digit, mods == Qt::ShiftModifier);
        return true;
    }
    return false;
}
