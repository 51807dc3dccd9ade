/*
 * Asks for the encryption key of a profile (TheseParameters) or, when none is given, reads its
 * texts from the global Parameters. Each edit of the key runs KeyEdtChange, which counts the bits
 * and computes the key's check value. It enables OK only for a key long enough whose check value
 * matches the stored one, or any key long enough when none is stored, and enables Test only when
 * OK is enabled and a test file is named. prepare fills the fields at each show by the program.
 * done writes the show-key and test-file options back to the profile on OK, and marks the profile
 * dirty only when they changed. TKeyDlgPrompt::askKey runs the dialog modally.
 */
#include "engine/windows/KeyDlg.h"

#include "engine/CopyPipeline.h"
#include "engine/Key.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/Veiling.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/TypingLimit.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// The keyboard's Caps Lock LED, where the kernel shows it (every keyboard's "::capslock" LED).
bool readCapsLockLed()
{
    // Each LED entry whose name ends in "::capslock" is checked; one with a nonzero brightness is
    // enough, unreadable ones are skipped, and with no such LED the result is false.
    const QDir leds(QStringLiteral("/sys/class/leds"));
    for (const QString& name : leds.entryList({QStringLiteral("*::capslock")}, QDir::Dirs | QDir::System)) {
        QFile f(leds.filePath(name) + QStringLiteral("/brightness"));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() != "0")
            return true;
    }
    return false;
}

QString fileNameOnly(const QString& path)
{
    // The later of the last backslash and last slash wins, so both separators work; with neither,
    // the index is -1 and the whole text is returned, as in "C:\a\b.txt" giving "b.txt" and
    // "b.txt" giving itself.
    const qsizetype i = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(i + 1);
}

} // namespace

std::function<bool()> TKeyDlg::CapsLockProbe = readCapsLockLed;

TKeyDlg::TKeyDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KeyDlg"));
    auto* grid = new QGridLayout(this);
    int row = 0;

    InstructionsLbl = new QLabel(this);
    InstructionsLbl->setObjectName(QStringLiteral("InstructionsLbl"));
    grid->addWidget(InstructionsLbl, row++, 0, 1, 4);

    auto* mnemonicLbl = new QLabel(QStringLiteral("Mnemonic:"), this);
    MnemonicEdt = new QLineEdit(this);
    MnemonicEdt->setObjectName(QStringLiteral("MnemonicEdt"));
    // The mnemonic is only shown; its text comes from the profile in prepare.
    MnemonicEdt->setReadOnly(true);
    mnemonicLbl->setBuddy(MnemonicEdt);
    grid->addWidget(mnemonicLbl, row, 0);
    grid->addWidget(MnemonicEdt, row++, 1, 1, 3);

    auto* keyLbl = new QLabel(QStringLiteral("&Key:"), this);
    KeyEdt = new QLineEdit(this);
    KeyEdt->setObjectName(QStringLiteral("KeyEdt"));
    SetTypingLimit(KeyEdt, 124);
    KeyEdt->setEchoMode(QLineEdit::Password);
    // The filter sees key presses before the field consumes them, so Caps Lock is checked while
    // typing in the field; the dialog's own keyPressEvent never receives those keys.
    KeyEdt->installEventFilter(this);
    keyLbl->setBuddy(KeyEdt);
    BitsPnl = new QLabel(this);
    BitsPnl->setObjectName(QStringLiteral("BitsPnl"));
    BitsPnl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BitsPnl->setAutoFillBackground(true);
    NameValueLabel(BitsPnl, QStringLiteral("Key bits"));
    auto* bitsLbl = new QLabel(QStringLiteral("bits"), this);
    grid->addWidget(keyLbl, row, 0);
    grid->addWidget(KeyEdt, row, 1);
    grid->addWidget(BitsPnl, row, 2);
    grid->addWidget(bitsLbl, row++, 3);

    CapsLockLbl = new QLabel(QStringLiteral("Caps Lock is on."), this);
    CapsLockLbl->setObjectName(QStringLiteral("CapsLockLbl"));
    CapsLockLbl->setVisible(false);
    grid->addWidget(CapsLockLbl, row++, 1, 1, 3);

    ShowKeyChk = new QCheckBox(QStringLiteral("&Show key (F2)"), this);
    ShowKeyChk->setObjectName(QStringLiteral("ShowKeyChk"));
    RememberChk = new QCheckBox(QStringLiteral("&Remember this setting"), this);
    RememberChk->setObjectName(QStringLiteral("RememberChk"));
    grid->addWidget(ShowKeyChk, row++, 1, 1, 3);
    grid->addWidget(RememberChk, row++, 1, 1, 3);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* hashLbl = new QLabel(QStringLiteral("Hash:"), this);
    TargetValueLbl = new QLabel(this);
    TargetValueLbl->setObjectName(QStringLiteral("TargetValueLbl"));
    TargetValueLbl->setFont(fixed);
    ActualValueLbl = new QLabel(this);
    ActualValueLbl->setObjectName(QStringLiteral("ActualValueLbl"));
    ActualValueLbl->setFont(fixed);
    NameValueLabel(TargetValueLbl, QStringLiteral("Target hash"));
    NameValueLabel(ActualValueLbl, QStringLiteral("Actual hash"));
    grid->addWidget(hashLbl, row, 0);
    grid->addWidget(TargetValueLbl, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("target"), this), row++, 2, 1, 2);
    grid->addWidget(ActualValueLbl, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("actual"), this), row++, 2, 1, 2);

    auto* testFileLbl = new QLabel(QStringLiteral("Test file:"), this);
    TestFileEdt = new QLineEdit(this);
    TestFileEdt->setObjectName(QStringLiteral("TestFileEdt"));
    TestFileEdt->setContextMenuPolicy(Qt::CustomContextMenu);
    testFileLbl->setBuddy(TestFileEdt);
    BrowseBtn = new QPushButton(QStringLiteral("..."), this);
    BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
    BrowseBtn->setAccessibleName(QStringLiteral("Browse for test file"));
    TestBtn = new QPushButton(QStringLiteral("Test"), this);
    TestBtn->setObjectName(QStringLiteral("TestBtn"));
    grid->addWidget(testFileLbl, row, 0);
    grid->addWidget(TestFileEdt, row, 1);
    grid->addWidget(BrowseBtn, row, 2);
    grid->addWidget(TestBtn, row++, 3);

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    // OK starts disabled and is enabled only by KeyEdtChange, once a key passes its checks.
    OkBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    grid->addLayout(buttons, row++, 0, 1, 4);

    connect(KeyEdt, &QLineEdit::textChanged, this, [this] { KeyEdtChange(); });
    connect(TestFileEdt, &QLineEdit::textChanged, this, [this] { updateTestBtn(); });
    connect(TestFileEdt, &QLineEdit::customContextMenuRequested, this, &TKeyDlg::showTestFileMenu);
    // Hiding the key also unchecks and disables Remember, so the remembered setting can only be on
    // while the key is shown.
    connect(ShowKeyChk, &QCheckBox::toggled, this, [this](bool shown) {
        KeyEdt->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        if (!shown)
            RememberChk->setChecked(false);
        RememberChk->setEnabled(shown);
    });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    connect(TestBtn, &QPushButton::clicked, this, [this] { TestBtnClick(); });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    FixWindowSize(this);
}

