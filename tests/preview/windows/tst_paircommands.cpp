#include "engine/Candidates.h"
#include "engine/CopyPipeline.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "platform/DesktopEntry.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/SpecialFolders.h"
#include "platform/TempFolder.h"
#include "platform/WinError.h"
#include "preview/windows/CompareNamesDlg.h"
#include "preview/windows/CurrentListDlg.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/ShowLinkDlg.h"

#include "support/GuiTestMain.h"
#include "support/PreviewRun.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QToolButton>

// The preview's commands on the files of the selected rows, on real trees behind the drives S:
// and D:, with every program start recorded by the fake launcher and every box answered by the
// scripted user interface.

namespace {

const QDateTime Stamp = QDateTime(QDate(2022, 3, 4), QTime(5, 6, 7));

} // namespace

class TestPairCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<SyncTree> m_tree;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<FakeProcessLauncher> m_launcher;

    QString src(const QString& relative) const { return m_tree->src() + QLatin1Char('/') + relative; }
    QString dest(const QString& relative) const { return m_tree->dest() + QLatin1Char('/') + relative; }

    // A pair in directory `dir` (0 "\a\", 1 "\a\sub\", 2 "\b\") whose existing sides are files
    // on disk with the given contents (no side when null).
    void pair(int dir, const QString& name, const char* srcContents, const char* destContents)
    {
        const QString folder = Parameters.SrcDirectories[dir].mid(1).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (srcContents)
            SyncTree::makeFile(src(folder + name), Stamp, srcContents);
        if (destContents)
            SyncTree::makeFile(dest(folder + name), Stamp, destContents);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        Candidates.Emplace(dir, dot < 0 ? name : name.left(dot), dot < 0 ? QStringLiteral(".") : name.mid(dot),
                           PreviewRun::side(srcContents ? qstrlen(srcContents) : -1),
                           PreviewRun::side(destContents ? qstrlen(destContents) : -1), cfForward | cfContents);
    }

    // Rows, grouped by path and all open: 0 [\a\], 1 both.txt, 2 left.txt (source only),
    // 3 right.txt (destination only), 4 [\a\sub\], 5 deep.doc (both), 6 [\b\], 7 other.TXT (both).
    std::unique_ptr<TListDlg> preview()
    {
        Candidates.Clear();
        Folders.Clear();
        pair(0, QStringLiteral("both.txt"), "same", "same");
        pair(0, QStringLiteral("left.txt"), "left", nullptr);
        pair(0, QStringLiteral("right.txt"), nullptr, "right");
        pair(1, QStringLiteral("deep.doc"), "deep", "deep");
        pair(2, QStringLiteral("other.TXT"), "other", "other");
        SortCandidates();
        MakeFolders();
        CalculateFolders();
        auto dlg = std::make_unique<TListDlg>();
        dlg->show();
        return dlg;
    }

    static void select(TListDlg& dlg, const QList<int>& rows)
    {
        dlg.Model.SelectAll(false);
        for (int row : rows)
            dlg.Model.SetSelected(row, true);
        dlg.Model.ItemIndex = rows.isEmpty() ? -1 : rows.first();
        dlg.ListClick();
    }

    static QAction* item(TListDlg& dlg, const char* name)
    {
        auto* a = dlg.findChild<QAction*>(QLatin1String(name));
        Q_ASSERT(a);
        return a;
    }

    // Triggers an item, which must be enabled by the selection.
    static void trigger(TListDlg& dlg, const char* name)
    {
        QAction* a = item(dlg, name);
        QVERIFY2(a->isEnabled(), name);
        a->trigger();
    }

    QStringList clipboard() const
    {
        QStringList texts;
        for (const QString& e : m_ui->events())
            if (e.startsWith(QLatin1String("clipboard ")))
                texts << e.mid(10);
        return texts;
    }

