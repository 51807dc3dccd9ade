// The page "Destination: Directory" of the options dialog: compressed and encrypted copies,
// where the key is kept, its length and check value, and a test that restores one file.
#include "config/OptionsValues.h"
#include "config/TestFileDecryption.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/OptionsWidgets.h"
#include "engine/Key.h"
#include "engine/KeyAcquisition.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/Veiling.h"
#include "foundation/windows/TypingLimit.h"
#include "foundation/windows/VariableMenu.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/ProgramInfo.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace OptionsWidgets;

namespace {

// The host path a file dialog starts at: the file `winPath` names when it is a valid path,
// else `fallback`.
QString startAt(const QString& winPath, const QString& fallback)
{
    QString host;
    // The fallback is used when the path is not valid with a file name or when its host conversion
    // does not return 0.
    if (VerifyPathWithFileName(winPath) && FileSystem::toHostPath(winPath, host) == 0)
        return host;
    return fallback;
}

// What "Read key file" shows of a key: the codes of a binary key, eight to a line, or the
// text of a text key.
QString describeKey(const QString& fileName, const QString& key, const QString& text, bool binary)
{
    QString msg = QStringLiteral("Key read from \"%1\":\r\r").arg(fileName);
    if (binary) {
        for (qsizetype i = 0; i < key.size(); ++i) {
            // Each character's code is shown as at least two hex digits; for example, code 10
            // gives "0a ". A line break follows every eighth code (i = 7, 15, …).
            msg += QStringLiteral("%1 ").arg(key[i].unicode(), 2, 16, QLatin1Char('0'));
            if (i % 8 == 7)
                msg += QLatin1Char('\r');
        }
    } else {
        msg += text + QLatin1Char('\r');
    }
    // Each character counts as eight bits; for example, 32 characters give "256 bits".
    msg += QStringLiteral("\r%1 bits").arg(key.size() * 8);
    return msg;
}

} // namespace