TKeyDlg::~TKeyDlg()
{
    // The field's text is the key: overwrite it before the widgets let it go.
    KeyEdt->setText(QString(KeyEdt->text().size(), QChar(0x00AA)));
}

qint64 TKeyDlg::targetHash() const
{
    // Zero means no stored check value; KeyEdtChange then accepts any key long enough.
    return TheseParameters ? TheseParameters->DirAesHash : 0;
}

void TKeyDlg::prepare()
{
    // Without a profile the texts come from the global parameters, but targetHash stays zero, so
    // no check value is enforced.
    const cParameters& p = TheseParameters ? *TheseParameters : Parameters;
    setWindowTitle(QStringLiteral("Key - %1 - Dorvan 7").arg(fileNameOnly(p.FileName)));
    InstructionsLbl->setText(QStringLiteral("Please enter the %1 bit key for encryption/decryption:").arg(KeySize));
    MnemonicEdt->setText(p.DirAesMnemonic);
    // A text wider than the field is read from its start, not from the caret at its end.
    MnemonicEdt->setCursorPosition(0);
    // The old values are kept so that done can tell whether the profile's options really changed.
    OldDirAesShow = p.DirAesShow;
    OldDirAesTestFileName = p.DirAesTestFileName;
    ShowKeyChk->setChecked(p.DirAesShow);
    RememberChk->setChecked(p.DirAesShow);
    RememberChk->setEnabled(p.DirAesShow);
    KeyEdt->setEchoMode(p.DirAesShow ? QLineEdit::Normal : QLineEdit::Password);
    TestFileEdt->setText(p.DirAesTestFileName);
    const qint64 hash = targetHash();
    TargetValueLbl->setText(hash ? HashToString(hash) : QString());
    const bool hints = Parameters.Programm.pTooltips;
    TestFileEdt->setToolTip(hints ? QStringLiteral("Right-click for commands") : QString());
    BrowseBtn->setToolTip(hints ? QStringLiteral("Browse for test file ...") : QString());
    TestBtn->setToolTip(hints ? QStringLiteral("Decrypt test file (F3)") : QString());
    // The key may already be in the field before the dialog is shown (askKey puts it there), so
    // the bit count, check value and buttons are brought up to date here.
    KeyEdtChange();
    updateCapsLock();
}

