// The tabs Problems and Events of the options dialog: a row per problem or run event with its
// message, its sound (beep or file) and, for the run's start and end, a message file; one set
// of Browse, Play and Open buttons acts on the row last worked in.
#include "config/OptionsValues.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/OptionsWidgets.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/SoundPlayer.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/VariableMenu.h"
#include "mainwindow/windows/MainFrm.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/ProgramInfo.h"

#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace OptionsWidgets;

namespace {

// Builds the Problems and Events tabs, loads them from cParameters in setupNotify and writes them
// back in setdownNotify. Each row's toggles go through problemRowChanged, eventSoundChanged or
// eventMessageChanged. Each of these enables the row's edit, points the member Edit at that edit,
// sets the file dialog's title, filter and suffix through prepareOpenDlg, and enables the tab's
// shared buttons. BrowseBtnClick, PlayBtnClick and OpenBBtnClick act only on whatever Edit holds,
// so one of the row methods has to run before a button does anything. rowEntered maps a control
// back to its row and calls the matching row method.
const QString SoundFilter = QStringLiteral("Audio files (*.wav);;All files (*)");
// prepareOpenDlg hands this to the file dialog as m_openFilter; entries are split by ";;", and the
// first one, .rtf, agrees with the default suffix "rtf" set for messages.
const QString MessageFilter = QStringLiteral("Files in Rich Text Format (*.rtf);;Text files (*.txt);;All files (*)");

// The radio pair "Beep" / "File:" of a row, on a panel of its own so that each row's pair is
// exclusive by itself.
QWidget* soundPanel(QWidget* parent, const QString& name, QRadioButton*& beep, QRadioButton*& file,
                    const QString& beepName, const QString& fileName)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    beep = new QRadioButton(QStringLiteral("Beep"), panel);
    beep->setObjectName(beepName);
    file = new QRadioButton(QStringLiteral("File:"), panel);
    file->setObjectName(fileName);
    // Beep starts checked and both radios start disabled; the row's Sound box enables them in its
    // toggled handler, and setupNotify enables them directly.
    beep->setChecked(true);
    beep->setEnabled(false);
    file->setEnabled(false);
    layout->addWidget(beep);
    layout->addWidget(file);
    return panel;
}

// True only when the row's Sound box is on and its File radio is both enabled and checked. For
// example, Sound on with Beep checked gives false, so the row's edit, Browse and Play stay off.
bool onItsFile(const QCheckBox* sound, const QRadioButton* file)
{
    return sound->isChecked() && file->isEnabled() && file->isChecked();
}

// Calls setEnabled only on a real change, so a widget already in the wanted state is left
// untouched.
void setIfChanged(QWidget* w, bool enabled)
{
    if (w->isEnabled() != enabled)
        w->setEnabled(enabled);
}

} // namespace

