/*
 * Qt tests that drive the key dialog TKeyDlg through its widgets and check what it writes back
 * into a cParameters. Each test points TheseParameters at a local cParameters before show(),
 * because the dialog reads its starting state from it on showing and stores the results there on
 * OK. The tests cover the bit counter and check value as the key is typed, refusal of keys that do
 * not match a stored check value, the show and remember boxes, the caps-lock note, restoring the
 * test file with F3, the prompt used by GAK, and where the Browse picker appears. Faked services
 * (process launcher, scripted UI, caps-lock probe) are installed per test and removed again so
 * later tests do not see them.
 */
#include "engine/CopyPipeline.h"
#include "engine/Key.h"
#include "engine/KeyAcquisition.h"
#include "engine/windows/KeyDlg.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "foundation/Veiling.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/FileSystem.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// 32 one-byte characters: at 8 bits each this is exactly the 256 bits the dialog asks for, so it
// is the shortest key that enables OK.
const QString Key32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");
}

class TestKeyDlg : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // init() runs before every test. capsLockNote installs a probe that captures a local by
        // reference, and that local would dangle in later tests without this reset.
        TKeyDlg::CapsLockProbe = [] { return false; };
    }

    void bitCountAndCheckValue()
    {
        cParameters p;
        p.FileName = QStringLiteral("C:\\profiles\\Backup.dvp");
        p.DirAesMnemonic = QStringLiteral("the usual one");
        TKeyDlg dlg;
        dlg.TheseParameters = &p;
        dlg.show();
        // The title uses only the file-name part of FileName, with no folder.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Key - Backup.dvp - Dorvan 7"));
        QCOMPARE(dlg.InstructionsLbl->text(),
                 QStringLiteral("Please enter the 256 bit key for encryption/decryption:"));
        QCOMPARE(dlg.MnemonicEdt->text(), QStringLiteral("the usual one"));
        QCOMPARE(dlg.KeyEdt->echoMode(), QLineEdit::Password);
        QVERIFY(!dlg.OkBtn->isEnabled());
        QVERIFY(dlg.TargetValueLbl->text().isEmpty());

        // 31 characters × 8 bits = 248, one character short, so the counter is red and no check
        // value is shown yet.
        QTest::keyClicks(dlg.KeyEdt, Key32.left(31));
        QCOMPARE(dlg.BitsPnl->text(), QStringLiteral("248 "));
        QCOMPARE(dlg.BitsPnl->palette().color(QPalette::Window), QColor(Qt::red));
        QVERIFY(dlg.ActualValueLbl->text().isEmpty());
        QVERIFY(!dlg.OkBtn->isEnabled());
        // The 32nd character brings the count to 256, the panel turns green, and the check value
        // of the typed key appears.
        QTest::keyClick(dlg.KeyEdt, Key32.back().toLatin1());
        QCOMPARE(dlg.BitsPnl->text(), QStringLiteral("256 "));
        QCOMPARE(dlg.BitsPnl->palette().color(QPalette::Window), QColor(0, 255, 0));
        QCOMPARE(dlg.ActualValueLbl->text(), HashToString(KeyCheckValue(Key32)));
        QVERIFY(dlg.OkBtn->isEnabled());
        QVERIFY(!dlg.TestBtn->isEnabled()); // no test file

        // A wide character counts 16 bits for every character.
        dlg.KeyEdt->setText(QString(15, u'x') + QChar(0x263A));
        // Sixteen characters in all (15 'x' plus one character above Latin-1) at 16 bits each
        // gives 256 again.
        QCOMPARE(dlg.BitsPnl->text(), QStringLiteral("256 "));
    }

    // A stored DirAesHash makes the dialog accept only a key whose check value matches it.
    void storedCheckValueRefusesOtherKeys()
    {
        cParameters p;
        p.DirAesHash = KeyCheckValue(Key32);
        TKeyDlg dlg;
        dlg.TheseParameters = &p;
        dlg.show();
        QCOMPARE(dlg.TargetValueLbl->text(), HashToString(p.DirAesHash));
        // Same length as Key32 but upper case, so the check value differs and OK stays disabled.
        dlg.KeyEdt->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
        QVERIFY(!dlg.OkBtn->isEnabled());
        dlg.KeyEdt->setText(Key32 + QStringLiteral("extra")); // only the first 32 characters count
        QVERIFY(dlg.OkBtn->isEnabled());
    }

    // F2 toggles the visible key. Remember is only available while the key is shown: hiding the
    // key again clears and disables it.
    void showKeyRememberAndClose()
    {
        cParameters p;
        TKeyDlg dlg;
        dlg.TheseParameters = &p;
        dlg.show();
        QVERIFY(!dlg.RememberChk->isEnabled());
        QTest::keyClick(dlg.KeyEdt, Qt::Key_F2);
        QVERIFY(dlg.ShowKeyChk->isChecked());
        QCOMPARE(dlg.KeyEdt->echoMode(), QLineEdit::Normal);
        QVERIFY(dlg.RememberChk->isEnabled());
        dlg.RememberChk->setChecked(true);
        QTest::keyClick(dlg.KeyEdt, Qt::Key_F2);
        QVERIFY(!dlg.RememberChk->isChecked());
        QVERIFY(!dlg.RememberChk->isEnabled());
        QTest::keyClick(dlg.KeyEdt, Qt::Key_F2);
        QTest::mouseClick(dlg.RememberChk, Qt::LeftButton);
        QVERIFY(dlg.RememberChk->isChecked());
        dlg.TestFileEdt->setText(QStringLiteral("C:\\test.dat"));
        dlg.KeyEdt->setText(Key32);
        // OK copies the show state and the test file name into the parameters and marks them
        // dirty, so they are saved with the profile.
        QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(p.DirAesShow);
        QCOMPARE(p.DirAesTestFileName, QStringLiteral("C:\\test.dat"));
        QVERIFY(p.IsDirty);
    }

    // The probe is asked again on each key press in the key field, so the note follows the lock
    // state while the user types.
    void capsLockNote()
    {
        bool on = true;
        TKeyDlg::CapsLockProbe = [&] { return on; };
        TKeyDlg dlg;
        dlg.show();
        QVERIFY(dlg.CapsLockLbl->isVisible());
        on = false;
        QTest::keyClick(dlg.KeyEdt, 'a');
        QVERIFY(!dlg.CapsLockLbl->isVisible());
    }

    // F3 restores the test file with the typed key and opens it.
    void testFile()
    {
        ScriptedUi ui;
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        // The restore needs the temporary path to be set up, so the test requires this call to
        // return 0 before it goes on.
        QVERIFY(MyGetTempPathInit() == 0);
        QTemporaryDir dir(TestEnvironment::home() + QStringLiteral("/keydlg-XXXXXX"));
        {
            QFile f(dir.filePath(QStringLiteral("plain.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the secret test file");
        }
        const QString backup = TestEnvironment::win(dir.filePath(QStringLiteral("test.dat")));
        qint64 size = 20;
        // Builds an encrypted backup of the 20-byte plain file, using Key32 as a 256-bit key. The
        // dialog must later decrypt it with the typed key.
        QCOMPARE(MyCopyFile(TestEnvironment::win(dir.filePath(QStringLiteral("plain.txt"))), backup, size, 0, 1,
                            Key32.toLatin1(), 256, false, false, false),
                 0u);
        cParameters p;
        p.DirAes = true;
        p.DirAesTestFileName = backup;
        TKeyDlg dlg;
        dlg.TheseParameters = &p;
        dlg.show();
        // The button stays disabled until the key is complete, even though a test file is named.
        QVERIFY(!dlg.TestBtn->isEnabled());
        dlg.KeyEdt->setText(Key32);
        QVERIFY(dlg.TestBtn->isEnabled());
        QTest::keyClick(dlg.KeyEdt, Qt::Key_F3);
        // F3 stores the typed key in TAK before restoring. No message is shown, and exactly one
        // program launch follows.
        QCOMPARE(p.TAK, Key32.toLatin1());
        QVERIFY(ui.requests().isEmpty());
        QCOMPARE(launcher.calls.size(), 1);
        const QString opened = launcher.calls.first().program;
        // The launched path is either already a host path (starting with '/') or a Windows-style
        // path that must be converted before QFile can open it.
        QFile restored(opened.startsWith(u'/') ? opened : QString());
        if (!opened.startsWith(u'/')) {
            QString hostPath;
            QVERIFY(FileSystem::toHostPath(opened, hostPath) == 0);
            restored.setFileName(hostPath);
        }
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("the secret test file"));
        // Unregisters the fake so later tests do not reach a destroyed launcher.
        ProcessLauncher::setInstance(nullptr);
    }

    // The prompt that GAK uses: the key field starts with the given text, OK hands it back.
    void promptForGak()
    {
        ScriptedUi ui;
        TKeyDlgPrompt prompt;
        // With the dialog prompt installed, GAK shows a modal TKeyDlg. The zero-delay timer below
        // runs inside that dialog's event loop.
        SetKeyPrompt(&prompt);
        cParameters p;
        p.DirAesStorage = 0;
        // One character short, so the offered text alone could not satisfy the prompt.
        p.DirAesKey = Key32.left(31);
        p.Problem3Message = true;
        IsUpdating = true;
        QString seen, selected;
        bool focused = false;
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<TKeyDlg*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            seen = dlg->KeyEdt->text();
            // The field has the focus with the offered text selected: typing replaces it.
            focused = dlg->focusWidget() == dlg->KeyEdt;
            selected = dlg->KeyEdt->selectedText();
            QTest::keyClicks(dlg->KeyEdt, Key32);
            QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
        });
        // GAK blocks until the scripted click on OK. It returns false here, and the typed key ends
        // up in TAK.
        QVERIFY(!GAK(p));
        // Restores the globals set above so later tests run without the prompt.
        IsUpdating = false;
        SetKeyPrompt(nullptr);
        QCOMPARE(seen, Key32.left(31));
        QVERIFY(focused);
        QCOMPARE(selected, seen);
        QCOMPARE(p.TAK, Key32.toLatin1());
        // The scripted UI must have recorded the tray change to 0 during the prompt and end with
        // tray 1.
        QVERIFY(ui.events().contains(QStringLiteral("tray 0")));
        QCOMPARE(ui.events().last(), QStringLiteral("tray 1"));
    }

    // Browse opens the program's file picker, which stays on the screen even where the dialog
    // stands at the screen's corner.
    void browseKeepsThePickerOnScreen()
    {
        cParameters p;
        TKeyDlg dlg;
        dlg.TheseParameters = &p;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QRect area = dlg.screen()->availableGeometry();
        // Centres the dialog on the bottom-right corner of the available area, so a picker placed
        // naively next to it would hang off the screen.
        dlg.move(area.right() - dlg.width() / 2, area.bottom() - dlg.height() / 2);
        QFileDialog* seen = nullptr;
        QRect frame;
        QTimer::singleShot(0, this, [&] {
            seen = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            if (QTest::qWaitForWindowExposed(seen)) {
                // Lets pending move events settle before the frame is measured.
                QTest::qWait(0);
                frame = seen->frameGeometry();
            }
            seen->reject();
        });
        // Closes any modal left open after 5 s, so a picker that never appears fails the checks
        // instead of hanging the run.
        QTimer::singleShot(5000, this, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        dlg.BrowseBtnClick();
        QVERIFY(seen);
        QVERIFY2(
            area.contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    }
};

// Supplies main() for the GUI test. The .moc include that follows is needed because the Q_OBJECT
// class is declared in this .cpp file.
DORVAN_GUI_TEST_MAIN(TestKeyDlg)
#include "tst_keydlg.moc"
