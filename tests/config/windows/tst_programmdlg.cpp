#include "config/windows/ProgrammDlg.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/IniFile.h"
#include "platform/WinError.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// The program options dialog offscreen: the controls come from the program options, OK stores
// exactly the section "Program Options" and leaves the open file's changed flag alone, Test
// starts the program as it stands, and the small buttons insert their placeholders.

class TestProgrammDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<FakeProcessLauncher> m_launcher;
    const QString m_section = QStringLiteral("Program Options");

    QStringList storedSection() const
    {
        QStringList lines;
        for (const QString& key : TheIniFile()->readSection(m_section))
            lines << key + QLatin1Char('=') + TheIniFile()->readString(m_section, key, {});
        return lines;
    }

private slots:
    void initTestCase() { TestEnvironment::openEmptySettings(); }

    void init()
    {
        (void)TheIniFile()->eraseSection(m_section);
        m_ui = std::make_unique<ScriptedUi>();
        m_launcher = std::make_unique<FakeProcessLauncher>();
        ProcessLauncher::setInstance(m_launcher.get());
        Parameters = cParameters();
        Parameters.InitProfile();
        cProgrammParameters& p = Parameters.Programm;
        p.pSplash = true;
        p.pLastFile = QStringLiteral("C:\\p\\Last.dvp");
        p.pTooltips = true;
        p.pShowA = QStringLiteral("xdg-open");
        p.pShowTwo = true;
        p.pShowB = QStringLiteral("%1");
        p.pShowC = QStringLiteral("%2");
        p.pCompareA = QStringLiteral("meld");
        p.pCompareB = QStringLiteral("%1 %2");
        p.pShowInfo = true;
    }

    void cleanup()
    {
        m_launcher.reset();
        m_ui.reset();
    }

    // OK writes the section's keys, each from its control, and nothing else; the open file's
    // changed flag is what it was, set or not. Cancel stores nothing.
    void okStoresTheSectionAtOnce_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::newRow("file unchanged") << false;
        QTest::newRow("file changed") << true;
    }

    void okStoresTheSectionAtOnce()
    {
        QFETCH(bool, dirty);
        Parameters.IsDirty = dirty;
        {
            TProgrammDlg dlg;
            dlg.show();
            QVERIFY(dlg.TooltipsChk->isChecked() && !dlg.LinkChk->isChecked());
            QCOMPARE(dlg.CompareAEdt->text(), QStringLiteral("meld"));
            dlg.LinkChk->setChecked(true);
            dlg.TooltipsChk->setChecked(false);
            dlg.ShowChk->setChecked(false);
            dlg.ShowBEdt->setText(QStringLiteral("--left %1 --right %2"));
            dlg.CompareAEdt->setText(QStringLiteral("/usr/bin/kompare"));
            dlg.OpenAEdt->setText(QStringLiteral("%DORVAN_DIRECTORY%viewer"));
            dlg.OpenBEdt->setText(QStringLiteral("--view %1"));
            QTest::keyClick(&dlg, Qt::Key_Return); // OK is the default button
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(
            storedSection(),
            QStringList({"Splash=1", "Link=1", "Reopen=0", "LastFile=C:\\p\\Last.dvp", "Tooltips=0", "ShowA=xdg-open",
                         "ShowTwo=0", "ShowB=--left %1 --right %2", "ShowC=%2", "CompareA=/usr/bin/kompare",
                         "CompareB=%1 %2", "ShowInfo=1", "ShowTop12=0", "ShowRecents=0", "ShowAutomation=0",
                         "OpenA=%DORVAN_DIRECTORY%viewer", "OpenB=--view %1"}));
        QCOMPARE(TheIniFile()->readSections().count(m_section), 1);
        QCOMPARE(Parameters.IsDirty, dirty);
        QCOMPARE(Parameters.Programm.pOpenB, QStringLiteral("--view %1"));
        // Read back at the next start.
        cParameters next;
        next.ReadIni(imProgramm);
        QCOMPARE(next.Programm.pOpenA, QStringLiteral("%DORVAN_DIRECTORY%viewer"));

        (void)TheIniFile()->eraseSection(m_section);
        TProgrammDlg dlg;
        dlg.show();
        dlg.ReopenChk->setChecked(true);
        dlg.ShowResetBtn->click(); // answered Yes by default
        QCOMPARE(dlg.ShowAEdt->text(), QStringLiteral("xdg-open"));
        dlg.CancelBtn->click();
        QVERIFY(TheIniFile()->readSection(m_section).isEmpty());
        QVERIFY(!Parameters.Programm.pReopen);
    }

    // Test starts the program edit's text, variables resolved, without arguments; an empty edit
    // disables its button; a program that cannot be found is reported naming it.
    void testStartsTheProgram()
    {
        TProgrammDlg dlg;
        dlg.show();
        dlg.CompareAEdt->setText(QStringLiteral("/opt/compare tool/differ"));
        dlg.CompareTestBtn->click();
        dlg.ShowTestBtn->click();
        QVERIFY(!dlg.OpenTestBtn->isEnabled());
        QTest::keyClicks(dlg.OpenAEdt, QStringLiteral("v"));
        QVERIFY(dlg.OpenTestBtn->isEnabled());
        QCOMPARE(m_launcher->calls.size(), 2);
        QCOMPARE(m_launcher->calls.at(0).kind, FakeProcessLauncher::Kind::Start);
        QCOMPARE(m_launcher->calls.at(0).program, QStringLiteral("/opt/compare tool/differ"));
        QVERIFY(m_launcher->calls.at(0).arguments.isEmpty());
        QCOMPARE(m_launcher->calls.at(1).program, QStringLiteral("xdg-open"));
        QVERIFY(m_ui->requests().isEmpty());
        m_launcher->script(WinError::FileNotFound);
        dlg.CompareTestBtn->click();
        QCOMPARE(m_ui->requests().size(), 1);
        QVERIFY(m_ui->requests().at(0).text.startsWith(
            QLatin1String("Cannot execute:\r\rCommand:\t/opt/compare tool/differ\r")));
        dlg.reject();
    }

    // The placeholder buttons insert at the caret of their edit; with two copies the
    // destination's goes into the second edit. A typed double quote is swallowed.
    // On a dark desktop the Test pictures stay visible, enabled and disabled: they are drawn in
    // the buttons' text colours, not as the style's dark picture.
    void testPicturesReadOnDarkButtons()
    {
        const QPalette saved = QApplication::palette();
        QPalette dark = saved;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            dark.setColor(group, QPalette::ButtonText, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(55, 55, 55));
        dark.setColor(QPalette::Disabled, QPalette::Button, QColor(55, 55, 55));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
        QApplication::setPalette(dark);
        {
            TProgrammDlg dlg;
            dlg.ShowAEdt->setText(QStringLiteral("nautilus"));
            dlg.CompareAEdt->clear();
            for (QToolButton* b : {dlg.ShowTestBtn, dlg.CompareTestBtn}) {
                const QImage picture = b->icon().pixmap(16, b->isEnabled() ? QIcon::Normal : QIcon::Disabled).toImage();
                const int background = b->palette().color(QPalette::Button).lightness();
                int contrast = 0;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x) {
                        const QColor c = picture.pixelColor(x, y);
                        if (c.alpha() > 200)
                            contrast = qMax(contrast, qAbs(c.lightness() - background));
                    }
                QVERIFY2(contrast >= 60, qPrintable(b->objectName()));
            }
            QVERIFY(dlg.ShowTestBtn->isEnabled() && !dlg.CompareTestBtn->isEnabled());
        }
        QApplication::setPalette(saved);
    }

    void placeholdersAndQuotes()
    {
        TProgrammDlg dlg;
        dlg.show();
        dlg.ShowChk->setChecked(false);
        QVERIFY(!dlg.ShowCEdt->isVisibleTo(&dlg));
        dlg.ShowBEdt->clear();
        dlg.ShowSrcBtn->click();
        QTest::keyClick(dlg.ShowBEdt, Qt::Key_Space);
        dlg.ShowDestBtn->click();
        QCOMPARE(dlg.ShowBEdt->text(), QStringLiteral("%1 %2"));
        dlg.ShowChk->setChecked(true);
        QVERIFY(dlg.ShowCEdt->isVisibleTo(&dlg));
        dlg.ShowCEdt->setText(QStringLiteral("--x"));
        dlg.ShowCEdt->setCursorPosition(0);
        dlg.ShowDestBtn->click();
        QCOMPARE(dlg.ShowCEdt->text(), QStringLiteral("%2--x"));
        QCOMPARE(dlg.ShowCEdt->cursorPosition(), 2);
        dlg.CompareBEdt->clear();
        dlg.CompareDestBtn->click();
        dlg.CompareSrcBtn->click();
        QCOMPARE(dlg.CompareBEdt->text(), QStringLiteral("%2%1"));
        dlg.OpenBEdt->clear();
        dlg.OpenFileBtn->click();
        QTest::keyClicks(dlg.OpenBEdt, QStringLiteral("\"a\""));
        QCOMPARE(dlg.OpenBEdt->text(), QStringLiteral("%1a"));
        dlg.reject();
    }

    // Browse starts in the program's folder (the programs folder when there is none) and puts
    // the chosen file into the edit; Reset answered No changes nothing.
    void browseAndReset()
    {
        QStringList asked;
        TProgrammDlg::ChooseFile = [&asked](QWidget*, const QString& title, const QString& directory,
                                            const QString& fileName) {
            asked << title + QLatin1Char('|') + directory + QLatin1Char('|') + fileName;
            return QStringLiteral("/usr/local/bin/kdiff3");
        };
        TProgrammDlg dlg;
        dlg.show();
        dlg.CompareAEdt->setText(QStringLiteral("/usr/bin/meld"));
        dlg.CompareBrowseBtn->click();
        QCOMPARE(dlg.CompareAEdt->text(), QStringLiteral("/usr/local/bin/kdiff3"));
        dlg.OpenBrowseBtn->click();
        QCOMPARE(asked.at(0), QStringLiteral("Program to Compare Files|/usr/bin|meld"));
        QVERIFY(asked.at(1).startsWith(QLatin1String("Default Program to Open a File|")));
        QVERIFY(asked.at(1).endsWith(QLatin1Char('|')));
        m_ui->answer(UserInterface::No);
        dlg.ShowAEdt->setText(QStringLiteral("/usr/bin/fm"));
        dlg.ShowResetBtn->click();
        QCOMPARE(dlg.ShowAEdt->text(), QStringLiteral("/usr/bin/fm"));
        QCOMPARE(m_ui->requests().at(0).text, QStringLiteral("Reset to using the desktop's file manager?"));
        dlg.reject();
        TProgrammDlg::ChooseFile = nullptr;
    }
};

DORVAN_GUI_TEST_MAIN(TestProgrammDlg)
#include "tst_programmdlg.moc"