// Row k's controls go into the arrays at index k, while object names use k + 1: k = 0 gives
// SoundA1Chk, SoundA1Pnl and FileA1Edt. The diagnosis and prevention groups are set side by side
// through halves.
void TOptionsDlg::buildProblemsTab()
{
    QWidget* sheet = addTab(QStringLiteral("Problems"));
    auto* layout = new QVBoxLayout(sheet);
    auto* grid = new ReflowGrid;
    const QString captions[4] = {QStringLiteral("No differences found:"), QStringLiteral("Not enough storage space:"),
                                 QStringLiteral("Others:"), QStringLiteral("Interruption on error:")};
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        MessageAChk[k] = new QCheckBox(QStringLiteral("Report"), sheet);
        MessageAChk[k]->setObjectName(QStringLiteral("MessageA") + n + QStringLiteral("Chk"));
        SoundAChk[k] = new QCheckBox(QStringLiteral("Sound:"), sheet);
        SoundAChk[k]->setObjectName(QStringLiteral("SoundA") + n + QStringLiteral("Chk"));
        QWidget* panel = soundPanel(sheet, QStringLiteral("SoundA") + n + QStringLiteral("Pnl"), BeepARdo[k],
                                    FileARdo[k], QStringLiteral("BeepA") + n + QStringLiteral("Rdo"),
                                    QStringLiteral("FileA") + n + QStringLiteral("Rdo"));
        FileAEdt[k] = new QLineEdit(sheet);
        FileAEdt[k]->setObjectName(QStringLiteral("FileA") + n + QStringLiteral("Edt"));
        FileAEdt[k]->setEnabled(false);
        roomForPath(FileAEdt[k]);
        InstallVariableMenu(FileAEdt[k], VariableField::KeyOrTestFile);
        nameControl(FileAEdt[k], captions[k] + QStringLiteral(" sound file"));
        grid->addWidget(new QLabel(captions[k], sheet), k, 0);
        grid->addWidget(MessageAChk[k], k, 1);
        grid->addWidget(SoundAChk[k], k, 2);
        grid->addWidget(panel, k, 3);
        grid->addWidget(FileAEdt[k], k, 4);
        // The radios are enabled or disabled before problemRowChanged reads them through
        // onItsFile; in the other order, the row would be judged on the old state.
        connect(SoundAChk[k], &QCheckBox::toggled, this, [this, k](bool on) {
            BeepARdo[k]->setEnabled(on);
            FileARdo[k]->setEnabled(on);
            problemRowChanged(k);
        });
        connect(BeepARdo[k], &QRadioButton::clicked, this, [this, k] { problemRowChanged(k); });
        connect(FileARdo[k], &QRadioButton::clicked, this, [this, k] { problemRowChanged(k); });
        // Typing in a file edit re-decides only Play, from the row whose text changed; Browse and
        // Edit stay as the last row method left them.
        connect(FileAEdt[k], &QLineEdit::textChanged, this, [this, k] {
            setIfChanged(PlayABtn, onItsFile(SoundAChk[k], FileARdo[k]) && FileAEdt[k]->isEnabled() &&
                                       !FileAEdt[k]->text().isEmpty());
        });
        // Events of these controls go to this dialog's own eventFilter first.
        for (QWidget* w : std::initializer_list<QWidget*>{BeepARdo[k], FileARdo[k], FileAEdt[k]})
            w->installEventFilter(this);
    }
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    BrowseABtn = button(sheet, "BrowseABtn", QStringLiteral("Browse ..."));
    PlayABtn = button(sheet, "PlayABtn", QStringLiteral("Play"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BrowseABtn);
    buttons->addWidget(PlayABtn);
    layout->addLayout(buttons);
    // Both buttons use the shared handlers, which work on Edit and not on a fixed row of this tab.
    connect(BrowseABtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    connect(PlayABtn, &QPushButton::clicked, this, [this] { PlayBtnClick(); });

    QGroupBox* diagnosis = group(sheet, "DiagnosisGrp", QStringLiteral(" Error diagnosis "));
    auto* diagnosisLayout = new ReflowGrid(diagnosis);
    ShowExtraChk = check(diagnosis, "ShowExtraChk", QStringLiteral("Show extra information"));
    SlowDown1Lbl = label(diagnosis, "SlowDown1Lbl", QStringLiteral("Slow down by"));
    SlowDownEdt = spin(diagnosis, "SlowDownEdt", 0, 9900, 4, 100);
    labelFor(SlowDown1Lbl, SlowDownEdt);
    SlowDown2Lbl = label(diagnosis, "SlowDown2Lbl", QStringLiteral("milliseconds"));
    LogBtn = button(diagnosis, "LogBtn", QStringLiteral("Log ..."));
    diagnosisLayout->addWidget(ShowExtraChk, 0, 0, 1, 4);
    diagnosisLayout->addWidget(SlowDown1Lbl, 1, 0);
    diagnosisLayout->addWidget(SlowDownEdt, 1, 1);
    diagnosisLayout->addWidget(SlowDown2Lbl, 1, 2);
    diagnosisLayout->addWidget(wrapped(diagnosis, QStringLiteral("You can also record the search in the log.")), 2, 0,
                               1, 3);
    diagnosisLayout->addWidget(LogBtn, 2, 3);
    diagnosisLayout->setColumnStretch(2, 1);
    // The slow-down controls follow this box; setupNotify also sets them directly, because toggled
    // is not emitted when the check state stays the same.
    connect(ShowExtraChk, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{SlowDown1Lbl, SlowDownEdt, SlowDown2Lbl})
            w->setEnabled(on);
    });
    // Log is disabled when there is no main frame or the main frame can't open its log dialog;
    // this is decided once, when the tab is built.
    LogBtn->setEnabled(MainFrm && MainFrm->CanOpen(TMainFrm::ConfigDialog::Log));
    connect(LogBtn, &QPushButton::clicked, this,
            [this] { openMainDialog(static_cast<int>(TMainFrm::ConfigDialog::Log)); });

    QGroupBox* prevention = group(sheet, "PreventionGrp", QStringLiteral(" Error prevention and handling "));
    auto* preventionLayout = new ReflowGrid(prevention);
    // The retry beside "Monitor pulse" goes below it where the group is narrow, not indented as a
    // part of it.
    preventionLayout->setIndent(0);
    // Made in reading order, which Tab follows: the retry is read beside "Monitor pulse", or below
    // it where the group is narrow.
    MonitorPulseChk = check(prevention, "MonitorPulseChk", QStringLiteral("Monitor pulse"));
    RetryEdt = spin(prevention, "RetryEdt", 0, 99, 2);
    Retry2Lbl = label(prevention, "Retry2Lbl", QStringLiteral("times"));
    WakeUpChk = check(prevention, "WakeUpChk", QStringLiteral("Wake up before copying"));
    VerifyErrorsChk = check(prevention, "VerifyErrorsChk", QStringLiteral("Verify errors"));
    preventionLayout->addWidget(MonitorPulseChk, 0, 0);
    preventionLayout->addWidget(WakeUpChk, 1, 0);
    preventionLayout->addWidget(VerifyErrorsChk, 2, 0);
    auto* retry = new QHBoxLayout;
    retry->addWidget(labelFor(new QLabel(QStringLiteral("On error retry"), prevention), RetryEdt));
    retry->addWidget(RetryEdt);
    retry->addWidget(Retry2Lbl);
    retry->addStretch();
    preventionLayout->addLayout(retry, 0, 1);
    // Keeps the unit word in number with the count: 1 gives "time", while 0 or 2 give "times".
    connect(RetryEdt, &TSpinEdit::textChanged, this,
            [this] { Retry2Lbl->setText(RetryEdt->value() == 1 ? QStringLiteral("time") : QStringLiteral("times")); });

    layout->addLayout(halves(diagnosis, prevention));
    layout->addStretch();
}

