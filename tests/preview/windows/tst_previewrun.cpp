#include "engine/Candidates.h"
#include "engine/RunDriver.h"
#include "engine/RunExecution.h"
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "foundation/Variables.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MainFrm.h"
#include "platform/ProgramInfo.h"
#include "preview/windows/HardcopyDlg.h"
#include "preview/windows/InfoWnd.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/PreviewInstall.h"
#include "preview/windows/PreviewListBox.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"

#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>

// Whole runs with the preview on, on temporary trees mapped as "S:" and "D:": the real preview
// window is answered by driving it, and what the run does afterwards is checked on disk.

namespace {

const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));

// The seam of these runs: the scripted answers for message boxes, and the real preview window.
class PreviewUi final : public UserInterface
{
public:
    explicit PreviewUi(ScriptedUi& scripted) : m_scripted(scripted) { UserInterface::setInstance(this); }
    ~PreviewUi() override { UserInterface::setInstance(&m_scripted); }
    PreviewUi(const PreviewUi&) = delete;
    PreviewUi& operator=(const PreviewUi&) = delete;

    Button messageBox(const MessageRequest& request) override { return m_scripted.messageBox(request); }
    void timedError(const QString& caption, const QStringList& lines) override
    {
        m_scripted.timedError(caption, lines);
    }
    bool showPreview() override { return ExecPreview(nullptr); }

private:
    ScriptedUi& m_scripted;
};

// Runs `drive` on a window of the class `Window` once it is the active modal window.
template <class Window>
void whenModal(const std::function<void(Window&)>& drive)
{
    QTimer::singleShot(0, [drive] {
        if (auto* w = qobject_cast<Window*>(QApplication::activeModalWidget()))
            drive(*w);
        else
            whenModal<Window>(drive);
    });
}

void whenPreviewShows(const std::function<void(TListDlg&)>& drive)
{
    whenModal<TListDlg>(drive);
}

// Clicks Cancel in the print's progress window as soon as it shows.
class CancelPrinting : public QObject
{
public:
    bool clicked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* info = qobject_cast<TInfoWnd*>(watched); info && event->type() == QEvent::Show) {
            QTest::mouseClick(info->CancelBtn, Qt::LeftButton);
            clicked = !info->CancelBtn->isEnabled();
        }
        return false;
    }
};

int rowOf(const TListDlg& dlg, const QString& filen)
{
    for (int row = 0; row < dlg.Model.Count(); ++row) {
        if (const cCandidate* pc = dlg.Model.Pair(row); pc && pc->Filen == filen)
            return row;
    }
    return -1;
}

void click(TListDlg& dlg, int row, int x)
{
    QTest::mouseClick(dlg.List->viewport(), Qt::LeftButton, {}, QPoint(x, dlg.List->ItemRect(row).center().y()));
}

} // namespace

class TestPreviewRun : public QObject
{
    Q_OBJECT

    void setUpTrees(SyncTree& tree)
    {
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "alpha");
        SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), Old, "beta");
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/c.txt"), Old, "gamma");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/old.txt"), Old, "old");
        tree.setUpBackupProfile();
        cParameters& p = Parameters;
        p.CreateSrcDirs = p.CreateDestDirs = true;
        p.ShowPreview = true;
        p.Event5Sound = false;
    }

