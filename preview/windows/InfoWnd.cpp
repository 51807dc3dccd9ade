/*
 * Builds the small progress window of a print: a bold text line, an optional extra line, a
 * progress bar without text and a centred Cancel button, given a fixed size once and placed where
 * it last stood. The Cancel button, the window's close command and Escape all go through
 * CancelBtnClick, which disables the button and sets fStop. None of the three closes the window,
 * so it stays open until its owner ends it. The destructor hands the position back to
 * Parameters.InfoPos.
 */
#include "preview/windows/InfoWnd.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/windows/WindowPlacement.h"

#include <QBoxLayout>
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
    TextLbl = new QLabel(this);
    TextLbl->setObjectName(QStringLiteral("TextLbl"));
    QFont bold = TextLbl->font();
    bold.setBold(true);
    TextLbl->setFont(bold);
    // What is printed, with the printer's name: it wraps rather than being cut.
    TextLbl->setWordWrap(true);
    TextLbl->setMinimumHeight(TextLbl->fontMetrics().height());
    ExtraLbl = new QLabel(this);
    ExtraLbl->setObjectName(QStringLiteral("ExtraLbl"));
    ExtraLbl->setWordWrap(true);
    ExtraLbl->setMinimumHeight(ExtraLbl->fontMetrics().height());
    ProgressGge = new QProgressBar(this);
    ProgressGge->setObjectName(QStringLiteral("ProgressGge"));
    ProgressGge->setAccessibleName(QStringLiteral("Pages printed"));
    ProgressGge->setTextVisible(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Cancel is at least 92 pixels wide, and wider when its caption needs more.
    CancelBtn->setMinimumWidth(qMax(92, CancelBtn->sizeHint().width()));
    connect(CancelBtn, &QPushButton::clicked, this, &TInfoWnd::CancelBtnClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 16, 16, 12);
    form->setSpacing(0);
    form->addWidget(TextLbl);
    form->addWidget(ExtraLbl);
    form->addSpacing(4);
    form->addWidget(ProgressGge);
    form->addSpacing(14);
    form->addLayout(buttons);
    // Without the extra line the window is lower by it.
    if (!Parameters.ShowExtra)
        ExtraLbl->hide();
    // The size is fixed only after ExtraLbl may have been hidden, so it counts just the lines that
    // are shown.
    setFixedSize(LaidOutSize(this, 495));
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
    // Disabling the button first makes a second click, a close or Escape do nothing, since
    // closeEvent and reject call this only while the button is enabled; processEvents lets the
    // disabled button repaint before fStop is set.
    CancelBtn->setEnabled(false);
    QCoreApplication::processEvents();
    fStop = true;
}

void TInfoWnd::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open whatever the button's state.
    event->ignore();
    if (CancelBtn->isEnabled())
        CancelBtnClick();
}

// Overridden without calling QDialog::reject, so Escape never closes the window.
void TInfoWnd::reject()
{
    if (CancelBtn->isEnabled())
        CancelBtnClick();
}
