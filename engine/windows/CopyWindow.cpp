/*
 * Shows the running copy or compare: the pair of files, elapsed and remaining time with the rate,
 * a colour bar for the share done, and an Interruption button that sets fInterruption. A
 * one-second timer feeds Clock() readings to Timing and copies its texts into the labels, while
 * ShowProgress moves the bar as bytes are written. Pair texts that arrive while the window is
 * hidden are kept and shown on the next show. After a pair is shown the window may widen so the
 * file name keeps its least room, and the bar is redrawn at the new width.
 */
#include "engine/windows/CopyWindow.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Cleared by the destructor only while it still points at the window being destroyed.
TCopyWnd* CopyWnd = nullptr;

// Replaceable source of milliseconds, read once for Timing's start and again on each timer tick.
std::function<qint64()> TCopyWnd::Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };

namespace {

constexpr int ClientWidth = 480;
// The file name's least room, in average characters: what the name has at the platform's font.
constexpr int NameRoom = 28;

// Marks the one frame that copyBarFactory wraps, so every other QFrame keeps Qt's default
// accessible interface.
const char* const BarProperty = "dorvanCopyBar";

// The share of the bar uncovered, in percent.
int barPercent(const QWidget* bar)
{
    // The image's width over the bar's inner width (frame lines excluded, at least 1). For
    // example, a frame 464 wide with the image 231 wide gives 231 * 100 / 462 = 50. Without an
    // Image child the result is 0.
    const auto* image = bar->findChild<QLabel*>(QStringLiteral("Image"));
    const int full = std::max(1, bar->width() - 2);
    return image ? std::clamp(image->width() * 100 / full, 0, 100) : 0;
}

// What assistive technology sees of the drawn colour bar: a progress bar from 0 to 100 percent.
class CopyBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit CopyBarAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QStringLiteral("%1 %").arg(barPercent(widget()));
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return barPercent(widget()); }
    // Read-only for assistive technology: the value always follows the drawn bar.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

QAccessibleInterface* copyBarFactory(const QString& className, QObject* object)
{
    // Returning nullptr leaves the object to Qt's other factories and its default interface.
    if (className != QLatin1String("QFrame") || !object || !object->property(BarProperty).toBool())
        return nullptr;
    return new CopyBarAccessible(static_cast<QWidget*>(object));
}

} // namespace