// Five event rows are made, and the first two, run started and finished, take an extra grid row
// for Message, Centered and the message file. So row is counted apart from k: k = 0 uses rows 0
// and 1, k = 1 uses rows 2 and 3, and k = 2, 3 and 4 use rows 4, 5 and 6.
void TOptionsDlg::buildEventsTab()
{
    QWidget* sheet = addTab(QStringLiteral("Events"));
    auto* layout = new QVBoxLayout(sheet);
    auto* grid = new ReflowGrid;
    const QString captions[5] = {QStringLiteral("Run started:"), QStringLiteral("Run finished:"),
                                 QStringLiteral("Double modifications:"), QStringLiteral("Size differences:"),
                                 QStringLiteral("Preview:")};
    int row = 0;
    for (int k = 0; k < 5; ++k) {
        const QString n = QString::number(k + 1);
        // Rows 1 and 2 name their sound file "File1"; their message file is "File2".
        const QString file = k < 2 ? QStringLiteral("File1B") : QStringLiteral("FileB");
        SoundBChk[k] = new QCheckBox(QStringLiteral("Sound:"), sheet);
        SoundBChk[k]->setObjectName(QStringLiteral("SoundB") + n + QStringLiteral("Chk"));
        // With n = 1 the file radio and edit are named File1B1Rdo and File1B1Edt; with n = 3 they
        // are FileB3Rdo and FileB3Edt.
        QWidget* panel =
            soundPanel(sheet, QStringLiteral("SoundB") + n + QStringLiteral("Pnl"), BeepBRdo[k], File1BRdo[k],
                       QStringLiteral("BeepB") + n + QStringLiteral("Rdo"), file + n + QStringLiteral("Rdo"));
        File1BEdt[k] = new QLineEdit(sheet);
        File1BEdt[k]->setObjectName(file + n + QStringLiteral("Edt"));
        File1BEdt[k]->setEnabled(false);
        roomForPath(File1BEdt[k]);
        InstallVariableMenu(File1BEdt[k], VariableField::KeyOrTestFile);
        nameControl(File1BEdt[k], captions[k] + QStringLiteral(" sound file"));
        grid->addWidget(new QLabel(captions[k], sheet), row, 0);
        grid->addWidget(SoundBChk[k], row, 1);
        grid->addWidget(panel, row, 2);
        // The sound edit spans columns 3 and 4; in a message row, column 3 holds the "File:" label
        // and column 4 the message file.
        grid->addWidget(File1BEdt[k], row, 3, 1, 2);
        ++row;
        connect(SoundBChk[k], &QCheckBox::toggled, this, [this, k](bool on) {
            BeepBRdo[k]->setEnabled(on);
            File1BRdo[k]->setEnabled(on);
            eventSoundChanged(k);
        });
        connect(BeepBRdo[k], &QRadioButton::clicked, this, [this, k] { eventSoundChanged(k); });
        connect(File1BRdo[k], &QRadioButton::clicked, this, [this, k] { eventSoundChanged(k); });
        // A new sound file name disables Open, which is only for message files, while Play follows
        // this row's own state.
        connect(File1BEdt[k], &QLineEdit::textChanged, this, [this, k] {
            setIfChanged(PlayBBtn, onItsFile(SoundBChk[k], File1BRdo[k]) && File1BEdt[k]->isEnabled() &&
                                       !File1BEdt[k]->text().isEmpty());
            setIfChanged(OpenBBtn, false);
        });
        for (QWidget* w : std::initializer_list<QWidget*>{BeepBRdo[k], File1BRdo[k], File1BEdt[k]})
            w->installEventFilter(this);
        // Rows 3 to 5 have no message part, so MessageBChk, CenteredBChk and File2BEdt are filled
        // only at indexes 0 and 1.
        if (k >= 2)
            continue;
        MessageBChk[k] = new QCheckBox(QStringLiteral("Message:"), sheet);
        MessageBChk[k]->setObjectName(QStringLiteral("MessageB") + n + QStringLiteral("Chk"));
        CenteredBChk[k] = new QCheckBox(QStringLiteral("Centered"), sheet);
        CenteredBChk[k]->setObjectName(QStringLiteral("CenteredB") + n + QStringLiteral("Chk"));
        // Centered and the message file stay disabled until Message is checked and
        // eventMessageChanged enables them.
        CenteredBChk[k]->setEnabled(false);
        File2BEdt[k] = new QLineEdit(sheet);
        File2BEdt[k]->setObjectName(QStringLiteral("File2B") + n + QStringLiteral("Edt"));
        File2BEdt[k]->setEnabled(false);
        roomForPath(File2BEdt[k]);
        InstallVariableMenu(File2BEdt[k], VariableField::KeyOrTestFile);
        grid->addWidget(MessageBChk[k], row, 1);
        grid->addWidget(CenteredBChk[k], row, 2);
        nameControl(File2BEdt[k], captions[k] + QStringLiteral(" message file"));
        grid->addWidget(new QLabel(QStringLiteral("File:"), sheet), row, 3);
        grid->addWidget(File2BEdt[k], row, 4);
        ++row;
        connect(MessageBChk[k], &QCheckBox::toggled, this, [this, k] { eventMessageChanged(k); });
        connect(CenteredBChk[k], &QCheckBox::clicked, this, [this, k] { eventMessageChanged(k); });
        // A message file is never played, so a change here disables Play and lets Open follow
        // Message, the edit's state and a non-empty text.
        connect(File2BEdt[k], &QLineEdit::textChanged, this, [this, k] {
            setIfChanged(PlayBBtn, false);
            setIfChanged(OpenBBtn,
                         MessageBChk[k]->isChecked() && File2BEdt[k]->isEnabled() && !File2BEdt[k]->text().isEmpty());
        });
        for (QWidget* w : std::initializer_list<QWidget*>{CenteredBChk[k], File2BEdt[k]})
            w->installEventFilter(this);
    }
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    BrowseBBtn = button(sheet, "BrowseBBtn", QStringLiteral("Browse ..."));
    PlayBBtn = button(sheet, "PlayBBtn", QStringLiteral("Play"));
    OpenBBtn = button(sheet, "OpenBBtn", QStringLiteral("Open"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BrowseBBtn, PlayBBtn, OpenBBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    layout->addStretch();
    connect(BrowseBBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    connect(PlayBBtn, &QPushButton::clicked, this, [this] { PlayBtnClick(); });
    connect(OpenBBtn, &QPushButton::clicked, this, [this] { OpenBBtnClick(); });
}

// Stores the title, filter and default suffix that BrowseBtnClick passes to ChooseFile. Each row
// method calls this when it sets Edit, so the dialog fits the kind of file in the edit last
// chosen.
void TOptionsDlg::prepareOpenDlg(bool sound)
{
    m_openTitle = sound ? QStringLiteral("Sound") : QStringLiteral("Message");
    m_openFilter = sound ? SoundFilter : MessageFilter;
    m_openSuffix = sound ? QStringLiteral("wav") : QStringLiteral("rtf");
}

// EnableFileAEdt, EnableBrowseABtn and EnablePlayABtn for problem row k.
void TOptionsDlg::problemRowChanged(int k)
{
    // Edit is set first, whatever the row's state, so the shared buttons now target this row even
    // when they end up disabled.
    Edit = FileAEdt[k];
    const bool onFile = onItsFile(SoundAChk[k], FileARdo[k]);
    FileAEdt[k]->setEnabled(onFile);
    prepareOpenDlg(true);
    setIfChanged(BrowseABtn, onFile && FileAEdt[k]->isEnabled());
    // Play also needs text: a row set to File with an empty edit gets Browse but not Play.
    setIfChanged(PlayABtn, onFile && FileAEdt[k]->isEnabled() && !FileAEdt[k]->text().isEmpty());
}

// EnableFile1BEdt and the three shared buttons for the sound part of event row k.
void TOptionsDlg::eventSoundChanged(int k)
{
    Edit = File1BEdt[k];
    const bool onFile = onItsFile(SoundBChk[k], File1BRdo[k]);
    File1BEdt[k]->setEnabled(onFile);
    prepareOpenDlg(true);
    setIfChanged(BrowseBBtn, onFile && File1BEdt[k]->isEnabled());
    setIfChanged(PlayBBtn, onFile && File1BEdt[k]->isEnabled() && !File1BEdt[k]->text().isEmpty());
    // Open is turned off because it only opens message files, never sounds.
    setIfChanged(OpenBBtn, false);
}

// EnableFile2BEdt and the three shared buttons for the message part of event row k.
void TOptionsDlg::eventMessageChanged(int k)
{
    // The message part has no radio, so Message alone enables Centered, the edit and Browse; Open
    // also needs a file name that is not empty.
    Edit = File2BEdt[k];
    const bool on = MessageBChk[k]->isChecked();
    CenteredBChk[k]->setEnabled(on);
    File2BEdt[k]->setEnabled(on);
    prepareOpenDlg(false);
    setIfChanged(BrowseBBtn, on && File2BEdt[k]->isEnabled());
    setIfChanged(PlayBBtn, false);
    setIfChanged(OpenBBtn, on && File2BEdt[k]->isEnabled() && !File2BEdt[k]->text().isEmpty());
}

// Makes the row holding control the current one. A radio counts only when it is checked, so an
// unchecked Beep or File radio changes nothing. Problem rows are tried before event sound rows and
// then message rows, and a control in none of them leaves Edit as it is.
void TOptionsDlg::rowEntered(QObject* control)
{
    const auto enteredRadio = [control](QRadioButton* r) { return control == r && r->isChecked(); };
    for (int k = 0; k < 4; ++k)
        if (control == FileAEdt[k] || enteredRadio(BeepARdo[k]) || enteredRadio(FileARdo[k]))
            return problemRowChanged(k);
    for (int k = 0; k < 5; ++k)
        if (control == File1BEdt[k] || enteredRadio(BeepBRdo[k]) || enteredRadio(File1BRdo[k]))
            return eventSoundChanged(k);
    // For the message part, Centered counts as well as the edit; the Message box is not listed
    // because its toggled signal already calls eventMessageChanged.
    for (int k = 0; k < 2; ++k)
        if (control == File2BEdt[k] || control == CenteredBChk[k])
            return eventMessageChanged(k);
}

// Does nothing until a row method has set Edit. The resolved text sets the start folder only if it
// passes VerifyPathWithFileName and toHostPath returns 0; otherwise the dialog starts in
// ProgramInfo::folderHostPath().
void TOptionsDlg::BrowseBtnClick()
{
    if (!Edit)
        return;
    // Holding the edit in target makes the chosen file go to the edit the dialog was opened for,
    // even if Edit changes meanwhile.
    QLineEdit* target = Edit;
    const QString s = ResolveVariables(target->text());
    QString start = ProgramInfo::folderHostPath();
    QString host;
    if (VerifyPathWithFileName(s) && FileSystem::toHostPath(s, host) == 0)
        start = host;
    // Without a ChooseFile function the result is empty, and the edit keeps its text.
    const QString chosen = ChooseFile ? ChooseFile(this, m_openTitle, start, m_openFilter, m_openSuffix) : QString();
    if (!chosen.isEmpty())
        target->setText(DriveTable::instance().toWindows(chosen));
    target->setFocus();
    target->setCursorPosition(260);
}

// Plays the resolved file only if it exists and converts to a host path. Otherwise an error box
// shows the resolved path, not the text with its variables. Either way, focus returns to the edit.
void TOptionsDlg::PlayBtnClick()
{
    if (!Edit)
        return;
    const QString s = ResolveVariables(Edit->text());
    QString host;
    if (FileSystem::fileExists(s) && FileSystem::toHostPath(s, host) == 0) {
        SoundPlayer::instance().play(host, true);
    } else {
        UserInterface::MessageRequest r;
        r.caption = windowTitle();
        r.text = QStringLiteral("Cannot open file \"%1\".").arg(s);
        r.kind = UserInterface::MessageKind::Error;
        r.buttons = UserInterface::Ok;
        (void)UserInterface::instance().messageBox(r);
    }
    Edit->setFocus();
}

void TOptionsDlg::OpenBBtnClick()
{
    if (!Edit)
        return;
    // Passes the resolved text of Edit to MyShellExecute with the dialog's title; unlike Play, it
    // makes no existence check first.
    MyShellExecute(windowTitle(), ResolveVariables(Edit->text()), false, MyHelpContext);
    Edit->setFocus();
}

// Tables of field addresses let one loop fill row k from the fields numbered k + 1; for example, k
// = 2 reads Problem3Message, Problem3Sound, Problem3Beep and Problem3File.
void TOptionsDlg::setupNotify(const cParameters& p)
{
    const bool* messages[4] = {&p.Problem1Message, &p.Problem2Message, &p.Problem3Message, &p.Problem4Message};
    const bool* sounds[4] = {&p.Problem1Sound, &p.Problem2Sound, &p.Problem3Sound, &p.Problem4Sound};
    const bool* beeps[4] = {&p.Problem1Beep, &p.Problem2Beep, &p.Problem3Beep, &p.Problem4Beep};
    const QString* files[4] = {&p.Problem1File, &p.Problem2File, &p.Problem3File, &p.Problem4File};
    for (int k = 0; k < 4; ++k) {
        MessageAChk[k]->setChecked(*messages[k]);
        SoundAChk[k]->setChecked(*sounds[k]);
        // The radios are enabled here directly, because setChecked on Sound emits no toggled when
        // its state doesn't change.
        BeepARdo[k]->setEnabled(*sounds[k]);
        FileARdo[k]->setEnabled(*sounds[k]);
        (*beeps[k] ? BeepARdo[k] : FileARdo[k])->setChecked(true);
        FileAEdt[k]->setText(*files[k]);
        // Runs after the text is set, so Browse and Play reflect the loaded file. It also moves
        // Edit, which ends this method on the run-finished message edit, since
        // eventMessageChanged(1) runs last.
        problemRowChanged(k);
    }
    ShowExtraChk->setChecked(p.ShowExtra);
    for (QWidget* w : std::initializer_list<QWidget*>{SlowDown1Lbl, SlowDownEdt, SlowDown2Lbl})
        w->setEnabled(p.ShowExtra);
    SlowDownEdt->setValue(p.SlowDown);
    MonitorPulseChk->setChecked(p.MonitorPulse);
    WakeUpChk->setChecked(p.WakeUp);
    VerifyErrorsChk->setChecked(p.VerifyErrors);
    RetryEdt->setValue(p.Retry);

    const bool* eventSounds[5] = {&p.Event1Sound, &p.Event2Sound, &p.Event3Sound, &p.Event4Sound, &p.Event5Sound};
    const bool* eventBeeps[5] = {&p.Event1Beep, &p.Event2Beep, &p.Event3Beep, &p.Event4Beep, &p.Event5Beep};
    // Events 1 and 2 keep their sound file in Event1File1 and Event2File1; their File2 fields hold
    // the message files loaded below.
    const QString* eventFiles[5] = {&p.Event1File1, &p.Event2File1, &p.Event3File, &p.Event4File, &p.Event5File};
    for (int k = 0; k < 5; ++k) {
        SoundBChk[k]->setChecked(*eventSounds[k]);
        BeepBRdo[k]->setEnabled(*eventSounds[k]);
        File1BRdo[k]->setEnabled(*eventSounds[k]);
        (*eventBeeps[k] ? BeepBRdo[k] : File1BRdo[k])->setChecked(true);
        File1BEdt[k]->setText(*eventFiles[k]);
        eventSoundChanged(k);
    }
    const bool* eventMessages[2] = {&p.Event1Message, &p.Event2Message};
    const bool* centered[2] = {&p.Event1Centered, &p.Event2Centered};
    const QString* messageFiles[2] = {&p.Event1File2, &p.Event2File2};
    for (int k = 0; k < 2; ++k) {
        MessageBChk[k]->setChecked(*eventMessages[k]);
        CenteredBChk[k]->setChecked(*centered[k]);
        File2BEdt[k]->setText(*messageFiles[k]);
        eventMessageChanged(k);
    }
}

// Writes back each control as it stands, disabled ones included, so a file name typed before Sound
// was turned off stays in the parameters.
void TOptionsDlg::setdownNotify(cParameters& p)
{
    bool* messages[4] = {&p.Problem1Message, &p.Problem2Message, &p.Problem3Message, &p.Problem4Message};
    bool* sounds[4] = {&p.Problem1Sound, &p.Problem2Sound, &p.Problem3Sound, &p.Problem4Sound};
    bool* beeps[4] = {&p.Problem1Beep, &p.Problem2Beep, &p.Problem3Beep, &p.Problem4Beep};
    QString* files[4] = {&p.Problem1File, &p.Problem2File, &p.Problem3File, &p.Problem4File};
    for (int k = 0; k < 4; ++k) {
        *messages[k] = MessageAChk[k]->isChecked();
        *sounds[k] = SoundAChk[k]->isChecked();
        *beeps[k] = BeepARdo[k]->isChecked();
        *files[k] = FileAEdt[k]->text();
    }
    p.ShowExtra = ShowExtraChk->isChecked();
    // Slow down is read from the edit's text through SlowDownOf, while Retry below takes the spin
    // value.
    p.SlowDown = SlowDownOf(SlowDownEdt->text());
    p.MonitorPulse = MonitorPulseChk->isChecked();
    p.WakeUp = WakeUpChk->isChecked();
    p.VerifyErrors = VerifyErrorsChk->isChecked();
    p.Retry = RetryEdt->value();

    bool* eventSounds[5] = {&p.Event1Sound, &p.Event2Sound, &p.Event3Sound, &p.Event4Sound, &p.Event5Sound};
    bool* eventBeeps[5] = {&p.Event1Beep, &p.Event2Beep, &p.Event3Beep, &p.Event4Beep, &p.Event5Beep};
    QString* eventFiles[5] = {&p.Event1File1, &p.Event2File1, &p.Event3File, &p.Event4File, &p.Event5File};
    for (int k = 0; k < 5; ++k) {
        *eventSounds[k] = SoundBChk[k]->isChecked();
        *eventBeeps[k] = BeepBRdo[k]->isChecked();
        *eventFiles[k] = File1BEdt[k]->text();
    }
    bool* eventMessages[2] = {&p.Event1Message, &p.Event2Message};
    bool* centered[2] = {&p.Event1Centered, &p.Event2Centered};
    QString* messageFiles[2] = {&p.Event1File2, &p.Event2File2};
    for (int k = 0; k < 2; ++k) {
        *eventMessages[k] = MessageBChk[k]->isChecked();
        *centered[k] = CenteredBChk[k]->isChecked();
        *messageFiles[k] = File2BEdt[k]->text();
    }
}
