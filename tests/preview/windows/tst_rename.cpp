/*
 * GUI tests for the preview's rename commands, run against real source and destination folders.
 * `init` builds a fresh `SyncTree` and sets `Parameters`. `RenameUi` is then installed as the
 * `UserInterface`: it records every box's kind and passes the answer on to the `ScriptedUi`. Each
 * test creates files, registers pairs with `pair()`, and opens the preview with `preview()`, which
 * also snapshots both trees. It then selects rows and presses F6, Shift+F6 or Ctrl+F6. The modal
 * dialogs this opens are driven by callbacks armed beforehand with `whenShown`, because the key
 * press does not return until they close. Afterwards the test checks the disk listings, the
 * candidates, the log and the recorded requests.
 */
#include "engine/Candidates.h"
#include "engine/RunDriver.h"
#include "engine/RunExecution.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/Variables.h"
#include "platform/Faults.h"
#include "platform/ProgramInfo.h"
#include "preview/PairRename.h"
#include "preview/windows/FileNameInputDlg.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/ListRemoveDlg.h"
#include "preview/windows/MultiRenameDlg.h"
#include "preview/windows/PreviewInstall.h"
#include "preview/windows/PreviewListBox.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cerrno>
#include <functional>

// The preview's rename commands on real trees mapped as "S:" and "D:": the name dialog, the
// checks against the preview's pairs and the files and folders on disk, both sides or neither,
// the one-sided files renamed like their counterparts two at a time or matched by size and
// time. Every refusal leaves the trees on disk exactly as they were.

namespace {

// One fixed timestamp shared by almost every file, so that only size or content decides a
// comparison; tests that need a time difference derive it with `addSecs` or `addDays`.
const QDateTime When(QDate(2024, 3, 1), QTime(10, 0));

// The seam of these tests: the scripted answers, with the kind of every box, and a look at the
// preview's rows while a box is open (a box lets the preview repaint).
class RenameUi final : public UserInterface
{
public:
    // Installs itself as the global user interface while it lives; the destructor puts the
    // scripted one back, so this object must be destroyed before the `ScriptedUi` it refers to.
    explicit RenameUi(ScriptedUi& scripted) : m_scripted(scripted) { UserInterface::setInstance(this); }
    ~RenameUi() override { UserInterface::setInstance(&m_scripted); }
    RenameUi(const RenameUi&) = delete;
    RenameUi& operator=(const RenameUi&) = delete;

    // The kind is recorded before the hook runs and before the scripted answer is fetched, so
    // `kinds` lists every box in order, whatever it is answered.
    Button messageBox(const MessageRequest& request) override
    {
        kinds << request.kind;
        if (whileOpen)
            whileOpen();
        return m_scripted.messageBox(request);
    }
    // Timed errors are forwarded but not added to `kinds`, so only message boxes are counted
    // there.
    void timedError(const QString& caption, const QStringList& lines) override
    {
        m_scripted.timedError(caption, lines);
    }
    // Used when a whole run asks for the preview; `ExecPreview` is called with no parent.
    bool showPreview() override { return ExecPreview(nullptr); }

    // One entry per message box, in the order the boxes were asked for.
    QList<MessageKind> kinds;
    // Optional hook that runs while each box is open, before its answer; tests use it to inspect
    // the preview at that moment.
    std::function<void()> whileOpen;

private:
    ScriptedUi& m_scripted;
};

// Runs `drive` on the next modal dialog of type T once it is shown.
template <class T>
void whenShown(std::function<void(T&)> drive)
{
    // A zero-delay timer fires the next time the event loop spins, which is inside the modal loop
    // started by the key press that follows. If the active modal widget is not yet a `T`, the
    // timer is re-armed and polled again on the next loop turn, so `drive` runs exactly once, on
    // the first matching dialog.
    QTimer::singleShot(0, [drive] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget()))
            drive(*dlg);
        else
            whenShown<T>(drive);
    });
}

// Every file and folder below a host folder with its contents, for "nothing changed".
QStringList listing(const QString& root)
{
    QStringList result;
    // Hidden entries are included and subfolders are walked, so any change anywhere below the root
    // alters the result.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The entry is the path relative to the root. A folder gets a trailing "/" and a file gets
        // "=" plus its contents, so "a/report.txt" holding "S" gives "/a/report.txt=S".
        result << path.mid(root.size()) +
                      (info.isDir() ? QStringLiteral("/") : QLatin1Char('=') + SyncTree::contents(path));
    }
    // Sorted so the iteration order of `QDirIterator` cannot make two equal trees compare
    // different.
    result.sort();
    return result;
}

} // namespace

// Each test slot gets a fresh tree and fresh user-interface objects from `init`, and `cleanup`
// tears them down.
class TestRename : public QObject
{
    Q_OBJECT

    std::unique_ptr<SyncTree> m_tree;
    // Holds the scripted answers and the list of requests that every test inspects.
    std::unique_ptr<ScriptedUi> m_scripted;
    // Declared after `m_scripted` and reset before it in `cleanup`, because its destructor
    // reinstalls `m_scripted` as the instance.
    std::unique_ptr<RenameUi> m_ui;
    // Snapshot of both trees taken when the preview opened; refusals are checked against it for
    // "nothing changed on disk".
    QStringList m_before;

    // Host paths for a relative path with forward slashes; the tests pass these to `SyncTree`,
    // while `pair()` reads the same files through the "S:" and "D:" names.
    QString src(const QString& rel) const { return m_tree->src() + QLatin1Char('/') + rel; }
    QString dest(const QString& rel) const { return m_tree->dest() + QLatin1Char('/') + rel; }

    // A pair of directory `dir` (0 "\", 1 "\a\") read from disk: its sides are the files that
    // exist under `key` there.
    cCandidate* pair(int dir, const QString& key, quint16 flags = cfSkip)
    {
        // Builds the lookup path from the mapped drive, the directory entry and the key. For
        // example, `dir` 1 and "report.txt" give "S:\a\report.txt" and "D:\a\report.txt"; a side
        // that does not exist yields a `cFileInfo` whose `Exists()` is false.
        cFileInfo s;
        cFileInfo d;
        QString actual;
        GetFileInfo(Parameters.SrcDrive0 + Parameters.SrcDirectories[dir] + key, s, actual);
        GetFileInfo(Parameters.DestDrive0 + Parameters.DestDirectories[dir] + key, d, actual);
        // The key is split at its last dot, with the dot kept in the extension: "report.txt" gives
        // "report" and ".txt", and "mine." gives "mine" and ".". Every key used here contains a
        // dot.
        const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
        // A forward copy needs a source, so a forward flag on a pair without a source file falls
        // back to skip.
        if (flags & cfForward && !s.Exists())
            flags = cfSkip;
        // The new candidate is owned by `Candidates`. The returned pointer stays valid until the
        // list is cleared or the pair is dropped by a rename.
        return Candidates.Emplace(dir, key.left(dot), key.mid(dot), s, d, flags);
    }