TCopyWnd::TCopyWnd(QWidget* owner) : QWidget(owner, Qt::Window), Timing(Clock())
{
    setObjectName(QStringLiteral("CopyWnd"));
    // The close event is refused in any case; the run decides when the window goes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(RunCaption());
    const bool tips = Parameters.Programm.pTooltips;

    CopyingLbl = MakeRunLabel(this, "CopyingLbl");
    ToLbl = MakeRunLabel(this, "ToLbl");
    CreatePairLabels(this);
    Elapsed1Lbl = MakeRunLabel(this, "Elapsed1Lbl");
    Elapsed2Lbl = MakeRunLabel(this, "Elapsed2Lbl");
    Left1Lbl = MakeRunLabel(this, "Left1Lbl");
    Left2Lbl = MakeRunLabel(this, "Left2Lbl");
    Rate1Lbl = MakeRunLabel(this, "Rate1Lbl");
    Rate2Lbl = MakeRunLabel(this, "Rate2Lbl");
    RedLbl = MakeRunLabel(this, "RedLbl");
    QFont bold = RedLbl->font();
    bold.setBold(true);
    RedLbl->setFont(bold);
    RedLbl->setStyleSheet(QStringLiteral("color: red"));
    Elapsed1Lbl->setText(QStringLiteral("Time elapsed:"));
    Left1Lbl->setText(QStringLiteral("Time remaining:"));
    NameValueLabel(Elapsed2Lbl, QStringLiteral("Time elapsed"));
    NameValueLabel(Left2Lbl, QStringLiteral("Time remaining"));
    NameValueLabel(Rate2Lbl, QStringLiteral("Write rate"));
    NameValueLabel(RedLbl, QStringLiteral("Notice"));

    InterruptBtn = new QPushButton(QStringLiteral("Interruption"), this);
    InterruptBtn->setObjectName(QStringLiteral("InterruptBtn"));
    InterruptBtn->setDefault(true);
    if (tips)
        InterruptBtn->setToolTip(QStringLiteral("Interrupt the copying of this file"));
    connect(InterruptBtn, &QPushButton::clicked, this, &TCopyWnd::InterruptBtnClick);

    // The bar: a dark lowered frame, the colour bar uncovered from the left inside it.
    h = DpiScaled(16, this);
    // Provisional only; drawBar takes the real width from the frame once it is laid out.
    w = ClientWidth - 18; // the client width less the frame and margins; drawn anew when shown
    GrayPnl = new QFrame(this);
    GrayPnl->setObjectName(QStringLiteral("GrayPnl"));
    GrayPnl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    GrayPnl->setLineWidth(1);
    // Two more than the bar so that the frame's line shows above and below the image placed at (1,
    // 1).
    GrayPnl->setFixedHeight(h + 2);
    GrayPnl->setAutoFillBackground(true);
    // A function-local static, so the factory is installed once per process by the first window
    // built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(copyBarFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    GrayPnl->setProperty(BarProperty, true);
    GrayPnl->setAccessibleName(QStringLiteral("Progress"));
    QPalette pal = GrayPnl->palette();
    pal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    GrayPnl->setPalette(pal);
    Image = new QLabel(GrayPnl);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAccessibleName(QStringLiteral("Progress"));
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Bitmap = QImage(w, h, QImage::Format_RGB888);

    auto* grid = new QGridLayout;
    grid->addWidget(CopyingLbl, 0, 0, 1, 4);
    grid->addWidget(FromDirLbl, 1, 0, 1, 4);
    grid->addWidget(FromFileLbl, 2, 0);
    grid->addWidget(FromSizeLbl, 2, 1);
    grid->addWidget(FromDateLbl, 2, 2);
    grid->addWidget(FromTimeLbl, 2, 3);
    grid->addWidget(ToLbl, 3, 0, 1, 4);
    grid->addWidget(ToDirLbl, 4, 0, 1, 4);
    grid->addWidget(ToFileLbl, 5, 0);
    grid->addWidget(ToSizeLbl, 5, 1);
    grid->addWidget(ToDateLbl, 5, 2);
    grid->addWidget(ToTimeLbl, 5, 3);
    grid->setColumnStretch(0, 1);
    auto* figures = new QGridLayout;
    figures->addWidget(Elapsed1Lbl, 0, 0);
    figures->addWidget(Elapsed2Lbl, 0, 1);
    figures->addWidget(Left1Lbl, 1, 0);
    figures->addWidget(Left2Lbl, 1, 1);
    figures->addWidget(Rate1Lbl, 2, 0);
    figures->addWidget(Rate2Lbl, 2, 1);
    figures->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RedLbl, 1);
    bottom->addWidget(InterruptBtn);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->addLayout(grid);
    main->addLayout(figures);
    main->addWidget(GrayPnl);
    main->addLayout(bottom);
    // Laid out when first shown: a copy window that stays hidden (a mute run) loads no fonts.
    setFixedWidth(ClientWidth);

    SetCopyProgress(this);
    // One tick a second, so the time and rate texts change at most once a second.
    CopyTmr.setInterval(1000);
    connect(&CopyTmr, &QTimer::timeout, this, &TCopyWnd::CopyTmrTimer);
    CopyTmr.start();
    FixWindowSize(this);
}

TCopyWnd::~TCopyWnd()
{
    SetCopyProgress(nullptr);
    Image->clear();
    if (CopyWnd == this)
        CopyWnd = nullptr;
}

// A left-to-right gradient into white. Verify runs from green; copy runs from orange (red 255,
// green 206 up to 255, blue 0 up to 255). At x = width / 2 a copy gives f = 0.5, blue 128 and
// green 206 + lround(24.5) = 231. A width of 0 gives the left colour.
QRgb TCopyWnd::BarColor(cWorkMode mode, int x, int width)
{
    const double f = width > 0 ? static_cast<double>(x) / width : 0.0;
    const int rising = static_cast<int>(std::lround(255 * f));
    if (mode == wmVerify)
        return qRgb(rising, 255, rising);
    return qRgb(255, static_cast<int>(std::lround(49 * f)) + 206, rising);
}

void TCopyWnd::showEvent(QShowEvent* event)
{
    PlaceWindow(this, Parameters.CopyPos, false);
    // The texts and colours are chosen on every show, since WorkMode can differ from one run to
    // the next.
    const bool verify = WorkMode == wmVerify;
    CopyingLbl->setText(verify ? QStringLiteral("Comparing") : QStringLiteral("Copying"));
    ToLbl->setText(QStringLiteral("to"));
    Rate1Lbl->setText(verify ? QStringLiteral("Read rate:") : QStringLiteral("Write rate:"));
    // chopped(1) drops the colon, so the value is read out as "Read rate" or "Write rate".
    NameValueLabel(Rate2Lbl, Rate1Lbl->text().chopped(1));
    drawBar();
    // The bar starts covered again at each show; ShowProgress uncovers it.
    Image->setGeometry(1, 1, 0, h);
    QWidget::showEvent(event);
    // Shown after the preview has closed: in front, with the focus on its Interruption button.
    BringToFront(this);
    if (m_pairPending) {
        // Laid out with the pair's figures first, so that the folders and the name are fitted
        // to the widths the labels keep.
        m_pairPending = false;
        ShowPair(m_pair);
        layout()->activate();
        makeNameRoom();
        ShowPair(m_pair);
    }
}

