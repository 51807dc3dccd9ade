/*
 * Checks that installing the configuration dialogs and the preview window turns on their menu
 * items, and that each item opens its dialog through the main window's ExecDialog hook. The tests
 * replace that hook to record each dialog's object name and answer it at once, with no modal loop.
 * Parameters is shared global state: each test loads a profile, sets the file type and calls
 * UpdateFileType before installing, so the items start disabled and only installation enables
 * them.
 */
#include "config/windows/ConfigInstall.h"
#include "config/windows/OptionsDlg.h"
#include "foundation/Parameters.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MainFrm.h"
#include "preview/windows/PreviewDlg.h"
#include "preview/windows/PreviewInstall.h"

#include "mainwindow/windows/MainFrmFixture.h"
#include "support/GuiTestMain.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// The main window offers the configuration dialogs that are installed, and opens them.
class TestConfigInstall : public QObject
{
    Q_OBJECT

private slots:
    void sourceAndDestinationAreOffered()
    {
        WidgetUserInterface ui;
        auto frm = MainFrmFixture::makeWindow(false);
        Parameters.InitProfile();
        Parameters.FileType = ftProfile;
        frm->UpdateFileType();
        QVERIFY(!frm->SourceItm->isEnabled());
        QVERIFY(!frm->DestinationItm->isEnabled());
        InstallConfigDialogs(*frm, ui);
        QVERIFY(frm->SourceItm->isEnabled());
        QVERIFY(frm->DestinationItm->isEnabled());

        Parameters.Runs = 10; // no beginner's warning
        QStringList shown;
        frm->ExecDialog = [&shown](QDialog& d) {
            shown << d.objectName();
            // Rejected ends each dialog at once, so the second trigger runs only after the first
            // has returned and the names arrive in trigger order.
            return int(QDialog::Rejected);
        };
        frm->SourceItm->trigger();
        frm->DestinationItm->trigger();
        QCOMPARE(shown, QStringList({"SourceDlg", "DestinationDlg"}));
    }

    // The preview settings open from the Configure menu and from the options dialog's
    // Preview button; OK there writes the settings at once.
    void previewSettingsAreOffered()
    {
        WidgetUserInterface ui;
        auto frm = MainFrmFixture::makeWindow(false);
        // MainFrm is a global; without it the options dialog's Preview button has no main window
        // to open the preview dialog from.
        MainFrm = frm.get(); // the options dialog's buttons reach the main window through it
        Parameters.InitProfile();
        Parameters.FillDefaultProfile();
        Parameters.FileType = ftProfile;
        Parameters.Runs = 10;
        frm->UpdateFileType();
        QVERIFY(!frm->PreviewItm->isEnabled());
        InstallPreviewWindow(*frm, ui);
        InstallConfigDialogs(*frm, ui);
        QVERIFY(frm->PreviewItm->isEnabled());

        QStringList shown;
        frm->ExecDialog = [&shown](QDialog& d) {
            shown << d.objectName();
            // The preview dialog is answered by ticking one-line files and accepting, so the test
            // can see what OK writes to Parameters.
            if (auto* preview = qobject_cast<TPreviewDlg*>(&d)) {
                preview->OneLineRdo->setChecked(true);
                preview->accept();
                return int(QDialog::Accepted);
            }
            if (auto* options = qobject_cast<TOptionsDlg*>(&d)) {
                if (!options->PreviewBtn->isEnabled())
                    return int(QDialog::Rejected);
                // Clicking Preview opens a nested preview dialog through the same hook, which
                // records it as a third name; the options dialog is then rejected.
                options->PreviewBtn->click();
            }
            return int(QDialog::Rejected);
        };
        frm->PreviewItm->trigger();
        QVERIFY(Parameters.Preview.pOneLineFiles);
        // Cleared so that the check after the options path shows the nested preview dialog wrote
        // it again, although its options dialog was rejected.
        Parameters.Preview.pOneLineFiles = false;
        frm->OptionsItm->trigger();
        QCOMPARE(shown, QStringList({"PreviewDlg", "OptionsDlg", "PreviewDlg"}));
        QVERIFY(Parameters.Preview.pOneLineFiles);
    }
};

DORVAN_GUI_TEST_MAIN(TestConfigInstall)
#include "tst_configinstall.moc"
