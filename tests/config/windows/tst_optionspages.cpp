/*
 * Drives the options dialog through its problem and event notification rows, its before and after
 * command lists and its directory-encryption page. Each check is made on widget state or on what
 * is written back to the global Parameters. initTestCase stubs the caps-lock probe and the file
 * chooser once. init reloads the profile before every slot, so each fresh TOptionsDlg opens from
 * the same settings. Sounds, process launches and messages are caught by RecordingSoundPlayer,
 * FakeProcessLauncher and ScriptedUi. A slot that installs the stack-local launcher resets the
 * instance to null before it returns.
 */
#include "config/windows/ExecListBox.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/SpinEdit.h"
#include "engine/CopyPipeline.h"
#include "engine/Key.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/SoundPlayer.h"
#include "foundation/Veiling.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/FileSystem.h"

#include "config/windows/DragDropFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Thirty-two characters, which the key label counts as 256 bits, so this serves as a full-length
// key in the encryption slots.
const QString Key32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");

// Returns the shown text of every row in order, so a comparison of the whole list checks order as
// well as content.
QStringList captions(const TExecListBox* list)
{
    QStringList r;
    for (int i = 0; i < list->count(); ++i)
        r << list->item(i)->text();
    return r;
}

// Rows must not be empty, because the first one becomes current. NoUpdate moves the current row
// without replacing the selection just built.
void select(TExecListBox* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (const int row : rows)
        list->item(row)->setSelected(true);
    list->setCurrentRow(*rows.begin(), QItemSelectionModel::NoUpdate);
}

} // namespace