private slots:
    void init()
    {
        m_tree = std::make_unique<SyncTree>();
        m_ui = std::make_unique<ScriptedUi>();
        m_launcher = std::make_unique<FakeProcessLauncher>();
        ProcessLauncher::setInstance(m_launcher.get());
        cParameters& p = PreviewRun::reset();
        PreviewRun::addDirectories({"\\a\\", "\\a\\sub\\", "\\b\\"});
        p.Programm.pShowA = QStringLiteral("/usr/bin/fm");
        p.Programm.pShowB = QStringLiteral("--window %1");
        p.Programm.pShowC = QStringLiteral("--other %2");
        p.Programm.pShowTwo = true;
        p.Programm.pCompareA = QStringLiteral("/usr/bin/differ");
        p.Programm.pCompareB = QStringLiteral("--left %1 \"--right=%2\"");
    }

    void cleanup()
    {
        Folders.Clear();
        Candidates.Clear();
        m_launcher.reset();
        m_ui.reset();
        m_tree.reset();
    }

    // Open: the destination of a pair first, then its source; one-sided pairs open the side they
    // have; folder rows are passed over; the Open button acts like "Source and destination".
    void openFiles()
    {
        auto dlg = preview();
        select(*dlg, {0, 1, 2, 3});
        QVERIFY(dlg->OpenBtn->isEnabled() == false); // a folder is among the rows
        select(*dlg, {1, 2, 3});
        QVERIFY(dlg->OpenBtn->isEnabled());
        dlg->OpenBtn->click();
        QList<QString> opened;
        for (const auto& c : m_launcher->calls) {
            QCOMPARE(c.kind, FakeProcessLauncher::Kind::Open);
            opened << c.program;
        }
        QCOMPARE(opened, QStringList({dest("a/both.txt"), src("a/both.txt"), src("a/left.txt"), dest("a/right.txt")}));
        m_launcher->calls.clear();
        trigger(*dlg, "Open3Itm");
        QCOMPARE(m_launcher->calls.size(), 2);
        QCOMPARE(m_launcher->calls.at(1).program, dest("a/right.txt"));
        m_launcher->calls.clear();
        select(*dlg, {3});
        QVERIFY(!item(*dlg, "Open2Itm")->isEnabled()); // no source to open
        QVERIFY(m_ui->requests().isEmpty());
    }

    // A compressed destination opens as a copy restored into the private temporary folder, never
    // the stored file.
    void openRestoresCompressedCopy()
    {
        auto dlg = preview();
        Parameters.DirZlib = true;
        qint64 size = 0;
        QCOMPARE(MyCopyFile(QStringLiteral("S:\\a\\left.txt"), QStringLiteral("D:\\a\\right.txt"), size, 1, 0, {}, 0,
                            false, false, true),
                 0u);
        select(*dlg, {3});
        trigger(*dlg, "Open3Itm");
        QVERIFY(m_ui->requests().isEmpty());
        QCOMPARE(m_launcher->calls.size(), 1);
        const QString opened = m_launcher->calls.at(0).program;
        QVERIFY2(opened.startsWith(TempFolder::parentHostPath() + QLatin1Char('/')), qPrintable(opened));
        QVERIFY(opened.endsWith(QLatin1String("/a/right.txt")));
        QCOMPARE(SyncTree::contents(opened), QByteArray("left"));
    }

    // Show directories, two copies: each distinct directory once per wanted side, destinations
    // first, with the template's exact arguments. One copy: both directories in one call.
    void showDirectories_data()
    {
        QTest::addColumn<bool>("two");
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<QStringList>("expected"); // program arguments, one call a line
        const QString a = QStringLiteral("--window SRC/a");
        QTest::newRow("two copies, both sides")
            << true << "ShowDir1Itm"
            << QStringList{"--window DEST/b", "--window DEST/a", "--window SRC/b", "--window SRC/a"};
        QTest::newRow("two copies, source only")
            << true << "ShowDir2Itm" << QStringList{"--window SRC/b", "--window SRC/a"};
        QTest::newRow("two copies, destination only")
            << true << "ShowDir3Itm" << QStringList{"--window DEST/b", "--window DEST/a"};
        QTest::newRow("one copy: source only shows both")
            << false << "ShowDir2Itm" << QStringList{"--left SRC/b --right DEST/b", "--left SRC/a --right DEST/a"};
    }

    void showDirectories()
    {
        QFETCH(bool, two);
        QFETCH(QString, itemName);
        QFETCH(QStringList, expected);
        Parameters.Programm.pShowTwo = two;
        if (!two)
            Parameters.Programm.pShowB = QStringLiteral("--left %1 --right %2");
        auto dlg = preview();
        select(*dlg, {1, 2, 7}); // two pairs in \a\, one in \b\ .
        trigger(*dlg, itemName.toLatin1().constData());
        QStringList calls;
        for (const auto& c : m_launcher->calls) {
            QCOMPARE(c.kind, FakeProcessLauncher::Kind::Start);
            QCOMPARE(c.program, QStringLiteral("/usr/bin/fm"));
            calls << c.arguments.join(QLatin1Char(' '));
        }
        expected.replaceInStrings(QStringLiteral("SRC"), m_tree->src());
        expected.replaceInStrings(QStringLiteral("DEST"), m_tree->dest());
        QCOMPARE(calls, expected);
    }

    // A file manager that cannot be found is reported once for the whole command, naming it.
    void missingFileManagerReportedOnce()
    {
        auto dlg = preview();
        m_launcher->defaultResult = WinError::FileNotFound;
        select(*dlg, {1, 7});
        trigger(*dlg, "ShowDir1Itm");
        QCOMPARE(m_launcher->calls.size(), 4);
        QCOMPARE(m_ui->requests().size(), 1);
        QVERIFY(m_ui->requests().at(0).text.startsWith(QLatin1String("Cannot execute:\r\rCommand:\t/usr/bin/fm")));
        // The desktop's opener, missing as well, is named once too.
        m_ui->clear();
        Parameters.Programm.pShowA = QStringLiteral("xdg-open");
        m_launcher->defaultResult = ProcessLauncher::OpenerMissing;
        trigger(*dlg, "ShowDir1Itm");
        QCOMPARE(m_ui->requests().size(), 1);
        QVERIFY(m_ui->requests().at(0).text.contains(QLatin1String("xdg-open")));
        QVERIFY(!m_ui->requests().at(0).text.contains(QLatin1String("General failure")));
    }

    // The external comparison passes a source file first, whatever the rows' order.
    void compareExternally_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("one pair") << QList<int>{1} << "SRC/a/both.txt"
                                  << "DEST/a/both.txt";
        QTest::newRow("source above destination") << QList<int>{2, 3} << "SRC/a/left.txt"
                                                  << "DEST/a/right.txt";
        QTest::newRow("destination above source") << QList<int>{3, 2} << "SRC/a/left.txt"
                                                  << "DEST/a/right.txt";
    }

    void compareExternally()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, first);
        QFETCH(QString, second);
        auto dlg = preview();
        if (rows == QList<int>{3, 2}) {
            // The destination-only pair in the upper row: the list reversed.
            const cCandidate* left = Candidates[1];
            const cCandidate* right = Candidates[2];
            QVERIFY(!right->SrcFileInfo.Exists());
            Parameters.ThisReverseOrder = true;
            dlg->Fill(true);
            rows = {dlg->Model.FindObject(right), dlg->Model.FindObject(left)};
            QVERIFY(rows[0] < rows[1]);
        }
        select(*dlg, rows);
        trigger(*dlg, "Compare1Itm");
        QCOMPARE(m_launcher->calls.size(), 1);
        const auto& call = m_launcher->calls.at(0);
        QCOMPARE(call.program, QStringLiteral("/usr/bin/differ"));
        first.replace(QLatin1String("SRC"), m_tree->src()).replace(QLatin1String("DEST"), m_tree->dest());
        second.replace(QLatin1String("SRC"), m_tree->src()).replace(QLatin1String("DEST"), m_tree->dest());
        QCOMPARE(call.arguments, QStringList({"--left", first, "--right=" + second}));
        QVERIFY(item(*dlg, "Compare1Itm")->isEnabled()); // enabled again afterwards
    }

    // The byte comparison: equal, different length, different contents (the last byte).
    void compareInternally_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("identical");
        const QByteArray big(300000, 'x'); // over two pieces of the comparison
        QByteArray lastDiffers = big;
        lastDiffers[lastDiffers.size() - 1] = 'y';
        QTest::newRow("equal") << big << big << true;
        QTest::newRow("different length") << big << big + "z" << false;
        QTest::newRow("different contents") << big << lastDiffers << false;
    }

    void compareInternally()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, identical);
        auto dlg = preview();
        SyncTree::makeFile(src("a/both.txt"), Stamp, first);
        SyncTree::makeFile(dest("a/both.txt"), Stamp, second);
        Candidates[0]->SrcFileInfo.Size = Candidates[0]->DestFileInfo.Size = first.size();
        select(*dlg, {1});
        trigger(*dlg, "Compare2Itm");
        QCOMPARE(m_ui->requests().size(), 1);
        const ScriptedUi::Request& r = m_ui->requests().at(0);
        QCOMPARE(r.caption, QStringLiteral("Job.dvp - Dorvan 7"));
        QCOMPARE(r.helpTopic, QStringLiteral("List"));
        QCOMPARE(r.text, QStringLiteral("Files\r\rS:\\a\\both.txt\r\rand\r\rD:\\a\\both.txt\r\rare ") +
                             (identical ? QString() : QStringLiteral("NOT ")) + QStringLiteral("identical."));
        QVERIFY(m_launcher->calls.isEmpty());
    }

    // While a comparison runs (here: while its result is shown) a second one does not start,
    // and both compare items are disabled; afterwards they are enabled again.
    void noSecondComparisonWhileOneRuns()
    {
        struct ReentrantUi : ScriptedUi
        {
            std::function<void()> during;
            Button messageBox(const MessageRequest& request) override
            {
                if (auto f = std::exchange(during, {}))
                    f();
                return ScriptedUi::messageBox(request);
            }
        };
        m_ui.reset();
        auto ui = std::make_unique<ReentrantUi>();
        auto dlg = preview();
        select(*dlg, {1});
        bool disabled = false;
        ui->during = [&] {
            disabled = !item(*dlg, "Compare1Itm")->isEnabled() && !item(*dlg, "Compare2Itm")->isEnabled();
            dlg->Compare2ItmClick();
        };
        trigger(*dlg, "Compare2Itm");
        QVERIFY(disabled);
        QCOMPARE(ui->requests().size(), 1);
        QVERIFY(item(*dlg, "Compare1Itm")->isEnabled() && item(*dlg, "Compare2Itm")->isEnabled());
        dlg->Compare2ItmClick(); // and once it is over, the next one runs
        QCOMPARE(ui->requests().size(), 2);
    }

    // Clipboard texts: lines end with CR LF but the last, folder rows give their directories.
    void copyNames_data()
    {
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("paths and names")
            << "Copy1Itm" << QList<int>{1, 3}
            << "S:\\a\\both.txt\r\nD:\\a\\both.txt\r\nS:\\a\\right.txt\r\nD:\\a\\right.txt";
        QTest::newRow("paths only, a folder row") << "Copy2Itm" << QList<int>{4} << "S:\\a\\sub\\\r\nD:\\a\\sub\\";
        QTest::newRow("file names only") << "Copy3Itm" << QList<int>{1, 2, 7} << "both.txt\r\nleft.txt\r\nother.TXT";
    }

    void copyNames()
    {
        QFETCH(QString, itemName);
        QFETCH(QList<int>, rows);
        QFETCH(QString, text);
        auto dlg = preview();
        select(*dlg, rows);
        trigger(*dlg, itemName.toLatin1().constData());
        QCOMPARE(clipboard(), QStringList{text});
    }

    // Shortcuts are link entries in the desktop folder, named after the path with the characters
    // Windows forbids replaced; a folder row links the folder, a drive's root keeps its slash.
    void shortcutsOnTheDesktop()
    {
        const QString desktop = SpecialFolders::hostPath(SpecialFolders::Folder::Desktop);
        QVERIFY(QDir().mkpath(desktop));
        for (const QString& f : QDir(desktop).entryList(QDir::Files))
            QFile::remove(desktop + QLatin1Char('/') + f);
        auto dlg = preview();
        select(*dlg, {2, 6}); // left.txt (source only) and the folder \b\ .
        trigger(*dlg, "Shortcut1Itm");
        QStringList files = QDir(desktop).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files,
                 QStringList({"D__a_left.txt.desktop", "D__b.desktop", "S__a_left.txt.desktop", "S__b.desktop"}));
        QList<QPair<QString, QString>> entries;
        QVERIFY(DesktopEntry::read(desktop + QStringLiteral("/S__a_left.txt.desktop"), entries));
        QCOMPARE(DesktopEntry::value(entries, QStringLiteral("Type")), QStringLiteral("Link"));
        QCOMPARE(DesktopEntry::value(entries, QStringLiteral("URL")),
                 QUrl::fromLocalFile(src("a/left.txt")).toString(QUrl::FullyEncoded));
        // The missing side gets its link all the same.
        QVERIFY(DesktopEntry::read(desktop + QStringLiteral("/D__a_left.txt.desktop"), entries));
        QCOMPARE(DesktopEntry::value(entries, QStringLiteral("URL")),
                 QUrl::fromLocalFile(dest("a/left.txt")).toString(QUrl::FullyEncoded));
        QVERIFY(DesktopEntry::read(desktop + QStringLiteral("/S__b.desktop"), entries));
        QCOMPARE(DesktopEntry::value(entries, QStringLiteral("URL")),
                 QUrl::fromLocalFile(src("b")).toString(QUrl::FullyEncoded));
        QVERIFY(m_launcher->calls.isEmpty());
    }

    // The name commands fill the comparison dialog by the selection.
    void showAndCompareNames()
    {
        auto dlg = preview();
        QStringList seen;
        dlg->ExecDialog = [&seen](QDialog& d) {
            auto* names = qobject_cast<TCompareNamesDlg*>(&d);
            if (names)
                seen << QStringList{names->Type1Lbl->text(),
                                    names->Name1Lbl->text(),
                                    names->Type2Lbl->text(),
                                    names->Name2Lbl->text(),
                                    names->ShowDiff ? "diff" : "plain",
                                    QString::number(names->n3),
                                    QString::number(names->n4),
                                    names->RightChk->isChecked() ? "right" : "left"}
                            .join(QLatin1Char('|'));
            return int(QDialog::Accepted);
        };
        select(*dlg, {5});
        trigger(*dlg, "ShowName1Itm");
        trigger(*dlg, "ShowName2Itm");
        select(*dlg, {1, 7});
        trigger(*dlg, "ShowName1Itm");
        trigger(*dlg, "ShowName2Itm");
        select(*dlg, {4});
        trigger(*dlg, "ShowName1Itm");
        QCOMPARE(seen, QStringList({
                           "Source directory:|\\a\\sub\\|Destination directory:|\\a\\sub\\|diff|0|0|right",
                           "Source directory:|\\a\\sub\\|File:|deep.doc|plain|17|17|left",
                           "Source directory 1:|\\a\\|Source directory 2:|\\b\\|diff|0|0|right",
                           "File 1:|both.txt|File 2:|other.TXT|diff|0|0|left",
                           "Source directory:|\\a\\sub\\|Destination directory:|\\a\\sub\\|diff|0|0|right",
                       }));
    }

    // Identify: one dialog per extension; "Yes, as type" excludes the type and skips every listed
    // pair of that extension in any case; an entry already there adds nothing.
    void identifyExcludesTypeOrFile()
    {
        auto dlg = preview();
        Parameters.IsDirty = false;
        QStringList asked;
        QList<int> answers{mrAll};
        QStringList lists; // what the list dialog showed: its message and entries
        QStringList keep;  // the entries the user leaves in the list dialog
        dlg->ExecDialog = [&](QDialog& d) {
            if (auto* current = qobject_cast<TCurrentListDlg*>(&d)) {
                lists << current->CountLbl->text() + u'|' + current->NameLbl->text() + u'|' +
                             current->Entries().join(u',');
                if (keep.isEmpty())
                    return int(QDialog::Rejected);
                current->SetEntries(keep);
                return int(QDialog::Accepted);
            }
            auto* link = qobject_cast<TShowLinkDlg*>(&d);
            if (!link)
                return int(mrCancel);
            d.show();
            asked << link->Info1Lbl->text();
            return answers.isEmpty() ? int(mrNo) : answers.takeFirst();
        };
        select(*dlg, {1, 2, 5});
        trigger(*dlg, "IdentifyItm");
        QCOMPARE(asked, QStringList({"The type of files with the extension \".doc\" is:",
                                     "The type of files with the extension \".txt\" is:"}));
        // The first dialog (.doc) was answered "Yes, as type", the second No.
        QCOMPARE(Parameters.ExcludeFiles.texts(), QStringList{"*.doc"});
        QCOMPARE(Candidates[3]->Flags & cfCategory, quint16(cfSkip));
        QCOMPARE(Candidates[0]->Flags & cfCategory, quint16(cfForward));
        QVERIFY(Parameters.IsDirty && Parameters.SourceAltered);
        QCOMPARE(lists, QStringList{"1 file or file type added.|Current list of files to be excluded:|*.doc"});

        // "Yes, as type" on .txt skips other.TXT too; the user then takes *.doc out of the list.
        lists.clear();
        answers = {mrAll};
        keep = {QStringLiteral("*.txt")};
        select(*dlg, {1});
        trigger(*dlg, "IdentifyItm");
        QCOMPARE(lists, QStringList{"1 file or file type added.|Current list of files to be excluded:|*.doc,*.txt"});
        QCOMPARE(Parameters.ExcludeFiles.texts(), QStringList({"*.txt"}));
        for (int i : {0, 1, 2, 4})
            QCOMPARE(Candidates[i]->Flags & cfCategory, quint16(cfSkip));
        // Answered for a type already listed: nothing added, the file stays unchanged.
        Parameters.IsDirty = false;
        lists.clear();
        keep.clear();
        answers = {mrYes};
        Parameters.ExcludeFiles.add(QStringLiteral("both.txt"));
        trigger(*dlg, "IdentifyItm");
        QVERIFY(!Parameters.IsDirty);
        QVERIFY(lists.at(0).startsWith(QLatin1String("0 files or file types added.|")));
        // An entry taken out in the list dialog is a change of the profile, also when the
        // command itself added nothing.
        Parameters.SourceAltered = false;
        answers = {mrYes};
        keep = {QStringLiteral("both.txt")};
        trigger(*dlg, "IdentifyItm");
        QCOMPARE(Parameters.ExcludeFiles.texts(), QStringList{"both.txt"});
        QVERIFY(Parameters.IsDirty && Parameters.SourceAltered);
    }
};

DORVAN_GUI_TEST_MAIN(TestPairCommands)
#include "tst_paircommands.moc"