void TKeyDlg::showEvent(QShowEvent* event)
{
    // Only a show by the program fills and places the window; a show from the window system, such
    // as a restore, keeps what was typed and where the window is.
    if (!event->spontaneous()) {
        prepare();
        PlaceWindow(this, Parameters.KeyPos, false);
    }
    QDialog::showEvent(event);
    // The key is what the dialog asks for; the mnemonic above it can only be read.
    if (!event->spontaneous())
        KeyEdt->setFocus();
}

void TKeyDlg::hideEvent(QHideEvent* event)
{
    // The position is saved only for a hide by the program, the counterpart of the placing in
    // showEvent.
    if (!event->spontaneous())
        UnplaceWindow(this, Parameters.KeyPos, false);
    QDialog::hideEvent(event);
}

void TKeyDlg::KeyEdtChange()
{
    const QString text = KeyEdt->text();
    // A text with characters beyond one byte counts 16 bits per character, otherwise 8: 32 plain
    // characters give 256 bits, enough for a 256-bit key, and 20 characters with such a character
    // give 320.
    const qint32 bits = static_cast<qint32>(text.size()) * (IsUnicodeString(text) ? 16 : 8);
    const bool longEnough = bits >= KeySize;
    BitsPnl->setText(QString::number(bits) + QLatin1Char(' '));
    QPalette pal = BitsPnl->palette();
    pal.setColor(QPalette::Window, longEnough ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
    pal.setColor(QPalette::WindowText, Qt::black);
    BitsPnl->setPalette(pal);
    qint64 actual = 0;
    // The check value is computed only for a key long enough; a shorter one shows an empty actual
    // value and cannot match.
    if (longEnough)
        actual = KeyCheckValue(text);
    ActualValueLbl->setText(longEnough ? HashToString(actual) : QString());
    const qint64 target = targetHash();
    OkBtn->setEnabled(longEnough && (target == 0 || actual == target));
    // The Test button depends on OK, so it is brought up to date with every change of the key.
    updateTestBtn();
}

void TKeyDlg::updateTestBtn()
{
    TestBtn->setEnabled(OkBtn->isEnabled() && !TestFileEdt->text().isEmpty());
}

void TKeyDlg::updateCapsLock()
{
    CapsLockLbl->setVisible(CapsLockProbe && CapsLockProbe());
}

bool TKeyDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == KeyEdt && event->type() == QEvent::KeyPress)
        updateCapsLock();
    return QDialog::eventFilter(watched, event);
}

void TKeyDlg::keyPressEvent(QKeyEvent* event)
{
    // F1, F2 and F3 act only without modifiers or with just the keypad modifier; any other key
    // refreshes the Caps Lock notice and goes to the dialog's default handling, such as Enter and
    // Esc.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_F1:
            ShowHelp(MyHelpContext);
            return;
        case Qt::Key_F2:
            ShowKeyChk->toggle();
            return;
        case Qt::Key_F3:
            // F3 does nothing unless the Test button could be pressed, so it never tests with a
            // key that fails the checks.
            if (TestBtn->isEnabled())
                TestBtnClick();
            return;
        default:
            break;
        }
    }
    updateCapsLock();
    QDialog::keyPressEvent(event);
}

void TKeyDlg::TestBtnClick()
{
    cParameters& p = TheseParameters ? *TheseParameters : Parameters;
    QByteArray key = KeyTextToBytes(KeyEdt->text());
    // A key longer than KeySize / 8 bytes (32 for 256 bits) has its surplus bytes zeroed before
    // they are cut off.
    if (key.size() > KeySize / 8) {
        std::fill(key.begin() + KeySize / 8, key.end(), '\0');
        key.truncate(KeySize / 8);
    }
    // The previous test key's bytes are wiped before the new key replaces them; the new key stays
    // in the profile's TAK after the test.
    WipeKeyBytes(p.TAK);
    p.TAK = key;
    const QString file = ResolveVariables(TestFileEdt->text());
    // The name is split at its last backslash; with none, the folder is empty and the whole text
    // is the file name, while "D:\x\t.aes" gives the folder "D:\x" and the name "t.aes".
    const qsizetype slash = file.lastIndexOf(QLatin1Char('\\'));
    qint64 size = 0;
    bool canceled = false;
    quint32 ec = 0;
    QString result;
    DirectoryMakeTempFile(file.left(std::max<qsizetype>(slash, 0)), QStringLiteral("\\"), file.mid(slash + 1),
                          QString(), size, p, true, canceled, ec, result);
    // The result is opened only when the call gave one back.
    if (!result.isEmpty())
        MyShellExecute(fileNameOnly(p.FileName) + QStringLiteral(" - Dorvan 7"), result, true, MyHelpContext);
}