    std::unique_ptr<TListDlg> preview()
    {
        // Sorting and building the folder rows must happen after every `pair()` call and before
        // the dialog is created, because the dialog's rows are built from them.
        SortCandidates();
        MakeFolders();
        auto dlg = std::make_unique<TListDlg>();
        dlg->show();
        dlg->activateWindow();
        // A window that fails to become active only produces a warning; the key presses below are
        // sent to the list regardless.
        if (!QTest::qWaitForWindowActive(dlg.get()))
            qWarning("window not active");
        // Taken after all files were made and the preview is shown, so it is the baseline for
        // every "unchanged" comparison.
        m_before = snapshot();
        return dlg;
    }

    QStringList snapshot() const
    {
        // The "|" separator keeps the two trees apart, so a file that vanished from one side and
        // appeared on the other still changes the snapshot.
        return listing(m_tree->src()) + QStringList{QStringLiteral("|")} + listing(m_tree->dest());
    }

    // Selects exactly the rows of these pairs and analyses the selection.
    static void select(TListDlg& dlg, std::initializer_list<const cCandidate*> pairs)
    {
        // The previous selection is cleared first. The last pair given also becomes the current
        // row. `ListClick` then analyses the selection, which is what enables or disables the
        // rename items checked later.
        dlg.Model.SelectAll(false);
        for (const cCandidate* pc : pairs) {
            const int row = dlg.Model.FindObject(pc);
            QVERIFY(row >= 0);
            dlg.Model.SetSelected(row, true);
            dlg.Model.ItemIndex = row;
        }
        dlg.ListClick();
    }

    // Looks an action up by its object name; the result is null when no such action exists.
    static QAction* item(TListDlg& dlg, const char* name) { return dlg.findChild<QAction*>(QLatin1String(name)); }

    // F6 on the selected pair, typing `name` into the name dialog and pressing OK.
    static void rename1(TListDlg& dlg, const QString& name, QStringList* counts = nullptr)
    {
        // The callback is armed before F6 because the name dialog is modal and `keyClick` returns
        // only after it closes. When `counts` is given, it receives the prefilled name and both
        // length labels before typing, then both labels again after typing.
        whenShown<TFileNameInputDlg>([name, counts](TFileNameInputDlg& input) {
            if (counts)
                *counts << input.InputEdt->text() << input.Count1bLbl->text() << input.Count2bLbl->text();
            // Selecting all first makes the typed text replace the prefilled name instead of
            // extending it.
            input.InputEdt->selectAll();
            QTest::keyClicks(input.InputEdt, name);
            if (counts)
                *counts << input.Count1bLbl->text() << input.Count2bLbl->text();
            QTest::mouseClick(input.OKBtn, Qt::LeftButton);
        });
        dlg.List->setFocus();
        // F6 would do nothing on a selection the analysis rejected, so the enabled item is checked
        // first.
        QVERIFY(item(dlg, "Rename1Itm")->isEnabled());
        QTest::keyClick(dlg.List, Qt::Key_F6);
    }

    QStringList texts() const
    {
        // The texts of all boxes shown through the scripted interface, in order; an empty list
        // means no box appeared.
        QStringList result;
        for (const ScriptedUi::Request& r : m_scripted->requests())
            result << r.text;
        return result;
    }

private slots:
    void init()
    {
        m_tree = std::make_unique<SyncTree>();
        m_scripted = std::make_unique<ScriptedUi>();
        m_ui = std::make_unique<RenameUi>(*m_scripted);
        // The profile is set up before the drives and directories are adjusted, so the settings
        // below take effect on top of it.
        m_tree->setUpBackupProfile();
        cParameters& p = Parameters;
        p.SrcDrive0 = QStringLiteral("S:");
        p.DestDrive0 = QStringLiteral("D:");
        // Directory 0 is the root "\" and directory 1 is "\a\"; these are the indexes `pair()`
        // takes.
        for (const char* d : {"\\", "\\a\\"}) {
            p.SrcDirectories.add(QString::fromLatin1(d));
            p.DestDirectories.add(QString::fromLatin1(d));
        }
        p.ThisSortMode = smPath;
        p.Preview.pOpenFolders = true;
        // Starting with no pairs and no folders makes `Candidates.Count()` checks exact.
        Candidates.Clear();
        Folders.Clear();
    }
    void cleanup()
    {
        // Cleared first so an injected fault cannot reach the next test. The log may still be open
        // when a test failed before closing it.
        Faults::clear();
        if (MyLog.isOpen())
            MyLog.Close();
        Folders.Clear();
        Candidates.Clear();
        // The preview globals are emptied before the interfaces, and `m_ui` goes before
        // `m_scripted` for the reason given at its declaration.
        m_ui.reset();
        m_scripted.reset();
        m_tree.reset();
    }