// The notification rows, the command lists and the encryption page of the options dialog.
class TestOptionsPages : public QObject
{
    Q_OBJECT

private slots:
    // The chooser stub returns an empty string, which acts as a cancelled dialog. The
    // temporary-path setup must report 0 before any slot runs.
    void initTestCase()
    {
        TOptionsDlg::CapsLockProbe = [] { return false; };
        TOptionsDlg::ChooseFile = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
            return QString();
        };
        QVERIFY(MyGetTempPathInit() == 0);
    }

    // Runs before each slot. Clearing IsNew makes every dialog open on an existing profile.
    void init()
    {
        Parameters.InitProfile();
        Parameters.IsNew = false;
    }

    // Row 1 starts with sound off, beep chosen and no file, so its choice and its edit are
    // disabled. Row 0 keeps the defaults and its file edit is enabled.
    void problemRows()
    {
        Parameters.Problem2Sound = false;
        Parameters.Problem2Beep = true;
        Parameters.Problem2File.clear();
        TOptionsDlg d;
        d.show();
        for (QPushButton* b : {d.BrowseABtn, d.PlayABtn, d.BrowseBBtn, d.PlayBBtn, d.OpenBBtn})
            QVERIFY(!b->isEnabled()); // no row is current after opening
        QVERIFY(!d.BeepARdo[1]->isEnabled() && !d.FileAEdt[1]->isEnabled());
        QVERIFY(d.FileAEdt[0]->isEnabled()); // the defaults play their files

        // Ticking the sound box enables the beep/file choice. The file edit and its buttons wait
        // until File is picked.
        d.SoundAChk[1]->click();
        QVERIFY(d.BeepARdo[1]->isEnabled() && d.FileARdo[1]->isEnabled());
        QVERIFY(!d.FileAEdt[1]->isEnabled() && !d.BrowseABtn->isEnabled() && !d.PlayABtn->isEnabled());
        d.FileARdo[1]->click();
        QVERIFY(d.FileAEdt[1]->isEnabled() && d.BrowseABtn->isEnabled());
        QVERIFY(!d.PlayABtn->isEnabled()); // nothing to play
        // Play becomes available only once the edit holds a name. Edit follows the row whose file
        // edit was last acted on.
        d.FileAEdt[1]->setText(QStringLiteral("C:\\x.wav"));
        QVERIFY(d.PlayABtn->isEnabled());
        QCOMPARE(d.Edit, d.FileAEdt[1]);
        // Unticking the sound box disables the whole row again, including Play.
        d.SoundAChk[1]->click();
        QVERIFY(!d.FileARdo[1]->isEnabled() && !d.FileAEdt[1]->isEnabled() && !d.PlayABtn->isEnabled());

        // Entering the edit of another row makes that row current.
        d.PageControl->setCurrentIndex(TOptionsDlg::ProblemsTab);
        // Keyboard focus only moves inside the active window, so the slot waits for activation
        // before it focuses row 3's edit.
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.FileAEdt[3]->setFocus();
        QCOMPARE(d.Edit, d.FileAEdt[3]);
        QVERIFY(d.BrowseABtn->isEnabled() && d.PlayABtn->isEnabled());
    }

    // Ticking the message box of event row 0 enables its centring box and its second file edit,
    // and makes that edit current. Open needs text in it. Play stays off for a message file.
    void eventRows()
    {
        TOptionsDlg d;
        d.show();
        QVERIFY(!d.CenteredBChk[0]->isEnabled() && !d.File2BEdt[0]->isEnabled());
        d.MessageBChk[0]->click();
        QVERIFY(d.CenteredBChk[0]->isEnabled() && d.File2BEdt[0]->isEnabled());
        QCOMPARE(d.Edit, d.File2BEdt[0]);
        QVERIFY(d.BrowseBBtn->isEnabled() && d.OpenBBtn->isEnabled() && !d.PlayBBtn->isEnabled());
        d.File2BEdt[0]->clear();
        QVERIFY(!d.OpenBBtn->isEnabled());
        // Picking beep on row 4 makes its sound edit current. Beep disables that edit, and with it
        // Browse and Open.
        d.BeepBRdo[4]->click(); // the preview row's sound part is current now
        QCOMPARE(d.Edit, d.File1BEdt[4]);
        QVERIFY(!d.File1BEdt[4]->isEnabled() && !d.BrowseBBtn->isEnabled() && !d.OpenBBtn->isEnabled());
    }

    void playAndOpen()
    {
        ScriptedUi ui;
        RecordingSoundPlayer player;
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        const QString wav = TestEnvironment::home() + QStringLiteral("/ding.wav");
        // The content is only the four-byte header tag. The slot checks the request sent to the
        // player, not any decoded sound.
        TestEnvironment::writeFile(wav, "RIFF");
        TOptionsDlg d;
        d.show();
        d.FileARdo[0]->click();
        d.FileAEdt[0]->setText(TestEnvironment::win(wav));
        // The Windows-style path typed in the edit reaches the player as the host path, and it
        // plays synchronously.
        d.PlayBtnClick();
        QCOMPARE(player.calls.size(), 1);
        QCOMPARE(player.calls.first().hostPath, wav);
        QVERIFY(player.calls.first().synchronous);

        // The variable's trailing backslash joins with the file name, so the expanded name is
        // C:\nowhere\gone.wav. It does not exist, so one message is raised and the player gets no
        // second call.
        qputenv("DORVAN_TEST_SOUNDS", "C:\\nowhere\\");
        d.FileAEdt[0]->setText(QStringLiteral("%DORVAN_TEST_SOUNDS%gone.wav"));
        d.PlayBtnClick();
        QCOMPARE(player.calls.size(), 1);
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().first().text, QStringLiteral("Cannot open file \"C:\\nowhere\\gone.wav\"."));

        d.MessageBChk[1]->click();
        d.File2BEdt[1]->setText(TestEnvironment::win(wav));
        // Open on an event's message file goes to the launcher as an Open request, not a Start.
        d.OpenBBtnClick();
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls.first().kind, FakeProcessLauncher::Kind::Open);
        // The fake launcher is local to this slot, so it must not stay installed after it goes out
        // of scope.
        ProcessLauncher::setInstance(nullptr);
    }

    void commandLists()
    {
        TOptionsDlg d;
        d.show();
        TOptionsDlg::ExecGroup& g = d.Before;
        // With both edits empty and nothing selected, Add, Remove and Up are all disabled.
        QVERIFY(!g.AddCommandBtn->isEnabled() && !g.RemoveBtn->isEnabled() && !g.UpBtn->isEnabled());
        g.DelayEdt->setText(QStringLiteral("5"));
        g.AddDelayBtn->click();
        QCOMPARE(captions(g.ExecsLst), QStringList{QStringLiteral("- 5 seconds delay - ")});
        g.DelayEdt->setText(QStringLiteral("1"));
        // A pause of one second takes the singular label, and the caption says "1 second".
        QCOMPARE(g.Delay2Lbl->text(), QStringLiteral("second"));
        QTest::keyClick(g.DelayEdt->Edit, Qt::Key_Insert); // Insert adds what the edit holds
        g.CommandEdt->setText(QStringLiteral("C"));
        QTest::keyClick(g.CommandEdt, Qt::Key_Insert);
        QCOMPARE(captions(g.ExecsLst), (QStringList{QStringLiteral("- 5 seconds delay - "),
                                                    QStringLiteral("- 1 second delay - "), QStringLiteral("C")}));
        // A new command goes after the selection and is the only one selected.
        select(g.ExecsLst, {1});
        g.CommandEdt->setText(QStringLiteral("B"));
        // The list is [5s, 1s, C] and row 1 is selected, so B goes in at row 2, giving [5s, 1s, B,
        // C].
        g.AddCommandBtn->click();
        QCOMPARE(g.ExecsLst->item(2)->text(), QStringLiteral("B"));
        QCOMPARE(g.ExecsLst->selectedItems().size(), 1);
        QVERIFY(g.ExecsLst->item(2)->isSelected());

        // Pauses out of range are not added.
        for (const char* bad : {"0", "-5", "abc"}) {
            g.DelayEdt->setText(QString::fromLatin1(bad));
            QVERIFY(!g.AddDelayBtn->isEnabled());
            // Calling AddExecEntry directly goes around the disabled button. The count staying at
            // 4 shows the entry routine rejects the value itself.
            d.AddExecEntry(g, true);
            QCOMPARE(g.ExecsLst->count(), 4);
        }

        // Up from the top wraps to the end, with the pause's seconds intact.
        select(g.ExecsLst, {0});
        g.UpBtn->click();
        QCOMPARE(captions(g.ExecsLst).last(), QStringLiteral("- 5 seconds delay - "));
        // The entry object carries the pause's seconds. After the wrap the list is [1s, B, C, 5s].
        QCOMPARE(g.ExecsLst->entryObject(3), 5);
        // Down from the last row wraps back to the top, restoring [5s, 1s, B, C].
        g.DownBtn->click();
        QCOMPARE(captions(g.ExecsLst).first(), QStringLiteral("- 5 seconds delay - "));

        // A drag of two entries onto a later one.
        select(g.ExecsLst, {0, 2});
        // Rows 0 and 2 (5s and B) are dropped on C. They land after it in their own order, giving
        // [1s, C, 5s, B].
        QVERIFY(
            DragAndDrop(g.ExecsLst, g.ExecsLst->viewport(), g.ExecsLst->visualItemRect(g.ExecsLst->item(3)).center()));
        QCOMPARE(captions(g.ExecsLst), (QStringList{QStringLiteral("- 1 second delay - "), QStringLiteral("C"),
                                                    QStringLiteral("- 5 seconds delay - "), QStringLiteral("B")}));

        // Delete removes the selection.
        select(g.ExecsLst, {1, 3});
        // The selected rows are C and B. [1s, 5s] remains, nothing is selected, and so Remove
        // disables.
        QTest::keyClick(g.ExecsLst, Qt::Key_Delete);
        QCOMPARE(g.ExecsLst->count(), 2);
        QVERIFY(!g.RemoveBtn->isEnabled());

        d.accept();
        // Setdown copies the list into BeforeExecs. Each pause keeps its seconds as the object and
        // has empty text.
        d.Setdown(Parameters, false);
        QCOMPARE(Parameters.BeforeExecs.count(), 2);
        QCOMPARE(Parameters.BeforeExecs.objects(0), 1);
        QCOMPARE(Parameters.BeforeExecs.objects(1), 5);
        QVERIFY(Parameters.BeforeExecs[1].isEmpty());
    }

    void testCommand_data()
    {
        // Each row gives a command line and the program and arguments it must launch with.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("program and parameter") << "/usr/bin/tool?quiet"
                                               << "/usr/bin/tool" << QStringList{"quiet"};
        QTest::newRow("no parameters") << "/usr/bin/tool"
                                       << "/usr/bin/tool" << QStringList{};
        // Only the first ? separates program from parameters. Quotes group "c d" into one
        // argument.
        QTest::newRow("a second ? belongs to the parameters") << "/usr/bin/tool?a?b \"c d\""
                                                              << "/usr/bin/tool" << QStringList{"a?b", "c d"};
        // Shell characters pass through as plain arguments, because the command is split without a
        // shell.
        QTest::newRow("no shell") << "/bin/echo?x; rm -rf ~"
                                  << "/bin/echo" << QStringList{"x;", "rm", "-rf", "~"};
    }
    // The dialog is never shown. The Test button works from the edit's text alone and asks the
    // launcher to Start.
    void testCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        TOptionsDlg d;
        d.After.CommandEdt->setText(command);
        QVERIFY(d.After.TestBtn->isEnabled());
        d.After.TestBtn->click();
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls.first().kind, FakeProcessLauncher::Kind::Start);
        QCOMPARE(launcher.calls.first().program, program);
        QCOMPARE(launcher.calls.first().arguments, arguments);
        ProcessLauncher::setInstance(nullptr);
    }

    void keyLengthAndCheckValue()
    {
        TOptionsDlg d;
        d.show();
        // The mnemonic's default, wider than its field at a large font, shows its start.
        QCOMPARE(d.DirAesMnemonicEdt->text(), QStringLiteral("<Enter text here that helps you remember the key>"));
        // The cursor stays at 0, so the start of the long default text is what shows.
        QCOMPARE(d.DirAesMnemonicEdt->cursorPosition(), 0);
        QVERIFY(!d.DirAesKeyEdt->isEnabled());
        d.DirAesChk->click();
        // Turning encryption on enables the key edit, while the key file name edit stays disabled.
        // The key is masked by default.
        QVERIFY(d.DirAesKeyEdt->isEnabled() && !d.DirAesFileNameEdt->isEnabled());
        QCOMPARE(d.DirAesKeyEdt->echoMode(), QLineEdit::Password);
        // Thirty-one characters count as 248 bits, shown on red. No check value is shown and the
        // lock box stays disabled.
        d.DirAesKeyEdt->setText(Key32.left(31));
        QCOMPARE(d.DirAesKey2Lbl->text(), QStringLiteral("248 "));
        QCOMPARE(d.DirAesKey2Lbl->palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(d.DirAesHash2Lbl->text().isEmpty());
        QVERIFY(!d.DirAesHashChk->isEnabled());
        d.DirAesKeyEdt->setText(Key32);
        QCOMPARE(d.DirAesKey2Lbl->text(), QStringLiteral("256 "));
        // The check value shown is the one a run checks keys against.
        QCOMPARE(d.DirAesHash2Lbl->text(), HashToString(KeyCheckValue(Key32)));
        // Text past the first 32 characters leaves the check value unchanged.
        d.DirAesKeyEdt->setText(Key32 + QStringLiteral("tail"));
        QCOMPARE(d.DirAesHash2Lbl->text(), HashToString(KeyCheckValue(Key32)));
        // Sixteen characters, one of them outside Latin-1, are also counted as 256 bits. So the
        // count is not simply eight bits per character.
        d.DirAesKeyEdt->setText(QString(15, u'x') + QChar(0x263A));
        QCOMPARE(d.DirAesKey2Lbl->text(), QStringLiteral("256 "));

        // A locked value stays whatever the key.
        d.DirAesKeyEdt->setText(Key32);
        // Locking freezes the check value. Later key changes leave it alone until it is unlocked.
        d.DirAesHashChk->click();
        d.DirAesKeyEdt->setText(QStringLiteral("another key of thirty-two chars!"));
        QCOMPARE(d.DirAesHash2Lbl->text(), HashToString(KeyCheckValue(Key32)));
        d.DirAesHashChk->click();
        QCOMPARE(d.DirAesHash2Lbl->text(),
                 HashToString(KeyCheckValue(QStringLiteral("another key of thirty-two chars!"))));

        // Show key (F2) and its memory.
        QTest::keyClick(&d, Qt::Key_F2);
        QCOMPARE(d.DirAesKeyEdt->echoMode(), QLineEdit::Normal);
        QVERIFY(d.DirAesShow2Chk->isEnabled());
        d.DirAesShow2Chk->click();
        QTest::keyClick(&d, Qt::Key_F2);
        QVERIFY(!d.DirAesShow2Chk->isChecked());
        QCOMPARE(d.DirAesKeyEdt->echoMode(), QLineEdit::Password);
    }

    // The stored DirAesShow opens the key in clear text, yet the remember box starts unticked.
    // Setdown therefore stores DirAesShow as false.
    void keyLeavesTheDialogVeiled()
    {
        Parameters.DirAes = true;
        Parameters.DirAesKey = Key32;
        Parameters.DirAesShow = true;
        {
            TOptionsDlg d;
            QCOMPARE(d.DirAesKeyEdt->echoMode(), QLineEdit::Normal); // the user asked to see it
            QVERIFY(!d.DirAesShow2Chk->isChecked());
            // Setdown with true overwrites the edit with 32 copies of one filler character.
            // Parameters keeps the real key.
            d.Setdown(Parameters, true); // what OK does when the dialog goes

            QCOMPARE(d.DirAesKeyEdt->text(), QString(32, QChar(0x00AA)));
        }
        QCOMPARE(Parameters.DirAesKey, Key32);
        QVERIFY(!Parameters.DirAesShow);
        // A stored key longer than the typing limit comes back whole.
        const QString longKey = Key32.repeated(5);
        Parameters.DirAesKey = longKey;
        {
            TOptionsDlg d;
            d.Setdown(Parameters, true);
        }
        QCOMPARE(Parameters.DirAesKey, longKey);
    }

    // A file a run encrypted comes back with the right key; a wrong key is refused against the
    // locked check value, and nothing is restored or opened.
    void decryptTestFile()
    {
        ScriptedUi ui;
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        QTemporaryDir dir(TestEnvironment::home() + QStringLiteral("/options-XXXXXX"));
        TestEnvironment::writeFile(dir.filePath(QStringLiteral("plain.txt")), "the secret test file");
        const QString backup = TestEnvironment::win(dir.filePath(QStringLiteral("test.dat")));
        // Twenty is the length of "the secret test file". The copy is encrypted with the 256-bit
        // key and must return 0.
        qint64 size = 20;
        QCOMPARE(MyCopyFile(TestEnvironment::win(dir.filePath(QStringLiteral("plain.txt"))), backup, size, 0, 1,
                            Key32.toLatin1(), 256, false, false, false),
                 0u);
        Parameters.DirAes = true;
        Parameters.DirAesStorage = 0;
        Parameters.DirAesKey = Key32;
        Parameters.DirAesHash = KeyCheckValue(Key32);
        Parameters.DirAesTestFileName = backup;
        TOptionsDlg d;
        d.show();
        QVERIFY(d.DirAesTestFile2Btn->isEnabled());
        // F3 acts like the test-file button. With the right key there is no message and exactly
        // one launch of the restored file.
        QTest::keyClick(&d, Qt::Key_F3);
        QCOMPARE(ui.requests().size(), 0);
        QCOMPARE(launcher.calls.size(), 1);
        QString restored = launcher.calls.first().program;
        // A launched path that does not start with / is taken as a Windows-style path and
        // converted to the host path.
        if (!restored.startsWith(u'/'))
            QVERIFY(FileSystem::toHostPath(restored, restored) == 0);
        QCOMPARE(TestEnvironment::readFile(restored), QByteArray("the secret test file"));
        // The restored plain copy is written under the runtime directory.
        QVERIFY(restored.startsWith(QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"))));

        // A wrong key of full length is checked against the locked value. It raises one message
        // and launches nothing further.
        d.DirAesKeyEdt->setText(QStringLiteral("not the key but thirty-two chars"));
        QCOMPARE(d.DirAesHash2Lbl->text(), HashToString(KeyCheckValue(Key32))); // still locked
        d.DirAesTestFile2BtnClick();
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(ui.requests().size(), 1);
        QVERIFY(ui.requests().first().text.startsWith(QStringLiteral("The key does not match")));
        ProcessLauncher::setInstance(nullptr);
    }

    void readKeyFile()
    {
        ScriptedUi ui;
        const QString file = TestEnvironment::home() + QStringLiteral("/key.bin");
        QByteArray bytes;
        // The bytes are 0, 7, 14, 21 and so on. The first eight show in hex as 00 07 0e 15 1c 23
        // 2a 31.
        for (int i = 0; i < 32; ++i)
            bytes.append(char(i * 7));
        TestEnvironment::writeFile(file, bytes);
        TOptionsDlg d;
        d.DirAesChk->click();
        d.DirAesStorage2Rdo->click();
        // Reading from a file stays disabled until a file name is entered.
        QVERIFY(!d.DirAesReadBtn->isEnabled());
        d.DirAesFileNameEdt->setText(TestEnvironment::win(file));
        d.DirAesBinaryChk->setChecked(true);
        d.DirAesEjectChk->setChecked(false);
        QVERIFY(d.DirAesReadBtn->isEnabled());
        d.DirAesReadBtn->click();
        QCOMPARE(ui.requests().size(), 1);
        const QStringList lines = ui.requests().first().text.split(u'\r');
        QCOMPARE(lines[2], QStringLiteral("00 07 0e 15 1c 23 2a 31 "));
        QCOMPARE(lines.last(), QStringLiteral("256 bits"));
        QCOMPARE(lines.size(), 8); // title, blank, four lines of eight, blank, bits
    }
};

DORVAN_GUI_TEST_MAIN(TestOptionsPages)
#include "tst_optionspages.moc"
