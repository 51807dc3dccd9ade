/*
 * Shows the question asked after a copy or verification failed and returns the chosen action as
 * the dialog result. ExecInterruptionDialog builds one dialog, makes it the global
 * InterruptionDlg, fills it through Setup and runs it modally; the destructor clears the global
 * again when the dialog goes out of scope. Every button starts disabled: showEvent starts a
 * single-shot timer, and only its tick (TimerTimer) enables them and sets m_armed. Until then
 * keyPressEvent swallows keys and reject ignores Esc and the close request. After arming, the
 * answer buttons end the dialog with their action, and Delete asks for confirmation first.
 */
#include "engine/windows/InterruptionDialog.h"

#include "engine/Interruption.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TInterruptionDlg* InterruptionDlg = nullptr;
int TInterruptionDlg::ArmDelayMs = 1000;

namespace {

// Every button is created disabled and without auto-default, so a focused button never takes over
// Enter from Retry, the one default button.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setEnabled(false);
    return button;
}

} // namespace

TInterruptionDlg::TInterruptionDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InterruptionDlg"));
    // The custom hint with only the title hint gives a title bar without close, minimise or
    // maximise buttons; a close request still arrives at reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Interruption - ") + RunCaption());
    Line1Lbl = MakeRunLabel(this, "Line1Lbl");
    Line3Lbl = MakeRunLabel(this, "Line3Lbl");
    Line5Lbl = MakeRunLabel(this, "Line5Lbl");
    Line5Lbl->setText(QStringLiteral("interrupted:"));
    HintLbl = MakeRunLabel(this, "HintLbl");
    HintLbl->setWordWrap(true);
    QFont bold = HintLbl->font();
    bold.setBold(true);
    HintLbl->setFont(bold);
    NameValueLabel(HintLbl, QStringLiteral("Reason"));
    CreatePairLabels(this);

    RetryBtn = makeButton(this, "RetryBtn", QStringLiteral("Retry"));
    RetryBtn->setDefault(true);
    NextFileBtn = makeButton(this, "NextFileBtn", QStringLiteral("Next file"));
    NextFolderBtn = makeButton(this, "NextFolderBtn", QStringLiteral("Next folder"));
    EndBtn = makeButton(this, "EndBtn", QStringLiteral("End of copying"));
    DeleteBtn = makeButton(this, "DeleteBtn", QStringLiteral("Delete"));
    ShowDirectoryBtn = makeButton(this, "ShowDirectoryBtn", QStringLiteral("Directories"));
    QuitBtn = makeButton(this, "QuitBtn", QStringLiteral("Quit"));
    HelpBtn = makeButton(this, "HelpBtn", QStringLiteral("Help"));
    // Tooltips are set only when the program's option asks for them; Help never gets one.
    if (Parameters.Programm.pTooltips) {
        RetryBtn->setToolTip(QStringLiteral("Try this file again"));
        NextFileBtn->setToolTip(QStringLiteral("Skip this file"));
        NextFolderBtn->setToolTip(QStringLiteral("Skip the rest of this folder"));
        EndBtn->setToolTip(QStringLiteral("Skip all remaining files"));
        DeleteBtn->setToolTip(QStringLiteral("Delete this file"));
        ShowDirectoryBtn->setToolTip(QStringLiteral("Open both directories"));
        QuitBtn->setToolTip(QStringLiteral("End this run"));
    }
    connect(RetryBtn, &QPushButton::clicked, this, [this] { done(iaRetry); });
    connect(NextFileBtn, &QPushButton::clicked, this, [this] { done(iaNextFile); });
    connect(NextFolderBtn, &QPushButton::clicked, this, [this] { done(iaNextFolder); });
    connect(EndBtn, &QPushButton::clicked, this, [this] { done(iaEnd); });
    connect(QuitBtn, &QPushButton::clicked, this, [this] { done(iaQuit); });
    connect(DeleteBtn, &QPushButton::clicked, this, &TInterruptionDlg::DeleteBtnClick);
    connect(ShowDirectoryBtn, &QPushButton::clicked, this, &TInterruptionDlg::ShowDirectoryBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });

    // Column 0 carries the stretch, so the file names take the spare width and size, date and time
    // stay at the right.
    auto* grid = new QGridLayout;
    grid->addWidget(Line1Lbl, 0, 0, 1, 4);
    grid->addWidget(FromDirLbl, 1, 0, 1, 4);
    grid->addWidget(FromFileLbl, 2, 0);
    grid->addWidget(FromSizeLbl, 2, 1);
    grid->addWidget(FromDateLbl, 2, 2);
    grid->addWidget(FromTimeLbl, 2, 3);
    grid->addWidget(Line3Lbl, 3, 0, 1, 4);
    grid->addWidget(ToDirLbl, 4, 0, 1, 4);
    grid->addWidget(ToFileLbl, 5, 0);
    grid->addWidget(ToSizeLbl, 5, 1);
    grid->addWidget(ToDateLbl, 5, 2);
    grid->addWidget(ToTimeLbl, 5, 3);
    grid->addWidget(Line5Lbl, 6, 0, 1, 4);
    grid->addWidget(HintLbl, 7, 0, 1, 4);
    grid->setColumnStretch(0, 1);
    auto* row1 = new QHBoxLayout;
    for (QPushButton* b : {RetryBtn, NextFileBtn, NextFolderBtn, EndBtn})
        row1->addWidget(b);
    auto* row2 = new QHBoxLayout;
    for (QPushButton* b : {DeleteBtn, ShowDirectoryBtn, QuitBtn, HelpBtn})
        row2->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(row1);
    main->addLayout(row2);
    // The width is fixed and the layout activated first, so the word-wrapped hint has its height
    // for 520 pixels before FixWindowSize takes the size.
    setFixedWidth(520);
    main->activate();

    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &TInterruptionDlg::TimerTimer);
    FixWindowSize(this);
}