QWidget* TOptionsDlg::buildDirectoryPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("DirectoryPage"));
    auto* layout = new QVBoxLayout(page);
    DirZlibChk = check(page, "DirZlibChk", QStringLiteral("Compress/decompress"));
    DirAesChk = check(page, "DirAesChk", QStringLiteral("Encrypt/decrypt"));
    DirAes2Lbl = label(page, "DirAes2Lbl", QStringLiteral("with AES-256"));
    DirAesMnemonicLbl = label(page, "DirAesMnemonicLbl", QStringLiteral("Mnemonic:"));
    DirAesMnemonicEdt = edit(page, "DirAesMnemonicEdt");
    labelFor(DirAesMnemonicLbl, DirAesMnemonicEdt);
    layout->addWidget(DirZlibChk);
    auto* aes = new QHBoxLayout;
    aes->addWidget(DirAesChk);
    aes->addWidget(DirAes2Lbl);
    aes->addStretch();
    layout->addLayout(aes);
    auto* mnemonic = new QHBoxLayout;
    mnemonic->addSpacing(20);
    mnemonic->addWidget(DirAesMnemonicLbl);
    mnemonic->addWidget(DirAesMnemonicEdt, 1);
    layout->addLayout(mnemonic);

    DirAesStorageGrp = group(page, "DirAesStorageGrp", QStringLiteral(" Key storage "));
    auto* grid = new QGridLayout(DirAesStorageGrp);
    DirAesStorage1Rdo = radio(DirAesStorageGrp, "DirAesStorage1Rdo", QStringLiteral("Profile"));
    DirAesStorage2Rdo = radio(DirAesStorageGrp, "DirAesStorage2Rdo", QStringLiteral("File:"));
    DirAesStorage3Rdo = radio(DirAesStorageGrp, "DirAesStorage3Rdo", QStringLiteral("None"));
    // The group's checked id is what setdownDirectory stores as the storage choice, and checkOnly
    // selects a button from it when the page is loaded.
    DirAesStorageBtns = radioGroup(this, {DirAesStorage1Rdo, DirAesStorage2Rdo, DirAesStorage3Rdo});
    DirAesKeyLbl = label(DirAesStorageGrp, "DirAesKeyLbl", QStringLiteral("Key:"));
    DirAesKeyEdt = edit(DirAesStorageGrp, "DirAesKeyEdt");
    // At most 124 characters can be typed into the key field.
    SetTypingLimit(DirAesKeyEdt, 124);
    // The key stays hidden until "Show key" is checked.
    DirAesKeyEdt->setEchoMode(QLineEdit::Password);
    // The dialog itself filters this edit's events.
    DirAesKeyEdt->installEventFilter(this);
    DirAesKey2Lbl = label(DirAesStorageGrp, "DirAesKey2Lbl", QString());
    DirAesKey2Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The background is filled so that the green or red window colour set in DirAesKeyEdtChange
    // actually shows.
    DirAesKey2Lbl->setAutoFillBackground(true);
    DirAesKey2Lbl->setMinimumWidth(40);
    DirAesKey3Lbl = label(DirAesStorageGrp, "DirAesKey3Lbl", QStringLiteral("bits"));
    DirAesCapsLockLbl = label(DirAesStorageGrp, "DirAesCapsLockLbl", QStringLiteral("Caps Lock is on."));
    // Hidden until something shows it; nothing on this page does so.
    DirAesCapsLockLbl->setVisible(false);
    DirAesFileNameEdt = edit(DirAesStorageGrp, "DirAesFileNameEdt");
    InstallVariableMenu(DirAesFileNameEdt, VariableField::KeyOrTestFile);
    DirAesFileNameEdt->installEventFilter(this);
    labelFor(DirAesKeyLbl, DirAesKeyEdt);
    nameControl(DirAesFileNameEdt, QStringLiteral("Key file"));
    DirAesBrowseBtn = tool(DirAesStorageGrp, "DirAesBrowseBtn", style()->standardIcon(QStyle::SP_DirOpenIcon),
                           QStringLiteral("Browse for key file ..."));
    DirAesReadBtn = tool(DirAesStorageGrp, "DirAesReadBtn", style()->standardIcon(QStyle::SP_FileDialogInfoView),
                         QStringLiteral("Read key file"));
    DirAesBinaryChk = check(DirAesStorageGrp, "DirAesBinaryChk", QStringLiteral("Binary"));
    DirAesEjectChk = check(DirAesStorageGrp, "DirAesEjectChk", QStringLiteral("Eject disk afterwards"));
    grid->addWidget(DirAesStorage1Rdo, 0, 0);
    grid->addWidget(DirAesKeyLbl, 0, 1);
    grid->addWidget(DirAesKeyEdt, 0, 2);
    grid->addWidget(DirAesKey2Lbl, 0, 3);
    grid->addWidget(DirAesKey3Lbl, 0, 4);
    grid->addWidget(DirAesCapsLockLbl, 1, 2);
    grid->addWidget(DirAesStorage2Rdo, 2, 0);
    grid->addWidget(DirAesFileNameEdt, 2, 1, 1, 2);
    grid->addWidget(DirAesBrowseBtn, 2, 3);
    grid->addWidget(DirAesReadBtn, 2, 4);
    auto* fileOptions = new QHBoxLayout;
    fileOptions->addWidget(DirAesBinaryChk);
    fileOptions->addWidget(DirAesEjectChk);
    fileOptions->addStretch();
    grid->addLayout(fileOptions, 3, 1, 1, 4);
    grid->addWidget(DirAesStorage3Rdo, 4, 0);
    grid->setColumnStretch(2, 1);
    layout->addWidget(DirAesStorageGrp);

    DirAesShow1Chk = check(page, "DirAesShow1Chk", QStringLiteral("&Show key (F2)"));
    DirAesShow2Chk = check(page, "DirAesShow2Chk", QStringLiteral("&Remember this setting"));
    auto* show = new QHBoxLayout;
    show->addWidget(DirAesShow1Chk);
    show->addWidget(DirAesShow2Chk);
    show->addStretch();
    layout->addLayout(show);
    DirAesHash1Lbl = label(page, "DirAesHash1Lbl", QStringLiteral("Hash:"));
    DirAesHash2Lbl = label(page, "DirAesHash2Lbl", QString());
    DirAesHash2Lbl->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The fixed font and a minimum width of twenty digits keep the hash label from resizing as its
    // text changes.
    DirAesHash2Lbl->setMinimumWidth(DirAesHash2Lbl->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('0'))));
    DirAesHashChk = check(page, "DirAesHashChk", QStringLiteral("Lock hash"));
    auto* hash = new QHBoxLayout;
    hash->addWidget(DirAesHash1Lbl);
    hash->addWidget(DirAesHash2Lbl);
    hash->addWidget(DirAesHashChk);
    hash->addStretch();
    layout->addLayout(hash);
    DirAesTestFileLbl = label(page, "DirAesTestFileLbl", QStringLiteral("Test file:"));
    DirAesTestFileEdt = edit(page, "DirAesTestFileEdt");
    labelFor(DirAesTestFileLbl, DirAesTestFileEdt);
    InstallVariableMenu(DirAesTestFileEdt, VariableField::KeyOrTestFile);
    DirAesTestFile1Btn = tool(page, "DirAesTestFile1Btn", style()->standardIcon(QStyle::SP_DirOpenIcon),
                              QStringLiteral("Browse for test file ..."));
    DirAesTestFile2Btn = tool(page, "DirAesTestFile2Btn", style()->standardIcon(QStyle::SP_MediaPlay),
                              QStringLiteral("Decrypt test file (F3)"));
    auto* test = new QHBoxLayout;
    test->addWidget(DirAesTestFileLbl);
    test->addWidget(DirAesTestFileEdt, 1);
    test->addWidget(DirAesTestFile1Btn);
    test->addWidget(DirAesTestFile2Btn);
    layout->addLayout(test);
    layout->addStretch();

    connect(DirAesChk, &QCheckBox::toggled, this, [this] { DirAesChkClick(); });
    for (QRadioButton* r : {DirAesStorage1Rdo, DirAesStorage2Rdo, DirAesStorage3Rdo})
        connect(r, &QRadioButton::toggled, this, [this] { DirAesStorageRdoClick(); });
    connect(DirAesKeyEdt, &QLineEdit::textChanged, this, [this] { DirAesKeyEdtChange(); });
    // Locking or unlocking the hash recomputes it, as typing in the key does.
    connect(DirAesHashChk, &QCheckBox::clicked, this, [this] { DirAesKeyEdtChange(); });
    connect(DirAesFileNameEdt, &QLineEdit::textChanged, this, [this] { DirAesFileNameEdtChange(); });
    connect(DirAesTestFileEdt, &QLineEdit::textChanged, this, [this] { DirAesTestFileEdtChange(); });
    connect(DirAesShow1Chk, &QCheckBox::toggled, this, [this] { DirAesShow1ChkClick(); });
    connect(DirAesBrowseBtn, &QToolButton::clicked, this, [this] { DirAesBrowseBtnClick(); });
    connect(DirAesReadBtn, &QToolButton::clicked, this, [this] { DirAesReadBtnClick(); });
    connect(DirAesTestFile1Btn, &QToolButton::clicked, this, [this] { DirAesTestFile1BtnClick(); });
    connect(DirAesTestFile2Btn, &QToolButton::clicked, this, [this] { DirAesTestFile2BtnClick(); });
    // Sets every enabled state on the page from the starting checkbox values.
    DirAesChkClick();
    return page;
}