    // F6 on a pair with both sides renames both files, logs both renames, and changes the pair
    // in place; the dialog shows the paths' lengths while the name is typed.
    void renamesBothSides()
    {
        SyncTree::makeFile(src("a/report.txt"), When, "S");
        SyncTree::makeFile(dest("a/report.txt"), When, "D");
        cCandidate* pc = pair(1, QStringLiteral("report.txt"));
        // A second row is listed so that the renamed pair's unchanged row index shows it was
        // changed in place, not removed and added again.
        pair(1, QStringLiteral("zeta.txt"));
        auto dlg = preview();
        // Opened before the rename so both renames are written to the log read at the end.
        MyLog.Open();
        select(*dlg, {pc});
        const int row = dlg->Model.FindObject(pc);
        QStringList counts;
        // The expected lengths follow from the five-character prefix: "report.txt" has 10
        // characters, giving 15, and "summary.doc" has 11, giving 16.
        rename1(*dlg, QStringLiteral("summary.doc"), &counts);
        // "S:\a\" and "D:\a\" are five characters each.
        QCOMPARE(counts, (QStringList{"report.txt", "15", "15", "16", "16"}));
        // A plain rename with no conflict asks nothing.
        QVERIFY(m_scripted->requests().isEmpty());
        QCOMPARE(SyncTree::contents(src("a/summary.doc")), QByteArray("S"));
        QCOMPARE(SyncTree::contents(dest("a/summary.doc")), QByteArray("D"));
        // The old source name must no longer exist after the rename.
        QCOMPARE(SyncTree::contents(src("a/report.txt")), QByteArray("<missing>"));
        QCOMPARE(pc->Filen, QStringLiteral("summary"));
        QCOMPARE(pc->Ext, QStringLiteral(".doc"));
        // The row index is the same as before the rename.
        QCOMPARE(dlg->Model.FindObject(pc), row);
        MyLog.Close();
        const QString log = m_tree->readLog();
        QVERIFY2(log.contains(QStringLiteral("S:\\a\\report.txt")) &&
                     log.contains(QStringLiteral("S:\\a\\summary.doc")),
                 qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("D:\\a\\report.txt")) &&
                log.contains(QStringLiteral("D:\\a\\summary.doc")));
    }

    // One-sided files are renamed on their side; only the name part of a typed path counts; a
    // name without a dot has no extension; a change of case alone is a rename.
    void renamesOneSide_data()
    {
        // The one file exists on one side only, chosen by `inSource`. `hostName` is what must
        // appear on disk afterwards, and `ext` is the pair's expected extension.
        QTest::addColumn<bool>("inSource");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("ext");
        QTest::newRow("source only") << true << "new.doc"
                                     << "new.doc"
                                     << ".doc";
        QTest::newRow("destination only") << false << "new.doc"
                                          << "new.doc"
                                          << ".doc";
        // Only "new.doc" is taken from the typed path; the drive and folders are ignored.
        QTest::newRow("typed path") << true << "C:\\temp\\new.doc"
                                    << "new.doc"
                                    << ".doc";
        // A name without a dot gets "." as its extension while the file on disk stays "NOTES".
        QTest::newRow("no extension") << false << "NOTES"
                                      << "NOTES"
                                      << ".";
        // "report.txt" to "Report.txt" differs only in case and is still carried out.
        QTest::newRow("case only") << true << "Report.txt"
                                   << "Report.txt"
                                   << ".txt";
    }
    void renamesOneSide()
    {
        QFETCH(bool, inSource);
        QFETCH(QString, typed);
        QFETCH(QString, hostName);
        QFETCH(QString, ext);
        SyncTree::makeFile((inSource ? src("report.txt") : dest("report.txt")), When, "x");
        cCandidate* pc = pair(0, QStringLiteral("report.txt"));
        auto dlg = preview();
        select(*dlg, {pc});
        rename1(*dlg, typed);
        // Each of these renames completes without any box.
        QCOMPARE(texts(), QStringList());
        const QString root = inSource ? m_tree->src() : m_tree->dest();
        // The file's side must contain exactly one file, under the new name.
        QCOMPARE(QDir(root).entryList(QDir::Files), QStringList{hostName});
        QCOMPARE(pc->Ext, ext);
        // The pair's name and extension rejoin to the host name, plus a trailing dot when there is
        // no extension: "NOTES" plus "." is "NOTES.".
        QCOMPARE(pc->Filen + pc->Ext, hostName + (ext == QLatin1String(".") ? "." : ""));
    }

    // The conflicts with the preview's pairs and with files on disk: the box for the sides
    // involved, the rows highlighted, a file the preview did not list added as a skip pair,
    // and nothing renamed.
    void conflicts_data()
    {
        QTest::addColumn<QString>("selSides"); // "S", "D" or "SD": where the renamed file exists
        // The sides on which "other.txt" exists.
        QTest::addColumn<QString>("otherSides");
        // Whether "other.txt" was a pair in the preview, or only exists on disk.
        QTest::addColumn<bool>("listed");
        // An information box appears when the clash is only on the side where the renamed file
        // does not exist; every other clash is an error.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const int info = int(UserInterface::MessageKind::Information);
        const int error = int(UserInterface::MessageKind::Error);
        const QString inSrc = QStringLiteral("There already is a file\r\r  other.txt\r\rin the source.");
        const QString inDest = QStringLiteral("There already is a file\r\r  other.txt\r\rin the destination.");
        const QString hl = QStringLiteral("\r\rIt is highlighted now.");
        const QString p0 = QStringLiteral(" This file was not listed in the preview but is now.");
        // A destination-only file whose new name exists only in the source: the box only informs,
        // and the text later names Ctrl+F6.
        QTest::newRow("destination file, source pair") << "D"
                                                       << "S" << true << info
                                                       << "There is a file\r\r  other.txt\r\rin the source.\r\rYou can "
                                                          "rename the file in the destination nevertheless.";
        QTest::newRow("source file, destination pair")
            << "S"
            << "D" << true << info
            << "There is a file\r\r  other.txt\r\rin the destination.\r\rYou can rename the file in the source "
               "nevertheless.";
        QTest::newRow("destination file, destination pair") << "D"
                                                            << "D" << true << error << inDest + hl;
        QTest::newRow("destination file, pair on both sides") << "D"
                                                              << "SD" << true << error << inDest + hl;
        QTest::newRow("source file, source pair") << "S"
                                                  << "S" << true << error << inSrc + hl;
        QTest::newRow("pair, source pair") << "SD"
                                           << "S" << true << error << inSrc + hl;
        QTest::newRow("pair, destination pair") << "SD"
                                                << "D" << true << error << inDest + hl;
        QTest::newRow("pair, pair")
            << "SD"
            << "SD" << true << error
            << "There already is a file pair\r\r  other.txt\r\rand\r\r  other.txt\r\rin source and destination." + hl;
        // When the clashing file was not listed, the message adds that it now is, because it was
        // added to the preview as a pair.
        QTest::newRow("destination file, unlisted source file")
            << "D"
            << "S" << false << info << "There is a file\r\r  other.txt\r\rin the source." + p0;
        QTest::newRow("source file, unlisted source file") << "S"
                                                           << "S" << false << error << inSrc + p0 + hl;
        QTest::newRow("pair, unlisted destination file") << "SD"
                                                         << "D" << false << error << inDest + p0 + hl;
        QTest::newRow("pair, unlisted pair")
            << "SD"
            << "SD" << false << error
            << "There already is a file pair\r\r  other.txt\r\rand\r\r  other.txt\r\rin source and destination. This "
               "file pair was not listed in the preview but is now." +
                   hl;
    }
    void conflicts()
    {
        QFETCH(QString, selSides);
        QFETCH(QString, otherSides);
        QFETCH(bool, listed);
        QFETCH(int, kind);
        QFETCH(QString, text);
        // Each side's file gets distinct contents, "s" or "d" plus its name, so any swap or
        // overwrite changes the snapshot.
        const auto make = [&](const QString& sides, const QString& name) {
            if (sides.contains(QLatin1Char('S')))
                SyncTree::makeFile(src("a/" + name), When, "s" + name.toLatin1());
            if (sides.contains(QLatin1Char('D')))
                SyncTree::makeFile(dest("a/" + name), When, "d" + name.toLatin1());
        };
        make(selSides, QStringLiteral("mine.txt"));
        make(otherSides, QStringLiteral("other.txt"));
        cCandidate* sel = pair(1, QStringLiteral("mine.txt"));
        cCandidate* other = listed ? pair(1, QStringLiteral("other.txt")) : nullptr;
        auto dlg = preview();
        select(*dlg, {sel});
        // The count before the rename, so an unlisted clash can be shown to add exactly one pair.
        const int pairs = Candidates.Count();
        // "OTHER.TXT" matches "other.txt" only when case is ignored, so every row also checks that
        // clashes are found regardless of case.
        rename1(*dlg, QStringLiteral("OTHER.TXT"));

        // Whatever box appears, nothing on disk may change.
        QCOMPARE(snapshot(), m_before);
        QCOMPARE(m_ui->kinds, QList<UserInterface::MessageKind>{UserInterface::MessageKind(kind)});
        QVERIFY2(m_scripted->requests()[0].text.startsWith(text), qPrintable(m_scripted->requests()[0].text));
        QCOMPARE(m_scripted->requests()[0].caption, QStringLiteral("Job.dvp - Dorvan 7"));
        QCOMPARE(m_scripted->requests()[0].helpTopic, QStringLiteral("List"));
        if (kind == int(UserInterface::MessageKind::Information))
            QVERIFY(m_scripted->requests()[0].text.contains(selSides == "D" ? "Ctrl+F6" : "Shift+F6"));
        QCOMPARE(sel->Filen, QStringLiteral("mine"));
        // With no listed pair, the clash must have been added, and it is found by name among all
        // candidates.
        if (!other) {
            // The file found on disk joined the preview as a skip pair.
            QCOMPARE(Candidates.Count(), pairs + 1);
            for (const auto& c : Candidates) {
                if (c->Filen == QLatin1String("other"))
                    other = c.get();
            }
            QVERIFY(other);
            QCOMPARE(other->Flags & cfCategory, int(cfSkip));
            QCOMPARE(other->SrcFileInfo.Exists(), otherSides.contains(QLatin1Char('S')));
            QCOMPARE(other->DestFileInfo.Exists(), otherSides.contains(QLatin1Char('D')));
        }
        // "Highlighted" means both the renamed pair and the clashing pair are selected, and
        // nothing else.
        QCOMPARE(dlg->Model.SelCount(), 2);
        QVERIFY(dlg->Model.Selected(dlg->Model.FindObject(sel)));
        QVERIFY(dlg->Model.Selected(dlg->Model.FindObject(other)));
        if (kind == int(UserInterface::MessageKind::Information) && listed)
            QVERIFY(item(*dlg, selSides == "D" ? "Rename3Itm" : "Rename2Itm")->isEnabled());
    }

    // A folder with the new name: on the file's own side (or either side of a pair) an error;
    // on the other side of a one-sided file a question, whose Yes renames.
    void folderWithTheName_data()
    {
        QTest::addColumn<QString>("selSides");
        QTest::addColumn<QString>("folderSide");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("renamed");
        // No scripted answer is needed for the error rows; only the question rows get Yes or No.
        const int none = int(UserInterface::NoButton);
        QTest::newRow("pair, folder in the source")
            << "SD"
            << "S" << none << "The name\r\r  Other\r\ris already in use in the source for a directory." << false;
        QTest::newRow("pair, folder in the destination")
            << "SD"
            << "D" << none << "The name\r\r  Other\r\ris already in use in the destination for a directory." << false;
        QTest::newRow("destination file, folder there")
            << "D"
            << "D" << none << "The name\r\r  Other\r\ris already in use in the destination for a directory." << false;
        // A folder on the side where the file does not exist gives a question; No leaves
        // everything as it was.
        QTest::newRow("source file, folder in the destination, No")
            << "S"
            << "D" << int(UserInterface::No)
            << "There is a directory\r\r  Other\r\rin the destination.\r\rAfter renaming, trying to copy this file "
               "into the destination will result in an error. Continue anyway?"
            << false;
        QTest::newRow("source file, folder in the destination, Yes")
            << "S"
            << "D" << int(UserInterface::Yes) << "There is a directory" << true;
        QTest::newRow("destination file, folder in the source, Yes")
            << "D"
            << "S" << int(UserInterface::Yes) << "There is a directory\r\r  Other\r\rin the source." << true;
    }
    void folderWithTheName()
    {
        QFETCH(QString, selSides);
        QFETCH(QString, folderSide);
        QFETCH(int, answer);
        QFETCH(QString, text);
        QFETCH(bool, renamed);
        // The files have no extension on disk and are listed through the key "mine.", whose
        // extension is ".".
        if (selSides.contains(QLatin1Char('S')))
            SyncTree::makeFile(src("mine"), When, "s");
        if (selSides.contains(QLatin1Char('D')))
            SyncTree::makeFile(dest("mine"), When, "d");
        // The folder "Other" differs from the typed "other" only in case, so the name is found to
        // be in use regardless of case.
        QDir().mkpath((folderSide == "S" ? src("Other") : dest("Other")));
        cCandidate* sel = pair(0, QStringLiteral("mine."));
        auto dlg = preview();
        select(*dlg, {sel});
        if (answer != int(UserInterface::NoButton))
            m_scripted->answer(UserInterface::Button(answer));
        rename1(*dlg, QStringLiteral("other"));
        // Exactly one box appears: the error, or the question with its scripted answer.
        QCOMPARE(m_scripted->requests().size(), 1);
        QVERIFY2(m_scripted->requests()[0].text.startsWith(text), qPrintable(m_scripted->requests()[0].text));
        if (!renamed) {
            QCOMPARE(snapshot(), m_before);
            QCOMPARE(sel->Filen, QStringLiteral("mine"));
        } else {
            // After Yes the pair keeps "." as its extension, and the file on its only side holds
            // the original contents.
            QCOMPARE(sel->Filen + sel->Ext, QStringLiteral("other."));
            QCOMPARE(SyncTree::contents(selSides == "S" ? src("other") : dest("other")),
                     QByteArray(selSides == "S" ? "s" : "d"));
        }
    }

    // Bad input gets its message and changes nothing on disk.
    void badInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("setUp"); // what happens after the scan
        QTest::addColumn<QString>("text");
        const QString badFile = QStringLiteral("is not a valid file name.");
        // Names the rename must refuse: characters not allowed in file names, a bare "..", a
        // trailing space and trailing dots.
        for (const char* name :
             {"a*b.txt", "a?b.txt", "a<b>.txt", "a|b.txt", "a\"b.txt", "a/b.txt", "..", "b.txt ", "b.."})
            QTest::newRow(name) << QString::fromLatin1(name) << "" << badFile;
        QTest::newRow("same name")
            << "mine.txt"
            << ""
            << "Cannot rename\r\r  mine.txt\r\rto\r\r  mine.txt:\r\rNew and old name are identical.";
        // A 304-character name exceeds the host's name limit; only the start of the message is
        // fixed, because the rest depends on the host's error text.
        QTest::newRow("over the host's limit") << QString(300, QLatin1Char('n')) + ".txt"
                                               << ""
                                               << "Cannot rename\r\r  mine.txt\r\rin the source to";
        // The source file is deleted after the preview read it, so the rename meets a missing file
        // that the pair still claims.
        QTest::newRow("source vanished") << "new.txt"
                                         << "remove source"
                                         << "Cannot rename\r\r  mine.txt\r\rin the source to\r\r  new.txt:\r\r" +
                                                GetErrorMessage(2);
        QTest::newRow("destination vanished")
            << "new.txt"
            << "remove destination"
            << "Cannot rename\r\r  mine.txt\r\rin the destination to\r\r  new.txt:\r\r" + GetErrorMessage(2);
        // The target does not exist when the name is checked; it is created by a hook just before
        // the first rename call.
        QTest::newRow("target appears during the rename") << "new.txt"
                                                          << "target appears"
                                                          << "Cannot rename\r\r  mine.txt\r\rin the source to\r\r  "
                                                             "new.txt:\r\rName already exists in this directory.";
    }
    void badInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, setUp);
        QFETCH(QString, text);
        SyncTree::makeFile(src("mine.txt"), When, "S");
        SyncTree::makeFile(dest("mine.txt"), When, "D");
        cCandidate* sel = pair(0, QStringLiteral("mine.txt"));
        auto dlg = preview();
        select(*dlg, {sel});
        // These changes happen after `preview()`, so the pair's recorded file information no
        // longer matches the disk.
        if (setUp == QLatin1String("remove source"))
            QFile::remove(src("mine.txt"));
        if (setUp == QLatin1String("remove destination"))
            QFile::remove(dest("mine.txt"));
        if (setUp == QLatin1String("target appears"))
            Faults::runBeforeNth(Faults::Op::Rename, 1, [this] { SyncTree::makeFile(src("new.txt"), When, "T"); });
        // A new baseline is taken here because the set-up may already have changed the disk since
        // `m_before`.
        const QStringList before = snapshot();
        MyLog.Open();
        rename1(*dlg, typed);
        Faults::clear();
        MyLog.Close();
        QVERIFY(!m_scripted->requests().isEmpty());
        QVERIFY2(m_scripted->requests()[0].text.contains(text), qPrintable(m_scripted->requests()[0].text));
        // This case adds "new.txt" on disk, so the snapshot cannot match; the three files are
        // checked one by one instead.
        if (setUp == QLatin1String("target appears")) {
            QCOMPARE(SyncTree::contents(src("new.txt")), QByteArray("T"));
            QCOMPARE(SyncTree::contents(src("mine.txt")), QByteArray("S"));
            QCOMPARE(SyncTree::contents(dest("mine.txt")), QByteArray("D"));
        } else {
            QCOMPARE(snapshot(), before);
        }
        // The pair keeps its name in every case.
        QCOMPARE(sel->Filen + sel->Ext, QStringLiteral("mine.txt"));
        // No rename to the new name is logged.
        QVERIFY(!m_tree->readLog().contains(QStringLiteral("new.txt")));
    }

    // The destination's rename fails after the source's succeeded: the source is renamed back,
    // nothing is logged, the pair is unchanged. When the rename back fails too, a second box
    // says so and the source keeps the new name.
    void renamedBackAfterFailure_data()
    {
        QTest::addColumn<bool>("backFails");
        QTest::newRow("renamed back") << false;
        QTest::newRow("rename back fails") << true;
    }
    void renamedBackAfterFailure()
    {
        QFETCH(bool, backFails);
        SyncTree::makeFile(src("mine.txt"), When, "S");
        SyncTree::makeFile(dest("mine.txt"), When, "D");
        cCandidate* sel = pair(0, QStringLiteral("mine.txt"));
        auto dlg = preview();
        select(*dlg, {sel});
        // Fails the second rename, the destination's, with EACCES. `backFails` is passed along,
        // and the expectations below show the rename back failing only when it is set.
        Faults::failNth(Faults::Op::Rename, 2, EACCES, backFails);
        MyLog.Open();
        rename1(*dlg, QStringLiteral("new.txt"));
        Faults::clear();
        MyLog.Close();
        // One box for the failed destination rename, and a second when renaming the source back
        // fails as well.
        QCOMPARE(m_scripted->requests().size(), backFails ? 2 : 1);
        QVERIFY(m_scripted->requests()[0].text.startsWith(
            QStringLiteral("Cannot rename\r\r  mine.txt\r\rin the destination to\r\r  new.txt:\r\r") +
            GetErrorMessage(5)));
        if (backFails) {
            QVERIFY(m_scripted->requests()[1].text.startsWith(
                QStringLiteral("Cannot rename\r\r  new.txt\r\rin the source to\r\r  mine.txt:")));
            // The source then keeps the new name with its own contents.
            QCOMPARE(SyncTree::contents(src("new.txt")), QByteArray("S"));
        } else {
            QCOMPARE(snapshot(), m_before);
        }
        // The destination file is left as it was in both cases.
        QCOMPARE(SyncTree::contents(dest("mine.txt")), QByteArray("D"));
        QCOMPARE(sel->Filen + sel->Ext, QStringLiteral("mine.txt"));
        QVERIFY(!m_tree->readLog().contains(QStringLiteral("new.txt")));
    }

    // A new name that makes a path longer than 260 characters is renamed, and the pair turns
    // to skip as too long, in place.
    void pathTooLong()
    {
        // A third directory with a 100-character name, so a long new name pushes the full path
        // past the limit.
        const QString dir = QString(100, QLatin1Char('d'));
        Parameters.SrcDirectories.add(QLatin1Char('\\') + dir + QLatin1Char('\\'));
        Parameters.DestDirectories.add(QLatin1Char('\\') + dir + QLatin1Char('\\'));
        // `pair()` takes a directory index, so the new entry's position is looked up rather than
        // assumed.
        const int index = int(Parameters.SrcDirectories.indexOf(QLatin1Char('\\') + dir + QLatin1Char('\\')));
        SyncTree::makeFile(src(dir + "/mine.txt"), When, "S");
        // Listed as a forward copy, so the change of category to skip is visible afterwards.
        cCandidate* sel = pair(index, QStringLiteral("mine.txt"), cfForward | cfContents);
        auto dlg = preview();
        select(*dlg, {sel});
        const int row = dlg->Model.FindObject(sel);
        // "S:" + "\" + dir + "\" + name: 2 + 102 + 157 = 261 characters.
        rename1(*dlg, QString(153, QLatin1Char('n')) + QStringLiteral(".txt"));
        QCOMPARE(texts(), QStringList());
        // Only the category and the too-long flag are compared; other flag bits are not checked.
        QCOMPARE(sel->Flags & (cfCategory | cfPathTooLong), int(cfSkip | cfPathTooLong));
        QCOMPARE(dlg->Model.FindObject(sel), row);
        QVERIFY(QFileInfo::exists(src(dir + "/" + QString(153, QLatin1Char('n')) + ".txt")));
        // The skip total in the dialog is updated at once, counting this pair.
        QCOMPARE(dlg->SkipTotalLbl->text(), QStringLiteral("1"));
    }

    // Two one-sided files renamed into one pair: after the confirmation the file is renamed,
    // the kept row receives the other side with the flags the comparison would give, and a
    // pair that now looks identical may leave the preview or keep only its properties to copy.
    void twoOrphans_data()
    {
        QTest::addColumn<bool>("renameSource");
        // The contents of the destination's one-sided file. "abcde" has the same size as the
        // source's "12345" and the same time, so the joined pair looks identical without being
        // compared byte by byte.
        QTest::addColumn<QByteArray>("destContents"); // the source holds "12345"
        // A read-only destination makes the properties differ once property comparison is on.
        QTest::addColumn<bool>("readOnlyDest");
        QTest::addColumn<QString>("question"); // the dialog expected, "" none
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("flags"); // of the kept pair; -1 when it left the preview
        // An identical pair leads to the removal question; Yes removes the kept pair as well,
        // marked by -1.
        QTest::newRow("identical, removed") << true << QByteArray("abcde") << false << "ListRemoveDlg" << true << -1;
        QTest::newRow("identical, kept") << false << QByteArray("abcde") << false << "ListRemoveDlg" << false
                                         << int(cfSkip | cfContents);
        // "abc" is three bytes against five, so no question appears and the size difference is
        // recorded in the flags.
        QTest::newRow("sizes differ") << true << QByteArray("abc") << false << "" << false
                                      << int(cfSkip | cfContents | cfSizeDifference);
        QTest::newRow("properties differ, properties only")
            << false << QByteArray("abcde") << true << "ListUncopyDlg" << true << int(cfSkip | cfDifferentProperties);
    }
    void twoOrphans()
    {
        QFETCH(bool, renameSource);
        QFETCH(QByteArray, destContents);
        QFETCH(bool, readOnlyDest);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(int, flags);
        // Turned on so the read-only attribute in the last row counts as a difference.
        Parameters.CompareProperties = true;
        SyncTree::makeFile(src("a/old.doc"), When, "12345");
        SyncTree::makeFile(dest("a/new.doc"), When, destContents);
        if (readOnlyDest)
            QVERIFY(QFile::setPermissions(dest("a/new.doc"), QFile::ReadOwner | QFile::ReadGroup));
        cCandidate* s = pair(1, QStringLiteral("old.doc"), cfForward | cfContents);
        cCandidate* d = pair(1, QStringLiteral("new.doc"), cfDelete);
        // An extra pair at the root with no files, so the final count shows which pairs left:
        // three at first, two after the dropped row goes, and one when the kept pair leaves too.
        pair(0, QStringLiteral("keep.txt"));
        auto dlg = preview();
        select(*dlg, {s, d});
        QVERIFY(item(*dlg, "Rename2Itm")->isEnabled());
        QVERIFY(item(*dlg, "Rename3Itm")->isEnabled());
        // Yes answers the confirmation box that names both the old and the new name.
        m_scripted->answer(UserInterface::Yes);
        QString shownQuestion;
        QString compareCaption;
        if (!question.isEmpty()) {
            // Both the removal and the properties question are `TListQuestionDlg`s; the object
            // name tells which one was shown, and the row's `yes` picks the button.
            whenShown<TListQuestionDlg>([&](TListQuestionDlg& q) {
                shownQuestion = q.objectName();
                compareCaption = q.Compare1Btn->text();
                QTest::mouseClick(yes ? q.YesBtn : q.NoBtn, Qt::LeftButton);
            });
        }
        MyLog.Open();
        // Shift+F6 renames the source file to the destination's name, and Ctrl+F6 renames the
        // destination file to the source's name, as the expected confirmation texts show.
        QTest::keyClick(dlg->List, Qt::Key_F6, renameSource ? Qt::ShiftModifier : Qt::ControlModifier);
        MyLog.Close();

        QCOMPARE(texts(),
                 QStringList{
                     renameSource
                         ? QStringLiteral("The file\r\r  old.doc\r\rwill be renamed to\r\r  new.doc.\r\rContinue?")
                         : QStringLiteral("The file\r\r  new.doc\r\rwill be renamed to\r\r  old.doc.\r\rContinue?")});
        QCOMPARE(shownQuestion, question);
        if (!question.isEmpty())
            QCOMPARE(compareCaption, QStringLiteral("Compare internally"));
        if (renameSource) {
            QCOMPARE(SyncTree::contents(src("a/new.doc")), QByteArray("12345"));
            QVERIFY(!QFileInfo::exists(src("a/old.doc")));
        } else {
            QCOMPARE(SyncTree::contents(dest("a/old.doc")), destContents);
            QVERIFY(!QFileInfo::exists(dest("a/new.doc")));
        }
        QVERIFY(m_tree->readLog().contains(renameSource ? QStringLiteral("S:\\a\\new.doc")
                                                        : QStringLiteral("D:\\a\\old.doc")));
        // The dropped pair is gone; the kept one holds both sides, or left the preview too.
        QCOMPARE(Candidates.Count(), flags < 0 ? 1 : 2);
        if (flags >= 0) {
            // The pair of the file that was not renamed is kept and receives the other side; the
            // renamed file's pair is dropped.
            const cCandidate* kept = renameSource ? d : s;
            QCOMPARE(dlg->Model.FindObject(kept) >= 0, true);
            QVERIFY(kept->SrcFileInfo.Exists() && kept->DestFileInfo.Exists());
            QCOMPARE(int(kept->Flags), flags);
            // The kept pair stays selected after the rename.
            QVERIFY(dlg->Model.Selected(dlg->Model.FindObject(kept)));
        }
    }

    // A "No" to the confirmation, or a failed rename, leaves both files and both rows alone.
    void twoOrphansRefused_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("answered No") << false;
        QTest::newRow("rename fails") << true;
    }
    void twoOrphansRefused()
    {
        QFETCH(bool, fail);
        SyncTree::makeFile(src("a/old.doc"), When, "12345");
        // The contents are identical, so only the refusal or the failure stops the join.
        SyncTree::makeFile(dest("a/new.doc"), When, "12345");
        cCandidate* s = pair(1, QStringLiteral("old.doc"), cfForward | cfContents);
        cCandidate* d = pair(1, QStringLiteral("new.doc"), cfDelete);
        auto dlg = preview();
        select(*dlg, {s, d});
        // Yes with an injected failure exercises the failed rename, and No exercises the refusal;
        // a failure adds its error box as a second request.
        m_scripted->answer(fail ? UserInterface::Yes : UserInterface::No);
        if (fail)
            Faults::failNth(Faults::Op::Rename, 1, EACCES);
        QTest::keyClick(dlg->List, Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(m_scripted->requests().size(), fail ? 2 : 1);
        QCOMPARE(snapshot(), m_before);
        QCOMPARE(Candidates.Count(), 2);
        // Neither pair gained the other side.
        QVERIFY(!s->DestFileInfo.Exists() && !d->SrcFileInfo.Exists());
    }

    // More than two orphans: the example of three source files and one destination file that
    // matches one of them by size and time; OK renames that one, and both its rows leave.
    void multipleRenamesTheMatch()
    {
        // The sizes are 1, 2 and 3 bytes against 2 bytes in the destination, all at the same time,
        // so only "b.doc" matches "x.doc".
        SyncTree::makeFile(src("a/a.doc"), When, "1");
        SyncTree::makeFile(src("a/b.doc"), When, "22");
        SyncTree::makeFile(src("a/c.doc"), When, "333");
        SyncTree::makeFile(dest("a/x.doc"), When, "xx");
        const cCandidate* a = pair(1, QStringLiteral("a.doc"), cfForward | cfContents);
        const cCandidate* b = pair(1, QStringLiteral("b.doc"), cfForward | cfContents);
        const cCandidate* c = pair(1, QStringLiteral("c.doc"), cfForward | cfContents);
        const cCandidate* x = pair(1, QStringLiteral("x.doc"), cfDelete);
        auto dlg = preview();
        select(*dlg, {a, b, c, x});
        QStringList seen;
        whenShown<TMultiRenameDlg>([&](TMultiRenameDlg& m) {
            seen << m.windowTitle() << m.MatchLbl->text() << m.MismatchLbl->text();
            for (QTreeWidget* list : {m.MatchLvw, m.MismatchLvw}) {
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    seen << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
            }
            // Records the visibility of the two labels as digits, for example "10" when only the
            // first is visible.
            seen << QString::number(m.If2Lbl->isVisibleTo(&m)) + QString::number(m.If3Lbl->isVisibleTo(&m));
            // The source name, which disappears, is grey.
            seen << QString::number(m.MatchLvw->topLevelItem(0)->foreground(0).color() !=
                                    m.MatchLvw->topLevelItem(0)->foreground(1).color());
            QTest::mouseClick(m.OKBtn, Qt::LeftButton);
        });
        MyLog.Open();
        QTest::keyClick(dlg->List, Qt::Key_F6, Qt::ShiftModifier);
        MyLog.Close();
        QCOMPARE(seen, (QStringList{"Multiple Renaming - Job.dvp - Dorvan 7", "This pair matches unambiguously:",
                                    "These 2 files don't match unambiguously:", "b.doc|x.doc", "a.doc|", "c.doc|", "10",
                                    "1"}));
        // "b.doc" was renamed to "x.doc" in the source, so it now holds "22", and the destination
        // is untouched.
        QCOMPARE(QDir(src("a")).entryList(QDir::Files), (QStringList{"a.doc", "c.doc", "x.doc"}));
        QCOMPARE(SyncTree::contents(src("a/x.doc")), QByteArray("22"));
        QCOMPARE(QDir(dest("a")).entryList(QDir::Files), QStringList{"x.doc"});
        QStringList left;
        for (const auto& pc : Candidates)
            left << pc->Filen + pc->Ext;
        // The matched source pair and the destination pair both left the preview; the two
        // unmatched sources remain.
        QCOMPARE(left, (QStringList{"a.doc", "c.doc"}));
        QVERIFY(m_tree->readLog().contains(QStringLiteral("S:\\a\\x.doc")));
        // The folder of the selection is selected again.
        QCOMPARE(dlg->Model.SelCount(), 1);
        // The single selected row is a folder row, not a pair.
        QVERIFY(dlg->Model.Folder(dlg->Model.MyItemIndex()));
    }

    // Ambiguous matches are listed as mismatches; the tolerance makes close times equal; a
    // match taken out of the pairs is not renamed; a failed rename is reported and the others
    // go on; while a box is open the preview shows only pairs that still exist.
    void multipleAmbiguousRemovedAndFailed()
    {
        // With a tolerance of 2 seconds, "d3.doc", which is one second later, still matches
        // "s3.doc" by time.
        Parameters.TimeDifference = 2;
        // "s1" and "s2" both match "d1" in size and time, so neither match is unambiguous and all
        // three are listed as mismatches.
        SyncTree::makeFile(src("a/s1.doc"), When, "1");
        SyncTree::makeFile(src("a/s2.doc"), When, "1");
        SyncTree::makeFile(dest("a/d1.doc"), When, "1");
        SyncTree::makeFile(src("a/s3.doc"), When, "22");
        SyncTree::makeFile(dest("a/d3.doc"), When.addSecs(1), "22");
        SyncTree::makeFile(src("a/s4.doc"), When, "333");
        SyncTree::makeFile(dest("a/d4.doc"), When, "333");
        SyncTree::makeFile(src("a/s5.doc"), When, "4444");
        SyncTree::makeFile(dest("a/d5.doc"), When, "4444");
        std::vector<const cCandidate*> all;
        for (const char* n : {"s1", "s2", "s3", "s4", "s5"})
            all.push_back(pair(1, QString::fromLatin1(n) + ".doc", cfForward | cfContents));
        for (const char* n : {"d1", "d3", "d4", "d5"})
            all.push_back(pair(1, QString::fromLatin1(n) + ".doc", cfDelete));
        auto dlg = preview();
        // Selected directly, without `select`, because the current row is not needed here.
        dlg->Model.SelectAll(false);
        for (const cCandidate* pc : all)
            dlg->Model.SetSelected(dlg->Model.FindObject(pc), true);
        dlg->ListClick();
        QStringList seen;
        whenShown<TMultiRenameDlg>([&](TMultiRenameDlg& m) {
            for (QTreeWidget* list : {m.MatchLvw, m.MismatchLvw}) {
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    seen << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
            }
            // "Remove from pairs" by Del on the first match.
            m.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&m));
            // Clicking the centre of the first item's rectangle selects that item, which enables
            // the remove button.
            QTest::mouseClick(m.MatchLvw->viewport(), Qt::LeftButton, {},
                              m.MatchLvw->visualItemRect(m.MatchLvw->topLevelItem(0)).center());
            seen << QString::number(m.RemoveBtn->isEnabled());
            // Delete takes the first match out of the pairs, which changes the label to two pairs.
            QTest::keyClick(m.MatchLvw, Qt::Key_Delete);
            seen << m.MatchLbl->text();
            QTest::mouseClick(m.OKBtn, Qt::LeftButton);
        });
        // The first rename left (s4 -> d4) fails.
        Faults::failNth(Faults::Op::Rename, 1, EACCES);
        QStringList stale;
        // Runs while the error box is open. It repaints the list, then collects every row whose
        // object is no longer among the candidates or folders.
        m_ui->whileOpen = [&] {
            dlg->List->viewport()->repaint();
            QSet<const cGeneric*> alive;
            for (const auto& pc : Candidates)
                alive.insert(pc.get());
            for (const auto& pf : Folders)
                alive.insert(pf.get());
            for (int row = 0; row < dlg->Model.Count(); ++row) {
                if (!alive.contains(dlg->Model.Object(row)))
                    stale << QString::number(row);
            }
        };
        // Ctrl+F6 renames the destination side of each remaining match to its source name.
        QTest::keyClick(dlg->List, Qt::Key_F6, Qt::ControlModifier);
        QCOMPARE(seen, (QStringList{"s3.doc|d3.doc", "s4.doc|d4.doc", "s5.doc|d5.doc", "s1.doc|", "s2.doc|", "|d1.doc",
                                    "1", "These 2 pairs match unambiguously:"}));
        QCOMPARE(m_scripted->requests().size(), 1);
        QVERIFY(m_scripted->requests()[0].text.startsWith(
            QStringLiteral("Cannot rename\r\r  d4.doc\r\rin the destination to")));
        QCOMPARE(stale, QStringList());
        // "d5.doc" became "s5.doc"; "d4.doc" failed and stayed; "d3.doc" was taken out of the
        // matches and was not renamed.
        QCOMPARE(QDir(dest("a")).entryList(QDir::Files), (QStringList{"d1.doc", "d3.doc", "d4.doc", "s5.doc"}));
        QStringList left;
        for (const auto& pc : Candidates)
            left << pc->Filen + pc->Ext;
        left.sort();
        // The pairs of the one successful rename left the preview; the pairs of the failed and the
        // removed match stay, together with the ambiguous ones.
        QCOMPARE(left, (QStringList{"d1.doc", "d3.doc", "d4.doc", "s1.doc", "s2.doc", "s3.doc", "s4.doc"}));
    }

    // In a whole run: a pair renamed in the preview is copied under its new name, and a file
    // renamed on one side only becomes one pair again and needs no copy.
    void runCopiesUnderTheNewName()
    {
        // A whole run uses real globals, so the stop flag, parameter override, clock and pause
        // hook are reset, and the pause is made a no-op so the run does not wait.
        fStop = false;
        ProgramInfo::setParametersOverride({});
        VariableSources::setClock({});
        SetRunPause([](qint32) {});
        // Set up again after those resets, before the run's own settings are applied.
        m_tree->setUpBackupProfile();
        // With the preview enabled, the run calls `showPreview`, which opens the dialog that the
        // callback below drives.
        Parameters.ShowPreview = true;
        Parameters.Event5Sound = false;
        Parameters.Preview.pOpenFolders = true;
        Parameters.ListSkip = true; // the destination's own file is listed as skip
        // "a.txt" is newer in the source, so it is copied forward; the two photos have the same
        // contents and time but different names.
        SyncTree::makeFile(src("a.txt"), When.addDays(1), "new");
        SyncTree::makeFile(dest("a.txt"), When, "old");
        SyncTree::makeFile(src("photo.jpg"), When, "picture");
        SyncTree::makeFile(dest("IMG_1.jpg"), When, "picture");
        m_scripted->answer(UserInterface::Yes); // "DORENAME"
        // The callback runs inside the run's preview. It renames the "a.txt" pair, joins the two
        // photos into one pair with Rename3Itm, and presses OK so the run continues.
        whenShown<TListDlg>([this](TListDlg& dlg) {
            dlg.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            const auto find = [&dlg](const char* key) {
                for (const auto& pc : Candidates) {
                    if (pc->Filen + pc->Ext == QLatin1String(key))
                        return pc.get();
                }
                // The explicit type lets the lambda return null when no pair has the name.
                return static_cast<cCandidate*>(nullptr);
            };
            select(dlg, {find("a.txt")});
            rename1(dlg, QStringLiteral("b.txt"));
            // The joined photo pair looks identical, so the removal question is answered Yes and
            // the pair leaves before the copy.
            whenShown<TListRemoveDlg>([](TListRemoveDlg& q) { QTest::mouseClick(q.YesBtn, Qt::LeftButton); });
            select(dlg, {find("photo.jpg"), find("IMG_1.jpg")});
            QVERIFY(item(dlg, "Rename3Itm")->isEnabled());
            // Rename3Itm renames the destination's "IMG_1.jpg" to "photo.jpg"; its confirmation
            // gets the scripted Yes.
            item(dlg, "Rename3Itm")->trigger();
            QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
        });
        const cResultType result = CallUpdate(255, ctManually, false);
        // The override and the pause hook are restored right after the run, before any check can
        // end the test.
        ProgramInfo::clearParametersOverride();
        SetRunPause(nullptr);
        QCOMPARE(result, rtOK);
        // Both trees end with the renamed copy holding the newer contents and the single photo
        // name.
        QCOMPARE(listing(m_tree->src()), (QStringList{"/b.txt=new", "/photo.jpg=picture"}));
        QCOMPARE(listing(m_tree->dest()), (QStringList{"/b.txt=new", "/photo.jpg=picture"}));
        // Only the renamed pair was copied forward; the joined photos needed no copy.
        QCOMPARE(cForward, 1);
    }
};

// Creates the GUI application and runs the test class; the moc include provides the code for its
// slots.
DORVAN_GUI_TEST_MAIN(TestRename)
#include "tst_rename.moc"
