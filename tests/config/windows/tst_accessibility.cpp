#include "config/windows/ConfigInstall.h"
#include "foundation/Parameters.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MainFrm.h"
#include "preview/windows/PreviewInstall.h"

#include "mainwindow/windows/MainFrmFixture.h"
#include "support/GuiTestMain.h"

#include <QAccessible>
#include <QDialog>
#include <QTest>

// Every window the program can open, as assistive technology sees it: each control that can be
// pressed or toggled has a name and answers its action. The dialogs are found through the main
// window's factories, so a dialog added there is walked too.
class TestAccessibility : public QObject
{
    Q_OBJECT

    // The controls of `iface` and below that fail the rule, as "window: role 'name'".
    static void walk(QAccessibleInterface* iface, const QString& window, QStringList& faults, int depth = 0)
    {
        if (!iface || depth > 40)
            return;
        const QAccessible::State state = iface->state();
        const QAccessible::Role role = iface->role();
        if (state.invisible)
            return;
        static const QList<QAccessible::Role> pressable{QAccessible::Button, QAccessible::CheckBox,
                                                        QAccessible::RadioButton, QAccessible::PageTab};
        if (pressable.contains(role)) {
            const QString name = iface->text(QAccessible::Name).trimmed();
            QAccessibleActionInterface* actions = iface->actionInterface();
            const QString where = QStringLiteral("%1: role %2 (%3)")
                                      .arg(window)
                                      .arg(int(role))
                                      .arg(iface->object() ? iface->object()->objectName() : QString());
            if (name.isEmpty())
                faults << where + QStringLiteral(" has no name");
            // A disabled control offers no action until it is enabled.
            if (!state.disabled && (!actions || actions->actionNames().isEmpty()))
                faults << where + QStringLiteral(" has no action");
        }
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i), window, faults, depth + 1);
    }

    static QStringList faultsOf(QWidget* window, const QString& title)
    {
        QStringList faults;
        walk(QAccessible::queryAccessibleInterface(window), title, faults);
        return faults;
    }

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
        QStringList faults = faultsOf(frm.get(), QStringLiteral("main window"));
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
            faults << faultsOf(dialog.get(),
                               dialog->objectName().isEmpty() ? QString::number(d) : dialog->objectName());
            dialog->hide();
            ++walked;
        }
        QVERIFY(walked > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

DORVAN_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