void TOptionsDlg::DirAesChkClick()
{
    const bool e = DirAesChk->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{DirAes2Lbl, DirAesMnemonicLbl, DirAesMnemonicEdt, DirAesStorageGrp,
                                         DirAesStorage1Rdo, DirAesStorage2Rdo, DirAesStorage3Rdo})
        w->setEnabled(e);
    // Must follow the loop above, since DirAesStorageRdoClick reads whether the storage group is
    // enabled.
    DirAesStorageRdoClick();
    DirAesShow1Chk->setEnabled(e);
    // "Remember this setting" is only offered while the key is shown.
    DirAesShow2Chk->setEnabled(e && DirAesShow1Chk->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{DirAesHash1Lbl, DirAesHash2Lbl, DirAesTestFileLbl,
                                                      DirAesTestFileEdt, DirAesTestFile1Btn})
        w->setEnabled(e);
    // Updates the bit count, the hash and, through DirAesTestFileEdtChange, the test button.
    DirAesKeyEdtChange();
}

void TOptionsDlg::DirAesStorageRdoClick()
{
    // The key row and the file row need both encryption on and the group enabled; each row is then
    // enabled only for its own storage choice.
    const bool g = DirAesChk->isChecked() && DirAesStorageGrp->isEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{DirAesKeyLbl, DirAesKeyEdt, DirAesKey2Lbl, DirAesKey3Lbl})
        w->setEnabled(g && DirAesStorage1Rdo->isChecked());
    for (QWidget* w :
         std::initializer_list<QWidget*>{DirAesFileNameEdt, DirAesBrowseBtn, DirAesBinaryChk, DirAesEjectChk})
        w->setEnabled(g && DirAesStorage2Rdo->isChecked());
    // The Read button and the test button depend on the storage choice, so both are updated here.
    DirAesFileNameEdtChange();
}

