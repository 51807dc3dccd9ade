#include "mainwindow/windows/TimedDlg.h"

#include "foundation/windows/TextFitting.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/MainFrm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <memory>

QPointer<TTimedDlg> TimedDlg;

TTimedDlg::TTimedDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TimedDlg"));
    setWindowTitle(QStringLiteral("Dorvan 7"));
    setFixedSize(ClientWidth, ClientHeight);

    // Plain text: ampersands in file names and messages are shown as they are.
    auto label = [this](const char* name, int left, int top, int width, int height) {
        auto* lbl = new QLabel(this);
        lbl->setObjectName(QString::fromLatin1(name));
        lbl->setTextFormat(Qt::PlainText);
        lbl->setGeometry(left, top, width, height);
        return lbl;
    };
    Line1Lbl = label("Line1Lbl", 16, 20, 252, 16);
    Line2Lbl = label("Line2Lbl", 276, 20, 476, 16);
    QFont bold = Line2Lbl->font();
    bold.setBold(true);
    Line2Lbl->setFont(bold);
    Line3Lbl = label("Line3Lbl", 16, 44, 736, 32);
    Line3Lbl->setWordWrap(true);
    Line3Lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CountLbl = label("CountLbl", 299, 90, 32, 16);
    CountLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NameValueLabel(Line2Lbl, QStringLiteral("Object"));
    NameValueLabel(Line3Lbl, QStringLiteral("Error message"));
    NameValueLabel(CountLbl, QStringLiteral("Seconds until the box closes"));

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(339, 84, 89, 27);
    CancelBtn->setDefault(true);
    CancelBtn->setFocus();
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    Count = 30;
    CountLbl->setText(QString::number(Count));
    mfe = MainFrm && MainFrm->isEnabled();
    if (MainFrm)
        MainFrm->setEnabled(false);

    Timer.setObjectName(QStringLiteral("Timer"));
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TTimedDlg::TimerTimer);
    Timer.start();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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
