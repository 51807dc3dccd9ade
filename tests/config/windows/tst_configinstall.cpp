#include "config/windows/ConfigInstall.h"
#include "foundation/Parameters.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MainFrm.h"

#include "mainwindow/windows/MainFrmFixture.h"
#include "support/GuiTestMain.h"

#include <QAction>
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
            return int(QDialog::Rejected);
        };
        frm->SourceItm->trigger();
        frm->DestinationItm->trigger();
        QCOMPARE(shown, QStringList({"SourceDlg", "DestinationDlg"}));
    }
};

DORVAN_GUI_TEST_MAIN(TestConfigInstall)
#include "tst_configinstall.moc"
