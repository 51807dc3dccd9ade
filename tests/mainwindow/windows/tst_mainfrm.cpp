#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "foundation/windows/SimpleImageButton.h"
#include "mainwindow/ShutdownBlock.h"
#include "mainwindow/TerminationSignal.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/NewDlg.h"
#include "mainwindow/windows/NoviceDlg.h"
#include "platform/PowerControl.h"
#include "platform/ProgramInfo.h"

#include "MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <memory>

class TestMainFrm : public QObject, private MainFrmFixture
{
    Q_OBJECT

    FakePowerControl m_power;
    std::unique_ptr<ScriptedUi> m_ui;

private slots:
    void initTestCase()
    {
        PowerControl::setInstance(&m_power);
        makeFolder();
        // A successful run stores its time in the settings file, as the program always can.
        IniFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/Dorvan7.ini"));
        OpenIniFile();
    }

    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        ShutdownBlock::Hold(QString());
        m_power.calls.clear();
        MuteMode = false;
        IsUpdating = false;
        IsConfiguring = 0;
        fStop = false;
        ProgramInfo::setParametersOverride({});
        MainFrmFixture::newParameters();
        Parameters.Runs = 20;
    }

    void cleanup()
    {
        MuteMode = false;
        IsUpdating = false;
        m_ui.reset();
    }

    // Each panel opens below its header, pushes the rows below it down and grows the window by
    // its height; shutting it undoes both.
    void panelsFold_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("height");
        QTest::newRow("Info") << int(TMainFrm::InfoPanel) << 164;
        QTest::newRow("Top 12") << int(TMainFrm::Top12Panel) << 208;
        QTest::newRow("Recently used") << int(TMainFrm::RecentsPanel) << 160;
        QTest::newRow("Automation") << int(TMainFrm::AutomationPanel) << 92;
    }
    void panelsFold()
    {
        QFETCH(int, panel);
        QFETCH(int, height);
        auto frm = makeWindow();
        const auto p = static_cast<TMainFrm::Panel>(panel);
        QCOMPARE(frm->height(), TMainFrm::ClientHeight);
        QList<int> headersBefore;
        for (int i = 0; i < TMainFrm::PanelCount; ++i)
            headersBefore << frm->panelRow(static_cast<TMainFrm::Panel>(i)).Lbl->y();

        QTest::mouseClick(frm->panelRow(p).RightImg, Qt::LeftButton);
        QVERIFY(frm->IsPanelOpen(p));
        QCOMPARE(frm->height(), TMainFrm::ClientHeight + height);
        QVERIFY(frm->panelRow(p).DownImg->isVisible());
        QVERIFY(!frm->panelRow(p).RightImg->isVisible());
        for (int i = 0; i < TMainFrm::PanelCount; ++i) {
            const int expected = headersBefore[i] + (i > panel ? height : 0);
            QCOMPARE(frm->panelRow(static_cast<TMainFrm::Panel>(i)).Lbl->y(), expected);
        }
        const bool* options[] = {&Parameters.Programm.pShowInfo, &Parameters.Programm.pShowTop12,
                                 &Parameters.Programm.pShowRecents, &Parameters.Programm.pShowAutomation};
        QVERIFY(*options[panel]);

        QTest::mouseClick(frm->panelRow(p).DownImg, Qt::LeftButton);
        QVERIFY(!frm->IsPanelOpen(p));
        QVERIFY(!*options[panel]);
        QCOMPARE(frm->height(), TMainFrm::ClientHeight);
        for (int i = 0; i < TMainFrm::PanelCount; ++i)
            QCOMPARE(frm->panelRow(static_cast<TMainFrm::Panel>(i)).Lbl->y(), headersBefore[i]);
    }

    void panelsStackAndReopenAtStart()
    {
        Parameters.Programm.pShowInfo = true;
        Parameters.Programm.pShowAutomation = true;
        auto frm = makeWindow();
        // The first showing opens the panels the options ask for.
        QVERIFY(frm->IsPanelOpen(TMainFrm::InfoPanel));
        QVERIFY(frm->IsPanelOpen(TMainFrm::AutomationPanel));
        QCOMPARE(frm->height(), TMainFrm::ClientHeight + 164 + 92);
        const int automationHeader = frm->panelRow(TMainFrm::AutomationPanel).Lbl->y();
        frm->ShutPanel(TMainFrm::InfoPanel);
        QCOMPARE(frm->height(), TMainFrm::ClientHeight + 92);
        QCOMPARE(frm->panelRow(TMainFrm::AutomationPanel).Lbl->y(), automationHeader - 164);
        QCOMPARE(frm->panelRow(TMainFrm::AutomationPanel).Pnl->y(), 220);
    }

    // With every panel open the window is taller than a small screen (or a screen at scale 2,
    // where this test also runs): it takes the screen's height, and its content scrolls so that
    // the last panel can still be reached.
    void tallWindowFitsTheScreen()
    {
        Parameters.Programm.pShowInfo = true;
        Parameters.Programm.pShowTop12 = true;
        Parameters.Programm.pShowRecents = true;
        Parameters.Programm.pShowAutomation = true;
        auto frm = makeWindow();
        const QRect area = frm->screen()->availableGeometry();
        const int content = TMainFrm::ClientHeight + 164 + 208 + 160 + 92;
        QVERIFY2(content > area.height(), "the screen is large enough to hold the window");
        QTRY_COMPARE(frm->frameGeometry().height(), area.height());
        QVERIFY(frm->frameGeometry().top() >= area.top());
        QVERIFY(frm->frameGeometry().bottom() <= area.bottom());
        auto* scroll = frm->findChild<QScrollArea*>(QStringLiteral("MainScroll"));
        QVERIFY(scroll);
        QWidget* last = frm->automationRow(AutomationRow::Scheduleds).Lbl;
        scroll->ensureWidgetVisible(last);
        const QRect shown(last->mapTo(frm.get(), QPoint(0, 0)), last->size());
        QVERIFY(frm->rect().contains(shown));
        // Shutting the panels gives the window its own height back, without scrolling.
        for (int i = 0; i < TMainFrm::PanelCount; ++i)
            frm->ShutPanel(static_cast<TMainFrm::Panel>(i));
        QCOMPARE(frm->size(), QSize(TMainFrm::ClientWidth, TMainFrm::ClientHeight));
        for (bool* option : {&Parameters.Programm.pShowInfo, &Parameters.Programm.pShowTop12,
                             &Parameters.Programm.pShowRecents, &Parameters.Programm.pShowAutomation})
            *option = false;
    }

    // The keyboard alone works the window: Tab reaches each picture button, Space presses it;
    // the window's own keys still act while a button has the focus.
    void pictureButtonsByKeyboard()
    {
        auto frm = makeWindow();
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        QList<TSimpleImageButton*> buttons{frm->FileBtn, frm->ConfigureBtn, frm->GoBtn, frm->HelpBtn, frm->ExitBtn};
        const QStringList names{"File", "Configure", "Go", "Help", "Exit"};
        QList<int> pressed;
        for (int i = 0; i < buttons.size(); ++i) {
            // Only the press is looked at here, not what the buttons do.
            disconnect(buttons[i], &TSimpleImageButton::clicked, nullptr, nullptr);
            connect(buttons[i], &TSimpleImageButton::clicked, this, [&pressed, i] { pressed << i; });
        }
        frm->setFocus();
        for (int i = 0; i < buttons.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), buttons[i]);
            QCOMPARE(QAccessible::queryAccessibleInterface(buttons[i])->text(QAccessible::Name), names[i]);
            QTest::keyClick(buttons[i], Qt::Key_Space);
            QCOMPARE(pressed.size(), i + 1);
            QCOMPARE(pressed.last(), i);
            QTest::keyClick(buttons[i], Qt::Key_Return);
            QCOMPARE(pressed.size(), i + 2 - 1 + 1);
            pressed.removeLast();
        }
        // Esc during a run still reaches the window through the focused button.
        IsUpdating = true;
        fStop = false;
        QTest::keyClick(frm->ExitBtn, Qt::Key_Escape);
        QVERIFY(fStop);
        IsUpdating = false;
        fStop = false;
    }

    void captionAndMenusFollowTheFileKind()
    {
        auto frm = makeWindow();
        QCOMPARE(frm->windowTitle(), QStringLiteral("<untitled>.dvp - Dorvan 7"));
        QVERIFY(frm->SourceItm->isVisible());
        QVERIFY(!frm->ProfilesItm->isVisible());
        QVERIFY(!frm->SaveItm->isEnabled()); // new and unchanged
        QCOMPARE(frm->FileName2Lbl->text(), QStringLiteral("-"));
        // New, answered "Batch file".
        frm->ExecDialog = [](QDialog& d) { return qobject_cast<TNewDlg*>(&d) ? int(mrNo) : int(mrCancel); };
        frm->NewItmClick();
        QCOMPARE(Parameters.FileType, ftBatch);
        QCOMPARE(frm->windowTitle(), QStringLiteral("<untitled>.dvb - Dorvan 7"));
        QVERIFY(frm->ProfilesItm->isVisible());
        QVERIFY(!frm->SourceItm->isVisible());
        QVERIFY(frm->SaveAsItm->isEnabled());
        // Items whose dialogs are not there are shown but disabled.
        QVERIFY(!frm->ProfilesItm->isEnabled());
        QVERIFY(!frm->OptionsItm->isEnabled());
        QCOMPARE(IsConfiguring, 0);
        // A failed open leaves no file: the file items go.
        frm->ChooseFile = [this](const TMainFrm::FileRequest&) { return m_dir + QStringLiteral("/missing.dvp"); };
        frm->OpenItmClick();
        QCOMPARE(Parameters.FileType, ftUnknown);
        QVERIFY(!frm->SaveItm->isVisible());
        QVERIFY(!frm->OptionsItm->isVisible());
        QVERIFY(!frm->GoBtn->isEnabled());
    }

    void keys()
    {
        auto frm = makeWindow();
        // S with Save disabled (a new file) does nothing; L without a log file name neither.
        Parameters.IsDirty = true;
        Parameters.Log.lFileName.clear();
        frm->UpdateMenu();
        QTest::keyClick(frm.get(), Qt::Key_S);
        QTest::keyClick(frm.get(), Qt::Key_L);
        QVERIFY(m_ui->requests().isEmpty());
        QVERIFY(Parameters.IsDirty);

        // S on a changed file that has a name saves it.
        const QString path = writeProfile(QStringLiteral("keys.dvp"));
        QVERIFY(Parameters.Read(path));
        frm->RefreshAfterChange();
        Parameters.SearchDirectories.add(QStringLiteral("\\keys\\*"));
        Parameters.IsDirty = true;
        frm->UpdateMenu();
        QVERIFY(frm->SaveItm->isEnabled());
        QTest::keyClick(frm.get(), Qt::Key_S);
        QVERIFY(!Parameters.IsDirty);
        cParameters back;
        QVERIFY(back.Read(path));
        QVERIFY(back.SearchDirectories.indexOf(QStringLiteral("\\keys\\*")) >= 0);

        // Esc stops a run, and only a run.
        QTest::keyClick(frm.get(), Qt::Key_Escape);
        QVERIFY(!fStop);
        IsUpdating = true;
        QTest::keyClick(frm.get(), Qt::Key_Escape);
        QVERIFY(fStop);
    }

    void droppedFilesReachTheProfile()
    {
        const QString path = writeProfile(QStringLiteral("drop.dvp"));
        QVERIFY(Parameters.Read(path));
        auto frm = makeWindow();
        frm->RefreshAfterChange();
        QVERIFY(!frm->SaveItm->isEnabled());
        const QString folder = m_dir + QStringLiteral("/Photos");
        QDir().mkpath(folder);
        const QString file = m_dir + QStringLiteral("/report.docx");
        QFile(file).open(QIODevice::WriteOnly);
        const QString relative = TestEnvironment::win(folder).mid(2) + QStringLiteral("\\");

        // A real drop event: the folder with its sub-folders, the file by its extension.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frm.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frm.get(), &drop);
        QVERIFY(Parameters.SearchDirectories.indexOf(relative + QLatin1Char('*')) >= 0);
        QVERIFY(Parameters.CompareFiles.indexOf(QStringLiteral("*.docx")) >= 0);
        QVERIFY(frm->SaveItm->isEnabled());

        // Ctrl: the excluded lists; Shift: the folder alone, the file by its name.
        m_ui->setCtrlHeld(true);
        m_ui->setShiftHeld(true);
        frm->DropFiles({folder, file});
        QVERIFY(Parameters.ExcludeDirectories.indexOf(relative) >= 0);
        QVERIFY(Parameters.ExcludeFiles.indexOf(QStringLiteral("report.docx")) >= 0);
    }

    void saveAsOfNewProfileReadsBack()
    {
        auto frm = makeWindow();
        Parameters.SearchDirectories.add(QStringLiteral("\\Data\\*"));
        Parameters.DestDrive = QStringLiteral("D:");
        Parameters.IsDirty = true;
        TMainFrm::FileRequest asked;
        int configuringDuring = 0;
        frm->ChooseFile = [&](const TMainFrm::FileRequest& r) {
            asked = r;
            configuringDuring = IsConfiguring;
            return m_dir + QStringLiteral("/saved.dvp");
        };
        QVERIFY(frm->SaveAsItmClick());
        QVERIFY(asked.save);
        // A profile never saved is offered the user's documents, not the current folder.
        QCOMPARE(asked.directory, TestEnvironment::home() + QStringLiteral("/Documents"));
        QCOMPARE(configuringDuring, 1);
        QCOMPARE(asked.title, QStringLiteral("Save File"));
        QCOMPARE(asked.filters.first(), QStringLiteral("Profiles (*.dvp)"));
        QCOMPARE(IsConfiguring, 0);
        QCOMPARE(frm->windowTitle(), QStringLiteral("saved.dvp - Dorvan 7"));
        QCOMPARE(Parameters.OldFile[1], win(QStringLiteral("saved.dvp")));
        QCOMPARE(frm->FileName2Lbl->text(), QStringLiteral("saved.dvp"));

        cParameters back;
        QVERIFY(back.Read(win(QStringLiteral("saved.dvp"))));
        QCOMPARE(back.FileType, ftProfile);
        QVERIFY(back.SearchDirectories.indexOf(QStringLiteral("\\Data\\*")) >= 0);
        QCOMPARE(back.DestDrive, QStringLiteral("D:"));
        QVERIFY(back.CompareFiles.indexOf(QStringLiteral("*.*")) >= 0);
    }

    // A bare name typed into the save dialog takes the extension of the file's kind.
    void saveAsTypedNameTakesTheFileKindsExtension_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("saved");
        QTest::newRow("profile") << false << QStringLiteral("b1.dvp");
        QTest::newRow("batch file") << true << QStringLiteral("b2.dvb");
    }
    void saveAsTypedNameTakesTheFileKindsExtension()
    {
        QFETCH(bool, batch);
        QFETCH(QString, saved);
        auto frm = makeWindow();
        if (batch) {
            frm->ExecDialog = [](QDialog& d) { return qobject_cast<TNewDlg*>(&d) ? int(mrNo) : int(mrCancel); };
            frm->NewItmClick();
            QCOMPARE(Parameters.FileType, ftBatch);
        }
        const QString typed = saved.left(2);
        bool answered = false;
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->setDirectory(m_dir);
            auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
            answered = true;
        });
        QVERIFY(frm->SaveAsItmClick());
        QVERIFY(answered);
        QVERIFY2(QFile::exists(m_dir + QLatin1Char('/') + saved), qPrintable(Parameters.FileName));
        QCOMPARE(Parameters.FileName, win(saved));
    }

    void oldFormatAsksBeforeSaving()
    {
        const QString path = writeProfile(QStringLiteral("old.dvp"));
        QVERIFY(Parameters.Read(path));
        auto frm = makeWindow();
        Parameters.OldFileFormat = true;
        Parameters.IsDirty = true;
        m_ui->answer(UserInterface::No);
        QVERIFY(!frm->SaveItmClick());
        QVERIFY(Parameters.IsDirty);
        QVERIFY(m_ui->requests().last().text.contains(QStringLiteral("will be saved in Dorvan 7 format")));
        m_ui->answer(UserInterface::Yes);
        QVERIFY(frm->SaveItmClick());
        QVERIFY(!Parameters.IsDirty);
    }

    // The close query: refused during a run or an open dialog, with the reason held as the
    // shutdown block; a changed file is offered for saving, and an unsaved change stops it.
    void closeQuery_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveSucceeds");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("heldReason");
        QTest::newRow("unchanged") << "clean" << 0 << false << true << "";
        QTest::newRow("during a run") << "running" << 0 << false << false << ShutdownBlock::RunReason;
        QTest::newRow("dialog open") << "configuring" << 0 << false << false << ShutdownBlock::ConfigurationReason;
        QTest::newRow("changed, Cancel") << "dirty" << int(UserInterface::Cancel) << false << false
                                         << ShutdownBlock::SaveReason;
        QTest::newRow("changed, No") << "dirty" << int(UserInterface::No) << false << true << "";
        QTest::newRow("changed, Yes, saved") << "dirty" << int(UserInterface::Yes) << true << true << "";
        QTest::newRow("changed, Yes, Save as cancelled")
            << "dirty" << int(UserInterface::Yes) << false << false << ShutdownBlock::SaveReason;
    }
    void closeQuery()
    {
        QFETCH(QString, state);
        QFETCH(int, answer);
        QFETCH(bool, saveSucceeds);
        QFETCH(bool, closes);
        QFETCH(QString, heldReason);
        auto frm = makeWindow();
        QSignalSpy closed(frm.get(), &TMainFrm::closed);
        frm->ChooseFile = [&](const TMainFrm::FileRequest&) {
            return saveSucceeds ? m_dir + QStringLiteral("/closing.dvp") : QString();
        };
        if (state == QLatin1String("running"))
            IsUpdating = true;
        if (state == QLatin1String("configuring"))
            IsConfiguring = 1;
        if (state == QLatin1String("dirty")) {
            Parameters.IsDirty = true;
            m_ui->answer(UserInterface::Button(answer));
        }
        QCOMPARE(frm->close(), closes);
        QCOMPARE(closed.count(), closes ? 1 : 0);
        QCOMPARE(ShutdownBlock::Held(), heldReason);
        QCOMPARE(m_power.isShutdownBlocked(), !heldReason.isEmpty());
        if (state == QLatin1String("dirty"))
            QCOMPARE(m_ui->requests().first().text, QStringLiteral("Save changes?"));
        IsUpdating = false;
        IsConfiguring = 0;
    }

    // A request from outside to end the program (SIGTERM) while an ordinary dialog is open
    // closes that dialog as Cancel would and then ends the program, after the save question
    // when the file has changed; Cancel there keeps the program.
    void terminationWithADialogOpen_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Top 12") << "TopTwelveDlg" << false << 0 << true;
        QTest::newRow("log viewer") << "ViewLogDlg" << false << 0 << true;
        QTest::newRow("Top 12, changed, No") << "TopTwelveDlg" << true << int(UserInterface::No) << true;
        QTest::newRow("log viewer, changed, Cancel") << "ViewLogDlg" << true << int(UserInterface::Cancel) << false;
    }
    void terminationWithADialogOpen()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, dirty);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        const QString log = m_dir + QStringLiteral("/terminate.log");
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::WriteOnly));
        logFile.write("one line\n");
        logFile.close();
        Parameters.Log.lFileName = TestEnvironment::win(log);
        Parameters.Log.lViewer = 0;
        auto frm = makeWindow();
        frm->ExecDialog = [](QDialog& d) { return d.exec(); };
        TerminationSignal termination;
        connect(&termination, &TerminationSignal::requested, frm.get(), &TMainFrm::TerminationRequested);
        termination.listen();
        QSignalSpy closed(frm.get(), &TMainFrm::closed);
        if (dirty) {
            Parameters.IsDirty = true;
            m_ui->answer(UserInterface::Button(answer));
        }
        // The signal comes while the dialog runs its own loop.
        QString shown;
        QTimer::singleShot(0, frm.get(), [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->objectName();
                // Should the request be lost, the test fails rather than hang on the dialog.
                if (auto* open = qobject_cast<QDialog*>(modal))
                    QTimer::singleShot(5000, open, &QDialog::reject);
            }
            ::raise(SIGTERM);
        });
        (dialog == QLatin1String("TopTwelveDlg") ? frm->TopTwelveItm : frm->ViewItm)->trigger();
        QCOMPARE(shown, dialog);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QTRY_VERIFY(closed.count() > 0 || !m_ui->requests().isEmpty());
        QCOMPARE(closed.count(), closes ? 1 : 0);
        QCOMPARE(frm->isVisible(), !closes);
        if (dirty)
            QCOMPARE(m_ui->requests().first().text, QStringLiteral("Save changes?"));
        QCOMPARE(IsConfiguring, 0);
        Parameters.IsDirty = false;
    }

    // A request from outside to end the program with a changed file brings the save question; a
    // second request while the question shows ends the program without saving, as No would (a
    // session manager asks twice, then kills). A request during the user's own close leaves the
    // user's question alone.
    void secondTerminationEndsWithoutSaving_data()
    {
        QTest::addColumn<bool>("userCloses");
        QTest::addColumn<bool>("closes");
        QTest::newRow("two requests") << false << true;
        QTest::newRow("the user closes, one request") << true << false;
    }
    void secondTerminationEndsWithoutSaving()
    {
        QFETCH(bool, userCloses);
        QFETCH(bool, closes);
        // Questions open as real modal boxes; Cancel when declined, Yes when accepted.
        struct QuestionUi : ScriptedUi
        {
            Button messageBox(const MessageRequest& request) override
            {
                texts << request.text;
                QDialog box;
                box.setObjectName(QStringLiteral("Question"));
                box.setModal(true);
                QTimer::singleShot(0, &box, [this] { whileShown(); });
                // Should the request be lost, the test fails rather than hang on the box.
                QTimer::singleShot(5000, &box, &QDialog::accept);
                return box.exec() == QDialog::Accepted ? Yes : Cancel;
            }
            std::function<void()> whileShown;
            QStringList texts;
        };
        m_ui.reset();
        auto* ui = new QuestionUi;
        m_ui.reset(ui);
        auto frm = makeWindow();
        int saveAs = 0;
        frm->ChooseFile = [&saveAs](const TMainFrm::FileRequest&) {
            ++saveAs;
            return QString(); // Save as is cancelled
        };
        TerminationSignal termination;
        connect(&termination, &TerminationSignal::requested, frm.get(), &TMainFrm::TerminationRequested);
        // Once the window has taken the request, the user answers Yes to a box still open.
        connect(&termination, &TerminationSignal::requested, this, [userCloses] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()); box && userCloses)
                QTimer::singleShot(0, box, &QDialog::accept);
        });
        termination.listen();
        QSignalSpy closed(frm.get(), &TMainFrm::closed);
        Parameters.IsDirty = true;
        ui->whileShown = [] { ::raise(SIGTERM); };
        if (userCloses)
            QCOMPARE(frm->close(), false); // Save as is cancelled
        else
            ::raise(SIGTERM);
        QTRY_VERIFY(closed.count() > 0 || !ui->texts.isEmpty());
        QTRY_COMPARE(closed.count(), closes ? 1 : 0);
        if (closes)
            QCOMPARE(closed.first().first().toInt(), 0);
        QCOMPARE(ui->texts, QStringList{QStringLiteral("Save changes?")});
        QCOMPARE(saveAs, userCloses ? 1 : 0);
        QCOMPARE(frm->isVisible(), !closes);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(Parameters.IsDirty); // nothing was saved
        Parameters.IsDirty = false;
    }

    // A save that fails stops the exit: the changes stay, and so does the file's flag.
    void failedSaveStopsTheExit()
    {
        const QString path = writeProfile(QStringLiteral("gone/../fails.dvp"));
        QVERIFY(!path.isEmpty());
        QVERIFY(Parameters.Read(path));
        auto frm = makeWindow();
        // The folder disappears under the file: writing it again fails.
        Parameters.FileName = win(QStringLiteral("no such folder/fails.dvp"));
        Parameters.IsDirty = true;
        m_ui->answer(UserInterface::Yes);
        QVERIFY(!frm->close());
        QVERIFY(Parameters.IsDirty);
        QVERIFY(frm->isVisible());
        QCOMPARE(m_ui->requests().first().text, QStringLiteral("Save changes to %1?").arg(Parameters.FileName));
    }

    // The dialog protocol: the novice warning first, IsConfiguring and the shutdown block held
    // while the dialog is open, the refreshers only after OK.
    void dialogProtocol()
    {
        auto frm = makeWindow();
        int created = 0;
        QStringList held;
        frm->setDialogFactory(TMainFrm::ConfigDialog::Source, [&](QWidget* parent) {
            ++created;
            return std::make_unique<QDialog>(parent);
        });
        QVERIFY(frm->SourceItm->isEnabled());
        int noviceAnswer = mrNo;
        bool tick = false;
        int dialogResult = QDialog::Accepted;
        frm->ExecDialog = [&](QDialog& d) {
            held << ShutdownBlock::Held() + QStringLiteral(" ") + QString::number(IsConfiguring);
            if (auto* novice = qobject_cast<TNoviceDlg*>(&d)) {
                novice->ShutUpChk->setChecked(tick);
                novice->done(noviceAnswer);
                return noviceAnswer;
            }
            return dialogResult;
        };
        Parameters.Runs = 3;
        frm->SourceItm->trigger();
        QCOMPARE(created, 0);
        QCOMPARE(IsConfiguring, 0);
        QCOMPARE(Parameters.Runs, 3);
        QCOMPARE(ShutdownBlock::Held(), QString());
        QCOMPARE(held, QStringList{ShutdownBlock::ConfigurationReason + QStringLiteral(" 1")});

        // Ticking "Don't show this warning" counts even with No.
        tick = true;
        frm->SourceItm->trigger();
        QCOMPARE(created, 0);
        QCOMPARE(Parameters.Runs, 10);

        // From ten runs on, no warning: the dialog comes at once.
        held.clear();
        QVERIFY(frm->Configure(
            QStringLiteral("SOURCE"), true,
            [&](QWidget* parent) {
                ++created;
                return std::make_unique<QDialog>(parent);
            },
            [&] { held << QStringLiteral("refreshed"); }));
        QCOMPARE(created, 1);
        QCOMPARE(held, (QStringList{ShutdownBlock::ConfigurationReason + QStringLiteral(" 1"), "refreshed"}));
        dialogResult = QDialog::Rejected;
        held.clear();
        QVERIFY(!frm->Configure(
            QStringLiteral("SOURCE"), true, [](QWidget* parent) { return std::make_unique<QDialog>(parent); },
            [&] { held << QStringLiteral("refreshed"); }));
        QVERIFY(!held.contains(QStringLiteral("refreshed")));
        // An exception inside a dialog is reported under its title and the window stays usable.
        QVERIFY(!frm->Configure(QStringLiteral("SOURCE"), false,
                                [](QWidget*) -> std::unique_ptr<QDialog> { throw std::runtime_error("broken"); }, {}));
        QCOMPARE(IsConfiguring, 0);
        QVERIFY(m_ui->requests().last().text.contains(QStringLiteral("SOURCE")));
    }

    // The first showing opens the command line's file and arms its automation.
    void startupArmsAutomation_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("runArmed");
        QTest::newRow("plain") << false << false << true << true;
        QTest::newRow("Shift") << false << true << true << false;
        QTest::newRow("Ctrl") << true << false << false << false;
    }
    void startupArmsAutomation()
    {
        QFETCH(bool, ctrl);
        QFETCH(bool, shift);
        QFETCH(bool, opened);
        QFETCH(bool, runArmed);
        const QString path = writeProfile(QStringLiteral("auto.dvp"), [](cParameters& p) { p.AutoRun = true; });
        ProgramInfo::setParametersOverride({path});
        m_ui->setCtrlHeld(ctrl);
        m_ui->setShiftHeld(shift);
        auto frm = makeWindow();
        QCOMPARE(frm->windowTitle(),
                 opened ? QStringLiteral("auto.dvp - Dorvan 7") : QStringLiteral("<untitled>.dvp - Dorvan 7"));
        QCOMPARE(frm->Delay2Tmr.isActive(), runArmed);
        QVERIFY(!frm->Delay1Tmr.isActive());
        // Armed, it waits while a dialog is open and runs on the first tick after.
        if (runArmed) {
            QList<cCallType> runs;
            frm->RunDriver = [&](quint8, cCallType ct, bool) {
                runs << ct;
                return rtOK;
            };
            IsConfiguring = 1;
            QTest::qWait(700);
            QVERIFY(runs.isEmpty());
            IsConfiguring = 0;
            QTRY_COMPARE(runs.size(), 1);
            QCOMPARE(runs.first(), ctOpen);
            QVERIFY(!frm->Delay2Tmr.isActive());
        }
    }

    void muteStart()
    {
        // Offscreen there is no tray: the icon is not handed to the platform, which would warn.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("systemTrayWindowChanged")));
        const QString path =
            writeProfile(QStringLiteral("mute.dvp"), [](cParameters& p) { p.AutoRun = p.TrayIcon1 = true; });
        ProgramInfo::setParametersOverride({QStringLiteral("/mute"), path});
        MuteMode = true;
        auto frm = makeWindow(false);
        // Opened and armed at creation; never shown; the tray at once, without Restore.
        QCOMPARE(frm->windowTitle(), QStringLiteral("mute.dvp - Dorvan 7"));
        QVERIFY(frm->Delay2Tmr.isActive());
        QVERIFY(!frm->Delay1Tmr.isActive());
        QVERIFY(frm->TrayIconVisible());
        QVERIFY(!frm->TrayRestoreItm->isVisible());
        QCOMPARE(frm->TrayIcn->toolTip(), QStringLiteral("mute.dvp - Dorvan 7 MUTE"));
        QVERIFY(!frm->isVisible());
        frm->TrayIconClick();
        QVERIFY(!frm->isVisible());
    }

    // A mute window is made without what only a person looking at it needs (the pictures, the
    // fitted titles and captions): minimised, it has none of it; restored, it looks exactly as a
    // window opened normally does.
    void muteWindowIsPreparedWhenRestored()
    {
        const auto looks = [](TMainFrm& frm) {
            QStringList facts;
            for (const char* name : {"InfoLbl", "InfoBvl", "Top12Lbl", "Top12Bvl", "RecentsLbl", "RecentsBvl",
                                     "AutomationLbl", "AutomationBvl"}) {
                const QWidget* w = frm.findChild<QWidget*>(QString::fromLatin1(name));
                facts << QStringLiteral("%1 %2,%3 %4x%5")
                             .arg(QString::fromLatin1(name))
                             .arg(w->x())
                             .arg(w->y())
                             .arg(w->width())
                             .arg(w->height());
            }
            for (const char* name : {"RunLbl", "ShutdownLbl", "ScheduledsLbl"})
                facts << frm.findChild<QLabel*>(QString::fromLatin1(name))->text();
            for (const TSimpleImageButton* b : {frm.FileBtn, frm.ConfigureBtn, frm.GoBtn, frm.HelpBtn, frm.ExitBtn}) {
                const QImage shown = b->pixmap().toImage();
                const QImage pressed = b->PicturePressed().toImage();
                facts << QStringLiteral("%1 %2 %3")
                             .arg(b->objectName())
                             .arg(qHashBits(shown.constBits(), size_t(shown.sizeInBytes())))
                             .arg(qHashBits(pressed.constBits(), size_t(pressed.sizeInBytes())));
            }
            return facts;
        };
        QStringList normal;
        {
            auto frm = makeWindow();
            normal = looks(*frm);
        }

        MuteMode = true;
        auto frm = makeWindow(false);
        QVERIFY(frm->MuteWithoutTray());
        frm->showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(frm->HelpBtn->pixmap().isNull());
        QVERIFY(frm->findChild<QLabel*>(QStringLiteral("RunLbl"))->text().isEmpty());
        frm->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
        QCOMPARE(looks(*frm), normal);
    }

    void muteStartWithUnreadableFileEnds()
    {
        ProgramInfo::setParametersOverride({QStringLiteral("/mute"), win(QStringLiteral("absent.dvp"))});
        MuteMode = true;
        auto frm = makeWindow(false);
        QSignalSpy exit(frm.get(), &TMainFrm::exitRequested);
        QVERIFY(exit.wait(1000));
        QCOMPARE(exit.first().first().toInt(), 2);
        // Nobody could see a box: the error goes to standard error instead.
        QVERIFY(m_ui->requests().isEmpty());
    }

    // After a run the program ends when the file asks for it, unless Shift is held; its exit
    // status tells the run's result.
    void exitAfterRun_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("exitCode"); // -1: no exit
        QTest::newRow("success") << int(rtOK) << false << 0;
        QTest::newRow("cancelled") << int(rtCancel) << false << 1;
        QTest::newRow("errors") << int(rtError) << false << 2;
        QTest::newRow("Shift held") << int(rtOK) << true << -1;
    }
    void exitAfterRun()
    {
        QFETCH(int, result);
        QFETCH(bool, shift);
        QFETCH(int, exitCode);
        const QString path = writeProfile(QStringLiteral("exit.dvp"), [](cParameters& p) { p.AutoExit = true; });
        QVERIFY(Parameters.Read(path));
        auto frm = makeWindow();
        frm->RefreshAfterChange();
        QSignalSpy exit(frm.get(), &TMainFrm::exitRequested);
        QStringList during;
        frm->RunDriver = [&](quint8 cm, cCallType ct, bool mustSave) {
            during << QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(cm)
                          .arg(ct)
                          .arg(mustSave)
                          .arg(frm->isEnabled())
                          .arg(ShutdownBlock::Held());
            return cResultType(result);
        };
        m_ui->setShiftHeld(shift);
        frm->Go(ctManually);
        QCOMPARE(during, QStringList{QStringLiteral("255 0 1 0 ") + ShutdownBlock::RunReason});
        QCOMPARE(exit.count(), exitCode < 0 ? 0 : 1);
        if (exitCode >= 0)
            QCOMPARE(exit.first().first().toInt(), exitCode);
        QVERIFY(!IsUpdating);
        QVERIFY(frm->isEnabled());
        QCOMPARE(ShutdownBlock::Held(), QString());
    }

    void goWaitsForDialogsAndAsksToSave()
    {
        const QString path = writeProfile(QStringLiteral("go.dvp"), [](cParameters& p) { p.AutoExit = true; });
        QVERIFY(Parameters.Read(path));
        auto frm = makeWindow();
        int runs = 0;
        frm->RunDriver = [&](quint8, cCallType, bool) {
            ++runs;
            return rtOK;
        };
        IsConfiguring = 1;
        frm->Go(ctManually);
        QCOMPARE(runs, 0);
        IsConfiguring = 0;
        // A changed file that ends the program after its run: asked first; Cancel runs nothing.
        Parameters.IsDirty = true;
        m_ui->answer(UserInterface::Cancel);
        frm->Go(ctManually);
        QCOMPARE(runs, 0);
        m_ui->answer(UserInterface::No);
        frm->Go(ctManually);
        QCOMPARE(runs, 1);
        QVERIFY(!Parameters.IsDirty);
        // Without a run driver nothing runs and the result is no success.
        frm->RunDriver = nullptr;
        QSignalSpy exit(frm.get(), &TMainFrm::exitRequested);
        frm->Go(ctManually);
        QCOMPARE(exit.first().first().toInt(), 2);
    }

    // Minimising hides the window into the tray, and a click brings it back; on a desktop
    // without a tray it stays an ordinary minimised window, which can be restored.
    void minimiseToTray_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }
    void minimiseToTray()
    {
        QFETCH(bool, tray);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("systemTrayWindowChanged")));
        const auto savedTray = TMainFrm::TrayAvailable;
        TMainFrm::TrayAvailable = [tray] { return tray; };
        const QString path = writeProfile(QStringLiteral("tray.dvp"), [](cParameters& p) { p.TrayIcon1 = true; });
        QVERIFY(Parameters.Read(path));
        auto frm = makeWindow();
        frm->RefreshAfterChange();
        frm->showMinimized();
        if (tray) {
            QTRY_VERIFY(!frm->isVisible());
            QVERIFY(frm->TrayIconVisible());
            frm->TrayIconClick();
            QVERIFY(frm->isVisible());
            QVERIFY(!frm->TrayIconVisible());
        } else {
            QCoreApplication::processEvents(); // the minimise handling is queued: let it run
            QVERIFY(frm->isVisible());
            QVERIFY(frm->isMinimized());
            QVERIFY(!frm->TrayIconVisible());
        }
        TMainFrm::TrayAvailable = savedTray;
    }
};

DORVAN_GUI_TEST_MAIN(TestMainFrm)
#include "tst_mainfrm.moc"
