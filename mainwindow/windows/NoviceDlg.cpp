/*
 * Builds the beginner's warning: three lines of text, a tick box, and Yes and No buttons, with No
 * as the default. Every way of closing passes through done(), which records the tick box before
 * the dialog ends. Esc answers No through reject().
 */
#include "mainwindow/windows/NoviceDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/WindowPlacement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the usual close,
// minimise and maximise buttons.
TNoviceDlg::TNoviceDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("NoviceDlg"));
    setWindowTitle(QStringLiteral("Novice?") + QStringLiteral(" - ") + ApplicationTitle());
    MyHelpContext = QStringLiteral("Introduction");
    // The count shown comes from NoviceRuns, so the text always matches the threshold the caller
    // tests.
    IntroLbl = new QLabel(QStringLiteral("You have run Dorvan less than %1 times so far.").arg(NoviceRuns), this);
    WarningLbl = new QLabel(QStringLiteral("Advanced options like the following may lead to undesired results."), this);
    ContinueLbl = new QLabel(QStringLiteral("Do you wish to continue?"), this);
    ShutUpChk = new QCheckBox(QStringLiteral("&Don't show this warning in the future"), this);
    ShutUpChk->setObjectName(QStringLiteral("ShutUpChk"));
    YesBtn = new QPushButton(QStringLiteral("&Yes"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    NoBtn = new QPushButton(QStringLiteral("&No"), this);
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    auto* col = new QVBoxLayout(this);
    col->addWidget(IntroLbl);
    col->addWidget(WarningLbl);
    col->addWidget(ContinueLbl);
    col->addWidget(ShutUpChk);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(YesBtn);
    row->addWidget(NoBtn);
    col->addLayout(row);
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(mrNo); });
    // No is both default and focused, so Enter declines unless Yes is clicked or chosen with its
    // shortcut.
    NoBtn->setDefault(true);
    NoBtn->setFocus();
    FixWindowSize(this);
}

void TNoviceDlg::done(int result)
{
    // Checked here rather than in the button handlers, so that Esc, which reaches done() through
    // reject(), also keeps the tick box's choice.
    if (ShutUpChk->isChecked())
        Parameters.Runs = NoviceRuns;
    QDialog::done(result);
}

void TNoviceDlg::reject()
{
    done(mrNo);
}

void TNoviceDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 shows the help whichever control has the focus.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
