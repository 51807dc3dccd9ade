#include "config/windows/ConfigInstall.h"
#include "foundation/Parameters.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MainFrm.h"
#include "preview/windows/PreviewInstall.h"

#include "mainwindow/windows/MainFrmFixture.h"
#include "support/AccessibilityWalk.h"
#include "support/GuiTestMain.h"

#include <QAccessible>
#include <QDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// Every window the program can open, as assistive technology sees it: each control that can be
// pressed or toggled has a name and answers its action. The dialogs are found through the main
// window's factories, so a dialog added there is walked too.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QAccessible::setActive(true); }

    void everyWindowNamesItsControls_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::newRow("profile") << int(ftProfile);
        QTest::newRow("batch file") << int(ftBatch);
    }
    void everyWindowNamesItsControls()
    {
        QFETCH(int, fileType);
        if (fileType == ftBatch)
            Parameters.InitBatch();
        else {
            Parameters.InitProfile();
            Parameters.FillDefaultProfile();
        }
        WidgetUserInterface ui;
        auto frm = MainFrmFixture::makeWindow(false);
        InstallPreviewWindow(*frm, ui);
        InstallConfigDialogs(*frm, ui);
        for (int p = 0; p < TMainFrm::PanelCount; ++p)
            frm->OpenPanel(static_cast<TMainFrm::Panel>(p));
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
        QStringList faults = AccessibilityFaults(frm.get(), QStringLiteral("main window"));
        int walked = 0;
        for (int d = 0; d < int(TMainFrm::ConfigDialog::Count); ++d) {
            const auto which = static_cast<TMainFrm::ConfigDialog>(d);
            const TMainFrm::DialogFactory factory = frm->dialogFactory(which);
            if (!factory || !frm->CanOpen(which))
                continue;
            std::unique_ptr<QDialog> dialog = factory(frm.get());
            QVERIFY(dialog);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            const QString title = dialog->objectName().isEmpty() ? QString::number(d) : dialog->objectName();
            faults << AccessibilityFaults(dialog.get(), title);
            // A tab bar of its own (not a tab widget's) shows its pages by hand: each is walked.
            for (QTabBar* tabs : dialog->findChildren<QTabBar*>()) {
                if (qobject_cast<QTabWidget*>(tabs->parentWidget()) || !tabs->isVisible())
                    continue;
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    faults << AccessibilityFaults(dialog.get(), title);
                }
            }
            dialog->hide();
            ++walked;
        }
        QVERIFY(walked > 0);
        faults.removeDuplicates();
        // The failure message is cut short; the whole list goes to the log.
        for (const QString& fault : std::as_const(faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

DORVAN_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
