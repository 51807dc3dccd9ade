// The preview's commands on the files and folders of the selected rows: open, show in the file
// manager, show and compare names, copy names, shortcuts on the desktop, compare with a program
// or byte by byte, and identify the file type. None changes the run's plan but the last one.

#include "engine/Candidates.h"
#include "engine/CopyPipeline.h"
#include "foundation/DesktopIntegration.h"
#include "foundation/MyStringList.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/DesktopEntry.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/ProcessLauncher.h"
#include "platform/SpecialFolders.h"
#include "preview/windows/CompareNamesDlg.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/PreviewListBox.h"
#include "preview/windows/ShowLinkDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

#include <map>

namespace {

// The sides a command acts on, from the item that started it: items numbered 1 (and the Open
// button) act on both, 2 on the source only, 3 on the destination only.
struct Sides
{
    bool src = false;
    bool dest = false;
};

// Chooses by the suffix of the sender's object name. For example, "ShowDir3Itm" gives {false,
// true}. Any other name, and a null sender, gives both sides.
Sides sidesOf(const QObject* sender)
{
    const QString name = sender ? sender->objectName() : QString();
    if (name.endsWith(QLatin1String("2Itm")))
        return {true, false};
    if (name.endsWith(QLatin1String("3Itm")))
        return {false, true};
    return {true, true};
}

// The file name of a pair; a name without an extension is held with the extension ".".
QString fileName(const cCandidate* pc)
{
    // For example, Filen "readme" with Ext "." gives "readme", and with Ext ".txt" gives
    // "readme.txt".
    return pc->Ext == QLatin1String(".") ? pc->Filen : pc->Filen + pc->Ext;
}

// Every lookup into the directory lists passes through this bounds check. A pair's Index may fall
// outside the list, and -1 serves as "no row" in ShowName1Click.
bool validIndex(const TMyStringList& list, qint32 index)
{
    return index >= 0 && index < list.count();
}

// Gives the drive prefix joined to the stored directory entry. An index outside the list gives an
// empty string instead of an out-of-bounds access.
QString srcDirectory(qint32 index)
{
    return validIndex(Parameters.SrcDirectories, index) ? Parameters.SrcDrive0 + Parameters.SrcDirectories[index]
                                                        : QString();
}

QString destDirectory(qint32 index)
{
    return validIndex(Parameters.DestDirectories, index) ? Parameters.DestDrive0 + Parameters.DestDirectories[index]
                                                         : QString();
}

// Gives the stored entry without the drive prefix; this is the form the name dialogs show.
QString srcEntry(qint32 index)
{
    return validIndex(Parameters.SrcDirectories, index) ? Parameters.SrcDirectories[index] : QString();
}

QString destEntry(qint32 index)
{
    return validIndex(Parameters.DestDirectories, index) ? Parameters.DestDirectories[index] : QString();
}

// Any nonzero result of the conversion counts as a failure and gives an empty string.
QString hostPathOf(const QString& winPath)
{
    QString host;
    if (FileSystem::toHostPath(winPath, host) != 0)
        return QString();
    return host;
}

// A readable form of a pair's stored destination file (Windows path): the file itself, or a copy
// restored into the program's private temporary folder. Empty when there is none; failures are
// reported by the restore itself.
QString readableDestination(cCandidate* pc)
{
    // Returns before DestDirectories is indexed with a bad index.
    if (!validIndex(Parameters.DestDirectories, pc->Index))
        return QString();
    bool canceled = false;
    quint32 ec = 0;
    QString result;
    // The "." that marks a missing extension is passed as an empty extension. The cancel flag and
    // the error code are not read afterwards, so only an empty result signals a failure.
    DirectoryMakeTempFile(Parameters.DestDrive0, Parameters.DestDirectories[pc->Index], pc->Filen,
                          pc->Ext == QLatin1String(".") ? QString() : pc->Ext, pc->DestFileInfo.Size, Parameters, true,
                          canceled, ec, result);
    return result;
}

// The box offers only Ok, so its answer is never read.
void messageBox(const QString& text, UserInterface::MessageKind kind)
{
    UserInterface::MessageRequest request;
    request.caption = RunCaption();
    request.text = text;
    request.kind = kind;
    request.buttons = UserInterface::Ok;
    request.helpTopic = QStringLiteral("List");
    UserInterface::instance().messageBox(request);
}

// Shows the wait cursor while it lives.
class BusyCursor
{
public:
    // The override cursor is pushed here and popped in the destructor. Copies are deleted so that
    // a cursor is never restored twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

void TListDlg::wirePairCommands()
{
    // The name dialog and the identify dialog both run through this member. Replacing it changes
    // how both run. The rename dialogs call exec directly.
    ExecDialog = [](QDialog& dialog) { return dialog.exec(); };
    // Looks up the action by object name; the assert works only in debug builds. The lambda
    // captures the action and hands it to the handler as the sender, because that is what sidesOf
    // and CopyClick read the name from.
    const auto wire = [this](const char* name, const std::function<void(QObject*)>& handler) {
        auto* action = findChild<QAction*>(QLatin1String(name));
        Q_ASSERT(action);
        action->setProperty("wired", true);
        connect(action, &QAction::triggered, this, [action, handler] { handler(action); });
    };
    // bySender adapts handlers that take the sender. plain adapts those that take none and drops
    // the sender.
    const auto bySender = [this](void (TListDlg::*handler)(QObject*)) {
        return [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    const auto plain = [this](void (TListDlg::*handler)()) {
        return [this, handler](QObject*) { (this->*handler)(); };
    };
    for (const char* name : {"Open1Itm", "Open2Itm", "Open3Itm"})
        wire(name, bySender(&TListDlg::OpenClick));
    for (const char* name : {"ShowDir1Itm", "ShowDir2Itm", "ShowDir3Itm"})
        wire(name, bySender(&TListDlg::ShowDirClick));
    for (const char* name : {"Copy1Itm", "Copy2Itm", "Copy3Itm"})
        wire(name, bySender(&TListDlg::CopyClick));
    for (const char* name : {"Shortcut1Itm", "Shortcut2Itm", "Shortcut3Itm"})
        wire(name, bySender(&TListDlg::ShortcutClick));
    wire("ShowName1Itm", plain(&TListDlg::ShowName1Click));
    wire("ShowName2Itm", plain(&TListDlg::ShowName2Click));
    wire("Compare1Itm", plain(&TListDlg::Compare1ItmClick));
    wire("Compare2Itm", plain(&TListDlg::Compare2ItmClick));
    wire("IdentifyItm", plain(&TListDlg::IdentifyItmClick));
    // The button's name ends in neither "2Itm" nor "3Itm", so sidesOf treats it as both sides.
    connect(OpenBtn, &QToolButton::clicked, this, [this] { OpenClick(OpenBtn); });
}

// Walks the rows in order and acts only on selected rows that hold a pair; folder rows are
// skipped. For each pair, the destination is opened before the source.
void TListDlg::OpenClick(QObject* Sender)
{
    const Sides sides = sidesOf(Sender);
    const QString caption = RunCaption();
    const MissingProgramReportScope once;
    for (int row = 0; row < Model.Count(); ++row) {
        cCandidate* pc = Model.Selected(row) ? Model.Pair(row) : nullptr;
        if (!pc)
            continue;
        // The destination may be reached through a restored temporary copy. An empty result means
        // the restore failed and has already reported the failure, so nothing is opened.
        if (sides.dest && pc->DestFileInfo.Exists()) {
            const QString file = readableDestination(pc);
            if (!file.isEmpty())
                MyShellExecute(caption, file, true, QString());
        }
        // The index is checked here because srcDirectory would otherwise give an empty directory,
        // and the bare file name would be opened.
        if (sides.src && pc->SrcFileInfo.Exists() && validIndex(Parameters.SrcDirectories, pc->Index))
            MyShellExecute(caption, srcDirectory(pc->Index) + fileName(pc), true, QString());
    }
}

void TListDlg::ShowDirClick(QObject* Sender)
{
    const Sides sides = sidesOf(Sender);
    const QString caption = RunCaption();
    // Folder rows add their directory only when the list is sorted by path.
    const bool byPath = Parameters.ThisSortMode == smPath;
    const MissingProgramReportScope once;
    // The directory index of every row that names directories.
    QList<qint32> indexes;
    for (int row = 0; row < Model.Count(); ++row) {
        if (!Model.Selected(row))
            continue;
        if (const cCandidate* pc = Model.Pair(row))
            indexes << pc->Index;
        else if (const cFolder* pf = Model.Folder(row); pf && byPath)
            indexes << pf->DirectoryIndex;
    }
    // With pShowTwo set, each directory gets its own call. Otherwise one call receives the source
    // and the destination of a row together.
    if (Parameters.Programm.pShowTwo) {
        TMyStringList sources(true);
        TMyStringList destinations(true);
        for (const qint32 index : indexes) {
            if (validIndex(Parameters.SrcDirectories, index))
                sources.add(srcDirectory(index));
            if (validIndex(Parameters.DestDirectories, index))
                destinations.add(destDirectory(index));
        }
        // Both lists are walked from the last entry to the first. Destinations are shown before
        // sources, and events are processed between the two passes.
        if (sides.dest)
            for (qsizetype i = destinations.count() - 1; i >= 0; --i)
                ShowDirectoryInFileManager(caption, destinations[i], true);
        UserInterface::instance().processEvents();
        if (sides.src)
            for (qsizetype i = sources.count() - 1; i >= 0; --i)
                ShowDirectoryInFileManager(caption, sources[i], true);
        return;
    }
    // One call shows both directories of a row; the three items do the same here.
    TMyStringList entries(true);
    for (const qint32 index : indexes)
        if (validIndex(Parameters.SrcDirectories, index) && validIndex(Parameters.DestDirectories, index))
            entries.add(srcDirectory(index) + QLatin1Char('?') + destDirectory(index));
    for (qsizetype i = entries.count() - 1; i >= 0; --i) {
        const QString& entry = entries[i];
        const qsizetype mark = entry.indexOf(QLatin1Char('?'));
        // At most 260 characters after the mark are taken as the destination directory.
        ShowDirectoriesInFileManager(caption, entry.left(mark), entry.mid(mark + 1, 260), true);
    }
}

// Nothing is shown if either name is empty, for example when srcEntry got an out-of-range index.
// An exception while building or running the dialog is reported under "COMPARENAMES", and events
// are processed in either case.
void TListDlg::showNames(const QString& caption1, const QString& name1, const QString& caption2, const QString& name2,
                         bool showDiff, int n3, int n4, bool right)
{
    if (name1.isEmpty() || name2.isEmpty())
        return;
    try {
        TCompareNamesDlg dlg(this);
        dlg.Type1Lbl->setText(caption1 + QLatin1Char(':'));
        dlg.Name1Lbl->setText(name1);
        dlg.Type2Lbl->setText(caption2 + QLatin1Char(':'));
        dlg.Name2Lbl->setText(name2);
        dlg.ShowDiff = showDiff;
        dlg.n3 = n3;
        dlg.n4 = n4;
        dlg.RightChk->setChecked(right);
        ExecDialog(dlg);
    } catch (const std::exception& e) {
        MakeMessage(e, QStringLiteral("COMPARENAMES"));
    }
    UserInterface::instance().processEvents();
}

void TListDlg::ShowName1Click()
{
    // Only the first branch whose flag is set in the state runs, tested in the order written.
    const quint16 state = Selection.SelectionState;
    const QString src = QStringLiteral("Source directory");
    const QString dest = QStringLiteral("Destination directory");
    // The directory indexes of the first and second selected row.
    qint32 first = -1;
    qint32 second = -1;
    for (int row = 0; row < Model.Count(); ++row) {
        if (!Model.Selected(row))
            continue;
        const cCandidate* pc = Model.Pair(row);
        const cFolder* pf = Model.Folder(row);
        const qint32 index = pc ? pc->Index : pf ? pf->DirectoryIndex : -1;
        (first < 0 ? first : second) = index;
        if (second >= 0)
            break;
    }
    if (state & ssOnePair) {
        // For a single pair, the current item is used, not the rows gathered above.
        const cCandidate* pc = Model.Pair(Model.MyItemIndex());
        if (pc)
            showNames(src, srcEntry(pc->Index), dest, destEntry(pc->Index), true, 0, 0, true);
    } else if (state & ssOnePathFolder) {
        showNames(src, srcEntry(first), dest, destEntry(first), true, 0, 0, true);
    } else if (state & ssTwoPairs) {
        // Two pairs compare their source directories with each other, found through the selection
        // pointers.
        showNames(src + QStringLiteral(" 1"), srcEntry(Selection.SelectionPointer1->Index), src + QStringLiteral(" 2"),
                  srcEntry(Selection.SelectionPointer2->Index), true, 0, 0, true);
    } else if (state & ssTwoPathFolders) {
        showNames(src + QStringLiteral(" 1"), srcEntry(first), src + QStringLiteral(" 2"), srcEntry(second), true, 0, 0,
                  true);
    }
}

void TListDlg::ShowName2Click()
{
    const quint16 state = Selection.SelectionState;
    const QString file = QStringLiteral("File");
    if (state & ssOnePair) {
        const cCandidate* pc = Model.Pair(Model.MyItemIndex());
        if (!pc)
            return;
        // n3 and n4 are the lengths of the full source and destination paths of the file. For
        // example, a 12-character directory and "x.txt" give 17.
        const int n3 = static_cast<int>((srcDirectory(pc->Index) + fileName(pc)).size());
        const int n4 = static_cast<int>((destDirectory(pc->Index) + fileName(pc)).size());
        // The source directory entry is set against the bare file name, with showDiff off.
        showNames(QStringLiteral("Source directory"), srcEntry(pc->Index), file, fileName(pc), false, n3, n4, false);
    } else if (state & ssTwoPairs) {
        showNames(file + QStringLiteral(" 1"), fileName(Selection.SelectionPointer1), file + QStringLiteral(" 2"),
                  fileName(Selection.SelectionPointer2), true, 0, 0, false);
    }
}

void TListDlg::CopyClick(QObject* Sender)
{
    // The item's name picks the text. Copy1Itm copies the full paths on both sides, Copy2Itm the
    // two directories, and Copy3Itm the file name alone. Folder rows count only for Copy2Itm when
    // sorted by path.
    const QString name = Sender ? Sender->objectName() : QString();
    const bool byPath = Parameters.ThisSortMode == smPath;
    QString text;
    const auto line = [&text](const QString& s) { text += s + QStringLiteral("\r\n"); };
    for (int row = 0; row < Model.Count(); ++row) {
        if (!Model.Selected(row))
            continue;
        if (const cCandidate* pc = Model.Pair(row)) {
            if (name == QLatin1String("Copy1Itm")) {
                line(srcDirectory(pc->Index) + fileName(pc));
                line(destDirectory(pc->Index) + fileName(pc));
            } else if (name == QLatin1String("Copy2Itm")) {
                line(srcDirectory(pc->Index));
                line(destDirectory(pc->Index));
            } else if (name == QLatin1String("Copy3Itm")) {
                line(fileName(pc));
            }
        } else if (const cFolder* pf = Model.Folder(row); pf && byPath && name == QLatin1String("Copy2Itm")) {
            line(srcDirectory(pf->DirectoryIndex));
            line(destDirectory(pf->DirectoryIndex));
        }
    }
    // Without leading and trailing blanks and control characters, so without the last line break.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from).unicode() <= 32)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 32)
        --to;
    UserInterface::instance().setClipboardText(text.mid(from, to - from));
}

void TListDlg::ShortcutClick(QObject* Sender)
{
    const Sides sides = sidesOf(Sender);
    const bool byPath = Parameters.ThisSortMode == smPath;
    // Without a desktop folder, no link is made and nothing is reported.
    const QString desktop = SpecialFolders::hostPath(SpecialFolders::Folder::Desktop);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        return;
    // A link entry on the desktop opens its target, a file or a folder, like a double click.
    const auto link = [&desktop](const QString& directory, const QString& name) {
        // A folder link has an empty name, so the directory itself is the target and loses its
        // trailing backslash.
        QString shown = directory + name;
        RemoveTrailingBackslash(shown, true);
        // The whole shown path, with forbidden characters replaced by '_', becomes the link's file
        // name. Links for the same path therefore share one file.
        const QString file =
            desktop + QLatin1Char('/') + ReplaceForbiddenChars(shown, u'_') + QStringLiteral(".desktop");
        // The target may be missing on this side; its link is made all the same.
        QString url = hostPathOf(shown);
        // When the direct conversion fails, the drive table is tried. A nonzero result there skips
        // this link.
        if (url.isEmpty() && DriveTable::instance().toHost(shown, url) != 0)
            return;
        (void)DesktopEntry::write(
            file,
            {{QStringLiteral("Type"), QStringLiteral("Link")},
             {QStringLiteral("Name"), name.isEmpty() ? shown : name},
             {QStringLiteral("URL"), QUrl::fromLocalFile(url).toString(QUrl::FullyEncoded)},
             {QStringLiteral("Icon"), name.isEmpty() ? QStringLiteral("folder") : QStringLiteral("text-x-generic")}},
            true);
    };
    for (int row = 0; row < Model.Count(); ++row) {
        if (!Model.Selected(row))
            continue;
        if (const cCandidate* pc = Model.Pair(row)) {
            if (sides.src && validIndex(Parameters.SrcDirectories, pc->Index))
                link(srcDirectory(pc->Index), fileName(pc));
            if (sides.dest && validIndex(Parameters.DestDirectories, pc->Index))
                link(destDirectory(pc->Index), fileName(pc));
        } else if (const cFolder* pf = Model.Folder(row); pf && byPath) {
            if (sides.src && validIndex(Parameters.SrcDirectories, pf->DirectoryIndex))
                link(srcDirectory(pf->DirectoryIndex), QString());
            if (sides.dest && validIndex(Parameters.DestDirectories, pf->DirectoryIndex))
                link(destDirectory(pf->DirectoryIndex), QString());
        }
    }
}

// The first file comes from pointer 1: its source under ssSource1 or ssBothSides, otherwise its
// destination. The second comes from pointer 2: its source under ssSource2, or its destination
// under ssDestination2 or ssBothSides. The shown names keep the Windows paths, while first and
// second may hold restored temporary copies. If the first file is empty, the function returns
// false before it touches the second.
bool TListDlg::comparedFiles(QString& first, QString& second, QString* firstShown, QString* secondShown)
{
    cCandidate* p1 = Selection.SelectionPointer1;
    cCandidate* p2 = Selection.SelectionPointer2;
    const quint16 state = Selection.SelectionState;
    first.clear();
    second.clear();
    if (state & (ssSource1 | ssBothSides)) {
        first = srcDirectory(p1->Index) + fileName(p1);
        if (firstShown)
            *firstShown = first;
    } else if (state & ssDestination1) {
        if (firstShown)
            *firstShown = destDirectory(p1->Index) + fileName(p1);
        first = readableDestination(p1);
    }
    if (first.isEmpty())
        return false;
    if (state & ssSource2) {
        second = srcDirectory(p2->Index) + fileName(p2);
        if (secondShown)
            *secondShown = second;
    } else if (state & (ssDestination2 | ssBothSides)) {
        if (secondShown)
            *secondShown = destDirectory(p2->Index) + fileName(p2);
        second = readableDestination(p2);
    }
    return !second.isEmpty();
}

void TListDlg::Compare1ItmClick()
{
    // Both pointers must be set, because comparedFiles dereferences them once the state flags say
    // so.
    if (!Selection.SelectionPointer1 || !Selection.SelectionPointer2)
        return;
    auto* item = findChild<QAction*>(QStringLiteral("Compare1Itm"));
    const bool wasEnabled = item->isEnabled();
    // The item stays disabled while the program is started and then returns to its earlier state,
    // so a second trigger cannot start a run meanwhile.
    item->setEnabled(false);
    QString first, second;
    // The shown names are not needed here, so no outputs are given for them.
    if (comparedFiles(first, second, nullptr, nullptr)) {
        // A source file always comes first: a destination of the first row, or a source of the
        // second, changes places with the other file.
        if (Selection.SelectionState & (ssDestination1 | ssSource2))
            std::swap(first, second);
        // The template is split first and then filled, so that each file is one argument.
        const QStringList arguments =
            ProcessLauncher::fillCommandTemplate(ProcessLauncher::splitCommandTemplate(Parameters.Programm.pCompareB),
                                                 {hostPathOf(first), hostPathOf(second)});
        const MissingProgramReportScope once;
        (void)MyWinExec(windowTitle(), QStringLiteral("Compare"), ResolveVariables(Parameters.Programm.pCompareA),
                        arguments, QString(), false);
    }
    item->setEnabled(wasEnabled);
}

void TListDlg::Compare2ItmClick()
{
    if (!Selection.SelectionPointer1 || !Selection.SelectionPointer2 || m_comparing)
        return;
    // Events run between the pieces of the comparison: no second one starts meanwhile.
    m_comparing = true;
    auto* compare1 = findChild<QAction*>(QStringLiteral("Compare1Itm"));
    auto* compare2 = findChild<QAction*>(QStringLiteral("Compare2Itm"));
    const bool was1 = compare1->isEnabled();
    const bool was2 = compare2->isEnabled();
    compare1->setEnabled(false);
    compare2->setEnabled(false);
    QString first, second, firstShown, secondShown;
    if (comparedFiles(first, second, &firstShown, &secondShown)) {
        // A nonzero result is reported as "NOT identical". The size output is not read.
        quint32 result = 0;
        {
            // The cursor lives in the inner block, so it is restored before the message box opens.
            const BusyCursor busy;
            qint64 size = 0;
            result = CompareFilePair(first, second, size, false);
        }
        // The message uses the shown Windows paths, not the temporary copies, and '\r' breaks its
        // lines.
        messageBox(QStringLiteral("Files\r\r") + firstShown + QStringLiteral("\r\rand\r\r") + secondShown +
                       QStringLiteral("\r\rare ") + (result ? QStringLiteral("NOT ") : QString()) +
                       QStringLiteral("identical."),
                   UserInterface::MessageKind::Information);
    }
    compare1->setEnabled(was1);
    compare2->setEnabled(was2);
    m_comparing = false;
}

void TListDlg::IdentifyItmClick()
{
    // This is a reference, so entries added below go straight into the run's parameters.
    TMyStringList& exclude = Parameters.ExcludeFiles;
    const qsizetype before = exclude.count();
    // One pair per extension; going from the bottom up, the lowest row of an extension gives it.
    std::map<QString, cCandidate*> byExt;
    // When the list is sorted by type, a selected folder row stands for its first candidate, after
    // a range check.
    const bool byType = Parameters.ThisSortMode == smType;
    for (int row = Model.Count() - 1; row >= 0; --row) {
        if (!Model.Selected(row))
            continue;
        cCandidate* pc = Model.Pair(row);
        if (!pc && byType)
            if (const cFolder* pf = Model.Folder(row); pf && pf->First >= 0 && pf->First < Candidates.Count())
                pc = Candidates[pf->First];
        if (!pc)
            continue;
        // The key is lowercased, so ".TXT" and ".txt" get one dialog. The map then offers the
        // extensions in sorted key order.
        const QString key = AsciiLower(pc->Ext);
        if (byExt.find(key) == byExt.end())
            byExt.emplace(key, pc);
    }
    bool chosen = false;
    for (const auto& [key, pc] : byExt) {
        // A failed dialog counts as No. Only Yes or All goes on to change the list.
        int result = mrNo;
        try {
            TShowLinkDlg dlg(this);
            dlg.pc = pc;
            dlg.InfoOnly = false;
            result = ExecDialog(dlg);
        } catch (const std::exception& e) {
            MakeMessage(e, QStringLiteral("SHOWLINK"));
            result = mrNo;
        }
        UserInterface::instance().processEvents();
        if (result != mrAll && result != mrYes)
            continue;
        chosen = true;
        const QString ext = AsciiLower(pc->Ext);
        // All excludes a whole type and Yes excludes one name. For example, "*.txt" for All, or
        // "report.txt" for Yes on report.txt.
        const QString entry = result == mrAll ? QLatin1Char('*') + ext : pc->Filen + ext;
        exclude.add(entry);
        // Every pair row in the list that the new entry covers is set to skip. With All the match
        // is by extension, otherwise by the full name, and both compare without regard to case.
        for (int row = 0; row < Model.Count(); ++row) {
            cCandidate* other = Model.Pair(row);
            if (!other)
                continue;
            const bool matches =
                result == mrAll ? MySameText(other->Ext, pc->Ext) : MySameText(other->Filen + other->Ext, entry);
            if (matches)
                cPreviewModel::ChangeCandidateFlags(other, cfSkip);
        }
        // The plan is recalculated after each choice, before the next dialog opens.
        Calculate();
        List->viewport()->update();
    }
    const qsizetype added = exclude.count() - before;
    // The parameters are marked changed only when the list actually grew in count.
    if (added > 0) {
        Parameters.IsDirty = true;
        Parameters.SourceAltered = true;
    }
    // When nothing was chosen, the current list is not shown.
    if (!chosen)
        return;
    const QString message = added == 1 ? QStringLiteral("1 file or file type added.")
                                       : QStringLiteral("%1 files or file types added.").arg(added);
    ShowCurrentList(exclude, message, QStringLiteral("Current list of files to be excluded:"));
}