private slots:
    void init()
    {
        fStop = false;
        ProgramInfo::setParametersOverride({});
        VariableSources::setClock({});
        SetRunPause([](qint32) {});
    }
    void cleanup()
    {
        ProgramInfo::clearParametersOverride();
        SetRunPause(nullptr);
    }

    // Cancel in the preview stops the run before anything is copied or deleted.
    void cancelCopiesNothing()
    {
        SyncTree tree;
        setUpTrees(tree);
        ScriptedUi scripted;
        PreviewUi ui(scripted);
        int rows = 0;
        whenPreviewShows([&](TListDlg& dlg) {
            rows = dlg.Model.Count();
            QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtCancel);
        QCOMPARE(rows, 5); // two folders, three pairs (old.txt is not the backup's concern)
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("<missing>"));
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/sub/c.txt")), QByteArray("<missing>"));
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/old.txt")), QByteArray("old"));
        QCOMPARE(SyncTree::contents(tree.src() + QStringLiteral("/a.txt")), QByteArray("alpha"));
    }

    // OK after changing categories in the window: the run copies exactly the pairs the preview
    // showed as forward, and nothing else.
    void okCarriesOutWhatWasShown()
    {
        SyncTree tree;
        setUpTrees(tree);
        ScriptedUi scripted;
        PreviewUi ui(scripted);
        QStringList shownForward;
        QString forwardTotal;
        whenPreviewShows([&](TListDlg& dlg) {
            // a.txt: a click on its arrow advances it to skip; the folder \sub\ is set to skip
            // with the button.
            const int a = rowOf(dlg, QStringLiteral("a"));
            click(dlg, a, dlg.Drawing.ArrowColumn(dlg.List->viewport()->width()) + 10);
            const int sub = dlg.Model.FindFolder(rowOf(dlg, QStringLiteral("c")));
            click(dlg, sub, 80);
            QTest::mouseClick(dlg.SkipBtn, Qt::LeftButton);
            for (int row = 0; row < dlg.Model.Count(); ++row) {
                if (const cCandidate* pc = dlg.Model.Pair(row); pc && (pc->Flags & cfForward))
                    shownForward << pc->Filen + pc->Ext;
            }
            forwardTotal = dlg.ForwardTotalLbl->text();
            QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(shownForward, QStringList{QStringLiteral("b.txt")});
        QCOMPARE(forwardTotal, QStringLiteral("1"));
        QCOMPARE(cForward, 1);
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/b.txt")), QByteArray("beta"));
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("<missing>"));
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/sub/c.txt")), QByteArray("<missing>"));
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/old.txt")), QByteArray("old"));
    }

    // A print cancelled from the preview ends the print, not the run: the window's commands
    // find the stop flag as it was, and OK copies. Whatever the flag says when the window
    // closes, its result decides.
    void cancelledPrintKeepsTheRun()
    {
        SyncTree tree;
        setUpTrees(tree);
        ScriptedUi scripted;
        PreviewUi ui(scripted);
        QTemporaryDir out;
        ThePrinter().setOutputFormat(QPrinter::PdfFormat);
        ThePrinter().setOutputFileName(out.filePath(QStringLiteral("preview.pdf")));
        CancelPrinting cancel;
        bool stoppedAfterPrint = true;
        whenPreviewShows([&](TListDlg& dlg) {
            dlg.HasPrinter = [] { return true; };
            whenModal<THardcopyDlg>([&cancel](THardcopyDlg& print) {
                qApp->installEventFilter(&cancel);
                QTest::mouseClick(print.OkBtn, Qt::LeftButton);
                qApp->removeEventFilter(&cancel);
            });
            QTest::mouseClick(dlg.PrintBtn, Qt::LeftButton);
            stoppedAfterPrint = fStop;
            fStop = true;
            QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QVERIFY(cancel.clicked);
        QVERIFY(!stoppedAfterPrint);
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("alpha"));
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/sub/c.txt")), QByteArray("gamma"));
    }

    // The program's start-up puts the window behind the seam of the main window's runs.
    void installedBehindTheSeam()
    {
        WidgetUserInterface ui;
        TMainFrm frm(&ui);
        InstallPreviewWindow(frm, ui);
        Candidates.Clear();
        Folders.Clear();
        Parameters = cParameters();
        Parameters.InitProfile();
        Parameters.SrcDirectories.add(QStringLiteral("\\"));
        cFileInfo side;
        side.LastWriteTime = 133000000000000000ULL;
        Candidates.Emplace(0, QStringLiteral("a"), QStringLiteral(".txt"), side, cFileInfo(), quint16(cfForward));
        MakeFolders();
        QWidget* parent = nullptr;
        whenPreviewShows([&](TListDlg& dlg) {
            parent = dlg.parentWidget();
            QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
        });
        QVERIFY(ui.showPreview());
        QCOMPARE(parent, &frm);
        Folders.Clear();
        Candidates.Clear();
    }
};

DORVAN_GUI_TEST_MAIN(TestPreviewRun)
#include "tst_previewrun.moc"