void TCopyWnd::drawBar()
{
    // The frame's inner width, between its two one-pixel lines.
    w = GrayPnl->width() - 2;
    Bitmap = QImage(w, h, QImage::Format_RGB888);
    for (int x = 0; x < w; ++x) {
        const QRgb color = BarColor(WorkMode, x, w);
        for (int y = 0; y < h; ++y)
            Bitmap.setPixel(x, y, color);
    }
    Image->setPixmap(QPixmap::fromImage(Bitmap));
}

bool TCopyWnd::makeNameRoom()
{
    // Laid out now with the pair's figures: the layout would be at the next event anyway.
    layout()->activate();
    // At an average character width of 7 pixels the least room is 196. A label 150 wide in a 480
    // window asks for 480 + 46 = 526, capped at what the screen allows.
    const int least = NameRoom * FromFileLbl->fontMetrics().averageCharWidth();
    if (FromFileLbl->width() >= least)
        return false;
    const int width = qMin(this->width() + least - FromFileLbl->width(), WindowRoom(this).width());
    // Returns false when the cap leaves no gain, so callers only show the pair again after a real
    // widening.
    if (width <= this->width())
        return false;
    const int shown = Image->width();
    const int before = w;
    setFixedWidth(width);
    layout()->activate();
    drawBar();
    // Keeps the share shown: 231 of 462 becomes 231 * 508 / 462 = 254 after widening to w = 508.
    Image->resize(before > 0 ? shown * w / before : 0, h);
    return true;
}

void TCopyWnd::hideEvent(QHideEvent* event)
{
    UnplaceWindow(this, Parameters.CopyPos, true);
    QWidget::hideEvent(event);
}

void TCopyWnd::ShowProgress(qint64 TotalWritten, qint64 LastWritten)
{
    Timing.addProgress(TotalWritten, LastWritten);
    // With no transfer size the bar stays as it is, which avoids a division by zero.
    if (Parameters.TransferSize != 0) {
        const double part = static_cast<double>(Parameters.DoneSize + Timing.FileWritten) /
                            static_cast<double>(Parameters.TransferSize);
        // For example, w = 462 with 300 of 1000 bytes done gives trunc(138.6) = 138, about 29
        // percent.
        const int width = qBound(0, static_cast<int>(std::trunc(w * part)), w);
        // Notifies assistive technology only when the whole percentage changes, not on every
        // write.
        const bool step = QAccessible::isActive() && width * 100 / w != Image->width() * 100 / w;
        Image->resize(width, h);
        if (step) {
            QAccessibleValueChangeEvent event(GrayPnl, barPercent(GrayPnl));
            QAccessible::updateAccessibility(&event);
        }
    }
}

void TCopyWnd::SetPair(const UserInterface::PairTexts& pair)
{
    // The latest pair while hidden replaces any earlier one; showEvent applies it once the window
    // is laid out.
    if (!isVisible()) {
        m_pair = pair;
        m_pairPending = true;
        return;
    }
    ShowPair(pair);
    // Figures wider than those before may leave the name too little room.
    if (makeNameRoom())
        ShowPair(pair);
}

void TCopyWnd::EnableInterruption()
{
    InterruptBtn->setEnabled(true);
    InterruptBtn->setFocus();
}

void TCopyWnd::CopyTmrTimer()
{
    // Timing is fed even while TimerBlocked, so elapsed time and rate keep counting; only the
    // labels wait.
    Timing.tick(Clock(), TimerBlocked, Parameters.TransferSize, Parameters.DoneSize);
    if (TimerBlocked)
        return;
    Elapsed2Lbl->setText(Timing.elapsedText);
    Rate2Lbl->setText(Timing.rateText);
    Left2Lbl->setText(Timing.leftText);
}

void TCopyWnd::InterruptBtnClick()
{
    // The button stays disabled until EnableInterruption; pending events are processed before the
    // flag is raised.
    InterruptBtn->setEnabled(false);
    UserInterface::instance().processEvents();
    fInterruption = true;
}

void TCopyWnd::keyPressEvent(QKeyEvent* event)
{
    // Esc does the same as the button and is not passed on to the base class.
    if (event->key() == Qt::Key_Escape) {
        InterruptBtnClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCopyWnd::closeEvent(QCloseEvent* event)
{
    // The close box only asks for an interruption; the run releases the window.
    event->ignore();
    InterruptBtnClick();
}

void TCopyWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Reacts only when a state change leaves the window minimised.
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized))
        return;
    // Minimising the copy window minimises the whole program.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Other windows are minimised only if they are visible and not minimised already; this
        // window is skipped.
        if (top != this && top->isVisible() && !(top->windowState() & Qt::WindowMinimized))
            top->showMinimized();
    }
}
