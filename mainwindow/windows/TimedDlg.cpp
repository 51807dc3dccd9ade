#include "mainwindow/windows/TimedDlg.h"

#include "foundation/windows/TextFitting.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/MainFrm.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>

QPointer<TTimedDlg> TimedDlg;

TTimedDlg::TTimedDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TimedDlg"));
    setWindowTitle(QStringLiteral("Dorvan 7"));

    // Plain text: ampersands in file names and messages are shown as they are.
    auto label = [this](const char* name) {
        auto* lbl = new QLabel(this);
        lbl->setObjectName(QString::fromLatin1(name));
        lbl->setTextFormat(Qt::PlainText);
        return lbl;
    };
    Line1Lbl = label("Line1Lbl");
    Line2Lbl = label("Line2Lbl");
    QFont bold = Line2Lbl->font();
    bold.setBold(true);
    Line2Lbl->setFont(bold);
    // The object is shortened to the room the line leaves it: it never widens the box.
    Line2Lbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Line3Lbl = label("Line3Lbl");
    Line3Lbl->setWordWrap(true);
    Line3Lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CountLbl = label("CountLbl");
    CountLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NameValueLabel(Line2Lbl, QStringLiteral("Object"));
    NameValueLabel(Line3Lbl, QStringLiteral("Error message"));
    NameValueLabel(CountLbl, QStringLiteral("Seconds until the box closes"));

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setMinimumWidth(89);
    CancelBtn->setDefault(true);
    CancelBtn->setFocus();
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // What failed and the object on the first line, the message below it, wrapped to as many
    // lines as it needs, and the button in the middle under it with the seconds left beside it.
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(Line1Lbl);
    first->addWidget(Line2Lbl, 1);
    auto* bottom = new QGridLayout;
    bottom->setHorizontalSpacing(8);
    bottom->addWidget(CountLbl, 0, 0, Qt::AlignRight);
    bottom->addWidget(CancelBtn, 0, 1);
    bottom->setColumnStretch(0, 1);
    bottom->setColumnStretch(2, 1);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 20, 16, 13);
    form->setSpacing(8);
    form->addLayout(first);
    form->addWidget(Line3Lbl);
    form->addSpacing(4);
    form->addLayout(bottom);

    Count = 30;
    CountLbl->setText(QString::number(Count));
    mfe = MainFrm && MainFrm->isEnabled();
    if (MainFrm)
        MainFrm->setEnabled(false);

    Timer.setObjectName(QStringLiteral("Timer"));
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TTimedDlg::TimerTimer);
    Timer.start();

    // As wide as the room on the screen allows up to its own width, so that the object is
    // shortened to the width it is shown at; as high as the message needs there.
    setFixedSize(LaidOutSize(this, ClientWidth).expandedTo(QSize(0, ClientHeight)));
    CentreWindowOnScreen(this);
    FixWindowSize(this);
}

TTimedDlg::~TTimedDlg()
{
    Timer.stop();
    if (MainFrm)
        MainFrm->setEnabled(mfe);
}

void TTimedDlg::TimerTimer()
{
    if (Count <= 0)
        return;
    --Count;
    CountLbl->setText(QString::number(Count));
    if (Count == 0) {
        Timer.stop();
        reject();
    }
}

void ShowTimedError(const QString& caption, const QStringList& lines)
{
    // No parent: the main window is disabled while the box is open, and a disabled parent
    // would disable the box with it.
    auto dlg = std::make_unique<TTimedDlg>();
    TimedDlg = dlg.get();
    dlg->Line1Lbl->setText(lines.value(0));
    SetFittedCaption(dlg->Line2Lbl, lines.value(1));
    dlg->Line3Lbl->setText(lines.mid(2).join(u' '));
    if (!caption.isEmpty())
        dlg->setWindowTitle(caption);
    dlg->exec();
    dlg.reset();
    QCoreApplication::processEvents();
}

void TTimedDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        CentreWindowOnScreen(this);
}
