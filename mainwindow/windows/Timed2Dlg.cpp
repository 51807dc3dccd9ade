/*
 * Runs a self-closing message box. The constructor stacks two text lines above a row holding the
 * remaining time and Cancel, then starts a one-second timer. Each tick of `TimerTimer` lowers
 * `Count` and rejects the dialog once it reaches zero. `FormatCount` renders the time as minutes
 * and seconds, and `showEvent` recentres the box after its creator has filled the lines.
 */
#include "mainwindow/windows/Timed2Dlg.h"
#include "foundation/windows/WindowPlacement.h"

#include "foundation/windows/ValueLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TTimed2Dlg::TTimed2Dlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Timed2Dlg"));
    setWindowTitle(QStringLiteral("Dorvan 7"));
    Line1Lbl = new QLabel(this);
    Line1Lbl->setObjectName(QStringLiteral("Line1Lbl"));
    Line1Lbl->setTextFormat(Qt::PlainText);
    QFont bold = Line1Lbl->font();
    bold.setBold(true);
    Line1Lbl->setFont(bold);
    Line2Lbl = new QLabel(this);
    Line2Lbl->setObjectName(QStringLiteral("Line2Lbl"));
    Line2Lbl->setTextFormat(Qt::PlainText);
    Line2Lbl->setWordWrap(true);
    CountLbl = new QLabel(this);
    CountLbl->setObjectName(QStringLiteral("CountLbl"));
    CountLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NameValueLabel(CountLbl, QStringLiteral("Time until the box closes"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto* col = new QVBoxLayout(this);
    col->addWidget(Line1Lbl);
    col->addWidget(Line2Lbl);
    auto* row = new QHBoxLayout;
    row->addWidget(CountLbl, 1);
    row->addWidget(CancelBtn);
    col->addLayout(row);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    CancelBtn->setDefault(true);
    CancelBtn->setFocus();

    // At the default `Count` of 600 the box starts at "10:00".
    CountLbl->setText(FormatCount(Count));
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TTimed2Dlg::TimerTimer);
    Timer.start();
    // Lines of 720 pixels where the screen has the room, else as wide as it allows; the box takes
    // the height its message needs when it is shown.
    const QMargins margins = col->contentsMargins();
    // `LaidOutSize` receives the wanted line width plus the layout's side margins, so the text
    // itself gets 720 pixels.
    resize(LaidOutSize(this, 720 + margins.left() + margins.right()));
    CentreWindowOnScreen(this);
    FixWindowSize(this);
}

void TTimed2Dlg::TimerTimer()
{
    --Count;
    CountLbl->setText(FormatCount(Count));
    // The test is `<= 0`, so a `Count` already set to 0 or below still closes the box on the next
    // tick. From 1 the label reads "00:00" just before the box closes.
    if (Count <= 0) {
        Timer.stop();
        reject();
    }
}

// Minutes and seconds are each padded to two digits, so 75 gives "01:15" and 600 gives "10:00".
QString TTimed2Dlg::FormatCount(qint32 seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TTimed2Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore. Only the
    // program's own `show`/`exec` recentres the box, so a box the user has moved stays where it
    // is.
    if (!event->spontaneous())
        CentreWindowOnScreen(this);
}
