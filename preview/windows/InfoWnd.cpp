#include "preview/windows/InfoWnd.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TInfoWnd::TInfoWnd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InfoWnd"));
    // A single border and no system-menu icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(RunCaption());
    const int dpi = logicalDpiX();
    const auto s = [dpi](int n) { return n * dpi / 96; };

    TextLbl = new QLabel(this);
    TextLbl->setObjectName(QStringLiteral("TextLbl"));
    QFont bold = TextLbl->font();
    bold.setBold(true);
    TextLbl->setFont(bold);
    TextLbl->setGeometry(s(16), s(16), s(463), s(16));
    ExtraLbl = new QLabel(this);
    ExtraLbl->setObjectName(QStringLiteral("ExtraLbl"));
    ExtraLbl->setGeometry(s(16), s(32), s(463), s(16));
    ProgressGge = new QProgressBar(this);
    ProgressGge->setObjectName(QStringLiteral("ProgressGge"));
    ProgressGge->setAccessibleName(QStringLiteral("Pages printed"));
    ProgressGge->setTextVisible(false);
    ProgressGge->setGeometry(s(16), s(52), s(463), s(16));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(s(201), s(82), s(92), s(27));
    connect(CancelBtn, &QPushButton::clicked, this, &TInfoWnd::CancelBtnClick);
    int height = 121;
    if (!Parameters.ShowExtra) {
        ExtraLbl->hide();
        ProgressGge->move(ProgressGge->x(), ProgressGge->y() - s(14));
        CancelBtn->move(CancelBtn->x(), CancelBtn->y() - s(16));
        height -= 16;
    }
    setFixedSize(s(495), s(height));
    // Until it has been moved the window stands centred over the print dialog.
    if (!(Parameters.InfoPos == cWindowPos()))
        PlaceWindow(this, Parameters.InfoPos, false);
    FixWindowSize(this);
}

TInfoWnd::~TInfoWnd()
{
    UnplaceWindow(this, Parameters.InfoPos, false);
}

void TInfoWnd::CancelBtnClick()
{
    CancelBtn->setEnabled(false);
    QCoreApplication::processEvents();
    fStop = true;
}

void TInfoWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (CancelBtn->isEnabled())
        CancelBtnClick();
}

void TInfoWnd::reject()
{
    if (CancelBtn->isEnabled())
        CancelBtnClick();
}