void TOptionsDlg::DirAesKeyEdtChange()
{
    const QString key = DirAesKeyEdt->text();
    const qint32 bits = KeyBits(key);
    const bool longEnough = bits >= KeyBitsNeeded;
    // For example, a key of KeyBitsNeeded bits or more shows its count on green; a shorter key
    // shows on red, always with black text.
    DirAesKey2Lbl->setText(QString::number(bits) + QLatin1Char(' '));
    QPalette pal = DirAesKey2Lbl->palette();
    pal.setColor(QPalette::Window, longEnough ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
    pal.setColor(QPalette::WindowText, Qt::black);
    DirAesKey2Lbl->setPalette(pal);
    // Enabled with encryption, but it may be disabled again below when the key is too short.
    DirAesHashChk->setEnabled(DirAesChk->isChecked());
    // While the hash is locked, its label keeps the stored value however the key changes.
    // Unlocked, the label follows the key; a key that is too short clears it and makes locking
    // impossible.
    if (!DirAesHashChk->isChecked()) {
        if (longEnough) {
            DirAesHash2Lbl->setText(HashToString(KeyCheckValue(key)));
        } else {
            DirAesHash2Lbl->clear();
            DirAesHashChk->setEnabled(false);
        }
    }
    DirAesTestFileEdtChange();
}

void TOptionsDlg::DirAesFileNameEdtChange()
{
    // Reading needs file storage in effect and a file name.
    DirAesReadBtn->setEnabled(DirAesChk->isChecked() && DirAesStorageGrp->isEnabled() &&
                              DirAesStorage2Rdo->isChecked() && !DirAesFileNameEdt->text().isEmpty());
    DirAesTestFileEdtChange();
}

void TOptionsDlg::DirAesTestFileEdtChange()
{
    // A key is at hand when a profile key has enough bits or a key file is named; the file's
    // content is not checked here.
    const bool keyAtHand = (DirAesStorage1Rdo->isChecked() && KeyBits(DirAesKeyEdt->text()) >= KeyBitsNeeded) ||
                           (DirAesStorage2Rdo->isChecked() && !DirAesFileNameEdt->text().isEmpty());
    DirAesTestFile2Btn->setEnabled(DirAesChk->isChecked() && !DirAesTestFileEdt->text().isEmpty() && keyAtHand);
}

void TOptionsDlg::DirAesShow1ChkClick()
{
    const bool shown = DirAesShow1Chk->isChecked();
    DirAesKeyEdt->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    // Hiding the key also clears "Remember", so that setting cannot be stored while the key is
    // hidden.
    if (!shown)
        DirAesShow2Chk->setChecked(false);
    DirAesShow2Chk->setEnabled(shown && DirAesShow1Chk->isEnabled());
}

void TOptionsDlg::DirAesBrowseBtnClick()
{
    const QString s = ResolveVariables(DirAesFileNameEdt->text());
    // A text key file offers text files first and gets "txt" as its default suffix; a binary one
    // offers all files.
    const QString filter = DirAesBinaryChk->isChecked() ? QStringLiteral("All files (*)")
                                                        : QStringLiteral("Text files (*.txt);;All files (*)");
    const QString chosen = ChooseFile
                               ? ChooseFile(this, QStringLiteral("Key File"), startAt(s, ProgramInfo::folderHostPath()),
                                            filter, QStringLiteral("txt"))
                               : QString();
    if (!chosen.isEmpty())
        DirAesFileNameEdt->setText(DriveTable::instance().toWindows(chosen));
}

void TOptionsDlg::DirAesReadBtnClick()
{
    cParameters p;
    // The parameters are taken from the dialog's current state; false leaves the key in the edit
    // as it is.
    Setdown(p, false);
    QString text;
    QString key;
    // RAK fills `key`, and for a text key `text` as well. Nothing is shown when no key comes back.
    RAK(p, text, key);
    if (!key.isEmpty()) {
        UserInterface::MessageRequest r;
        r.caption = windowTitle();
        r.text = describeKey(ResolveVariables(p.DirAesFileName), key, text, p.DirAesBinary);
        r.kind = UserInterface::MessageKind::Information;
        r.buttons = UserInterface::Ok;
        (void)UserInterface::instance().messageBox(r);
        // Every string that held key material (the message, the text, the key and the key copied
        // into `p`) is passed to OverwriteKeyText once it is no longer needed.
        OverwriteKeyText(r.text);
    }
    OverwriteKeyText(text);
    OverwriteKeyText(key);
    OverwriteKeyText(p.DirAesKey);
}

void TOptionsDlg::DirAesTestFile1BtnClick()
{
    const QString s = ResolveVariables(DirAesTestFileEdt->text());
    QString destination;
    (void)FileSystem::toHostPath(ResolveVariables(Parameters.DestDrive + Parameters.DestDirectory), destination);
    const QString chosen = ChooseFile ? ChooseFile(this, QStringLiteral("Test File"), startAt(s, destination),
                                                   QStringLiteral("All files (*)"), QString())
                                      : QString();
    if (!chosen.isEmpty())
        DirAesTestFileEdt->setText(DriveTable::instance().toWindows(chosen));
}

void TOptionsDlg::DirAesTestFile2BtnClick()
{
    const QString s = ResolveVariables(DirAesTestFileEdt->text());
    cParameters p;
    Setdown(p, false);
    // Decryption uses the key as the dialog currently sets it. A non-empty result is the path of
    // the restored file, which is then opened.
    const QString restored = DecryptTestFile(p, s, windowTitle());
    OverwriteKeyText(p.DirAesKey);
    if (!restored.isEmpty())
        MyShellExecute(windowTitle(), restored, true, MyHelpContext);
}

void TOptionsDlg::setupDirectory(const cParameters& p)
{
    DirZlibChk->setChecked(p.DirZlib);
    DirAesChk->setChecked(p.DirAes);
    DirAesMnemonicEdt->setText(p.DirAesMnemonic);
    // With the cursor at 0, a text wider than the field is shown from its start.
    DirAesMnemonicEdt->setCursorPosition(0); // a text wider than the field is read from its start
    checkOnly(DirAesStorageBtns, p.DirAesStorage);
    // The lock is off while the key is set, so the key's textChanged fills the hash from the key.
    // The stored hash, if any, replaces it below and is locked.
    DirAesHashChk->setChecked(false);
    DirAesKeyEdt->setText(p.DirAesKey);
    DirAesFileNameEdt->setText(p.DirAesFileName);
    DirAesBinaryChk->setChecked(p.DirAesBinary);
    DirAesEjectChk->setChecked(p.DirAesEject);
    DirAesShow1Chk->setChecked(p.DirAesShow);
    // "Remember" always starts unchecked. Since setdownDirectory stores "show" only while it is
    // checked, the key is shown again only if it is checked again.
    DirAesShow2Chk->setChecked(false);
    DirAesShow1ChkClick();
    DirAesHash2Lbl->setText(p.DirAesHash ? HashToString(p.DirAesHash) : QString());
    DirAesHashChk->setChecked(p.DirAesHash != 0);
    DirAesTestFileEdt->setText(p.DirAesTestFileName);
    // Called last, so the enabled states match all the values just loaded.
    DirAesChkClick();
}

void TOptionsDlg::setdownDirectory(cParameters& p, bool Garble)
{
    p.DirZlib = DirZlibChk->isChecked();
    p.DirAes = DirAesChk->isChecked();
    p.DirAesMnemonic = DirAesMnemonicEdt->text();
    // When no radio button is checked, the id is -1 and the stored choice is left unchanged.
    if (DirAesStorageBtns->checkedId() >= 0)
        p.DirAesStorage = DirAesStorageBtns->checkedId();
    p.DirAesKey = DirAesKeyEdt->text();
    p.DirAesFileName = DirAesFileNameEdt->text();
    p.DirAesBinary = DirAesBinaryChk->isChecked();
    p.DirAesEject = DirAesEjectChk->isChecked();
    p.DirAesShow = DirAesShow2Chk->isChecked() && DirAesShow1Chk->isChecked();
    // A hash is stored only while locked, parsed back from its label; 0 stands for no hash, as in
    // setupDirectory.
    p.DirAesHash = DirAesHashChk->isChecked() ? StringToHash(DirAesHash2Lbl->text()) : 0;
    p.DirAesTestFileName = DirAesTestFileEdt->text();
    if (Garble) {
        // The key does not stay in the edit once it has been stored.
        const QSignalBlocker block(DirAesKeyEdt);
        // The key is replaced by filler characters of the same length. Signals are blocked, so
        // DirAesKeyEdtChange does not run and the bit count and hash still describe the real key.
        DirAesKeyEdt->setText(QString(DirAesKeyEdt->text().size(), QChar(0x00AA)));
    }
}