void TKeyDlg::BrowseBtnClick()
{
    const cParameters& p = TheseParameters ? *TheseParameters : Parameters;
    const QString resolved = ResolveVariables(TestFileEdt->text());
    QString folder, fileName;
    // A test file name that holds a path starts the file dialog in its folder with the name filled
    // in; a folder that cannot be mapped to a host path is dropped, and the dialog opens in its
    // default place.
    if (VerifyPathWithFileName(resolved)) {
        const qsizetype slash = resolved.lastIndexOf(QLatin1Char('\\'));
        if (FileSystem::toHostPath(resolved.left(slash + 1), folder) == 0)
            fileName = resolved.mid(slash + 1);
        else
            folder.clear();
    } else if (FileSystem::toHostPath(ResolveVariables(p.DestDrive + p.DestDirectory), folder) != 0) {
        folder.clear();
    }
    const QString chosen = ChooseFileName(this, QStringLiteral("Test File"), folder, {QStringLiteral("All files (*)")},
                                          fileName, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    // A cancelled choice leaves the field as it was; a chosen host path is turned back into the
    // profile's drive form.
    if (!chosen.isEmpty())
        TestFileEdt->setText(DriveTable::instance().toWindows(chosen));
}

void TKeyDlg::showTestFileMenu(const QPoint& pos)
{
    QMenu menu(this);
    const VariableMenuItems items = VariableMenuFor(VariableField::KeyOrTestFile);
    // Each action carries its menu's tag base plus its slot, so InsertText can tell which menu and
    // entry were chosen; separator slots add a separator instead of an action.
    const auto addItems = [&](QMenu* sub, const QList<int>& slotList, int tagBase) {
        for (const int slot : slotList) {
            if (slot == MenuSeparator) {
                sub->addSeparator();
                continue;
            }
            QAction* a = sub->addAction(Variables[static_cast<size_t>(slot)]);
            a->setData(tagBase + slot);
        }
    };
    addItems(menu.addMenu(VariableMenuCaption()), items.variables, VariableMenuTag);
    addItems(menu.addMenu(ConstantMenuCaption()), items.variables, ConstantMenuTag);
    addItems(menu.addMenu(FunctionMenuCaption()), items.functions, FunctionMenuTag);
    QAction* chosen = menu.exec(TestFileEdt->mapToGlobal(pos));
    if (!chosen)
        return;
    VariableEdit edit;
    edit.Text = TestFileEdt->text();
    // The chosen text replaces the selection, or goes in at the caret when nothing is selected,
    // and the caret is then placed at SelStart plus SelLength as InsertText leaves them.
    edit.SelStart = TestFileEdt->hasSelectedText() ? TestFileEdt->selectionStart() : TestFileEdt->cursorPosition();
    edit.SelLength = static_cast<int>(TestFileEdt->selectedText().size());
    InsertText(chosen->data().toInt(), edit);
    TestFileEdt->setText(edit.Text);
    TestFileEdt->setCursorPosition(edit.SelStart + edit.SelLength);
}

void TKeyDlg::done(int result)
{
    // Every way of closing passes here; only OK with a profile stores anything, so Cancel and Esc
    // leave the profile untouched.
    if (result == QDialog::Accepted && TheseParameters) {
        // The show setting is remembered only when both Show and Remember are checked.
        TheseParameters->DirAesShow = RememberChk->isChecked() && ShowKeyChk->isChecked();
        TheseParameters->DirAesTestFileName = TestFileEdt->text();
        if (TheseParameters->DirAesShow != OldDirAesShow ||
            TheseParameters->DirAesTestFileName != OldDirAesTestFileName)
            TheseParameters->IsDirty = true;
    }
    QDialog::done(result);
}

bool TKeyDlgPrompt::askKey(cParameters& p, qint32 keySize, QString& keyText)
{
    TKeyDlg dlg;
    dlg.TheseParameters = &p;
    dlg.KeySize = keySize;
    // The caller's key goes into the field, and the caller's copy is overwritten and cleared, so
    // during the dialog only the field holds it; on OK the typed key is handed back.
    dlg.KeyEdt->setText(keyText);
    OverwriteKeyText(keyText);
    keyText.clear();
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        keyText = dlg.KeyEdt->text();
    return ok; // the dialog's destructor overwrites the field
}