TInterruptionDlg::~TInterruptionDlg()
{
    // Only a dialog that is still the registered one clears the global, so a newer dialog stays
    // registered.
    if (InterruptionDlg == this)
        InterruptionDlg = nullptr;
}

void TInterruptionDlg::Setup(const UserInterface::PairTexts& pair, cWorkMode mode, const QString& hint)
{
    // The pair is kept for the Delete question and the Directories button, which need it after the
    // labels have shortened its texts.
    m_pair = pair;
    WorkMode = mode;
    ShowPair(pair);
    HintLbl->setText(hint);
}

void TInterruptionDlg::showEvent(QShowEvent* event)
{
    // The texts that depend on the mode are set at each show rather than in Setup, so they follow
    // WorkMode even when it changes after Setup.
    const bool verify = WorkMode == wmVerify;
    Line1Lbl->setText(verify ? QStringLiteral("Comparing") : QStringLiteral("Copying"));
    Line3Lbl->setText(QStringLiteral("to"));
    EndBtn->setText(verify ? QStringLiteral("End of comparing") : QStringLiteral("End of copying"));
    CentreWindowOnScreen(this);
    QDialog::showEvent(event);
    BringToFront(this);
    // The timer starts only before the first arming; a dialog shown again after its tick keeps its
    // buttons enabled.
    if (!m_armed)
        Timer.start(ArmDelayMs);
}

void TInterruptionDlg::TimerTimer()
{
    // Stopping the single-shot timer lets TimerTimer also be called directly, as tests do, without
    // a later tick running it a second time.
    Timer.stop();
    m_armed = true;
    for (QPushButton* b : {RetryBtn, NextFileBtn, NextFolderBtn, EndBtn, DeleteBtn, ShowDirectoryBtn, QuitBtn, HelpBtn})
        b->setEnabled(true);
    RetryBtn->setFocus();
}

void TInterruptionDlg::keyPressEvent(QKeyEvent* event)
{
    // No answer before the buttons are enabled: a key meant for another window must not give one.
    if (!m_armed) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TInterruptionDlg::reject()
{
    // Esc and the close request are the Quit button, once it can be pressed; at once when the
    // program is asked to end, which declines every open dialog.
    if (m_armed || fTerminate)
        done(iaQuit);
}

void TInterruptionDlg::DeleteBtnClick()
{
    UserInterface::MessageRequest request;
    request.caption = RunCaption();
    request.text = InterruptionDeleteQuestion(m_pair, WorkMode);
    request.kind = UserInterface::MessageKind::Confirmation;
    request.buttons = UserInterface::Yes | UserInterface::No;
    request.helpTopic = MyHelpContext;
    // Only Yes ends the dialog with the delete action; No leaves it open with the same choices.
    if (UserInterface::instance().messageBox(request) == UserInterface::Yes)
        done(iaDelete);
}

void TInterruptionDlg::ShowDirectoryBtnClick()
{
    const QString caption = RunCaption();
    // With the option for two windows, the destination and then the source are opened separately;
    // otherwise one call is given both directories. The dialog stays open either way.
    if (Parameters.Programm.pShowTwo) {
        ShowDirectoryInFileManager(caption, m_pair.toDir, false);
        ShowDirectoryInFileManager(caption, m_pair.fromDir, false);
    } else {
        ShowDirectoriesInFileManager(caption, m_pair.fromDir, m_pair.toDir, false);
    }
}

qint32 ExecInterruptionDialog(const UserInterface::PairTexts& pair, cWorkMode mode, const QString& hint)
{
    // The active window is the parent, so the dialog sits over whatever window was in front when
    // the failure was reported.
    auto dialog = std::make_unique<TInterruptionDlg>(QApplication::activeWindow());
    InterruptionDlg = dialog.get();
    dialog->Setup(pair, mode, hint);
    const int result = dialog->exec();
    return result;
}
