// The preview's rename commands: a pair or a one-sided file under a new name, and one-sided
// files renamed like their counterparts on the other side, two at a time or matched by size
// and time.

#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "preview/MatchItem.h"
#include "preview/PairRename.h"
#include "preview/windows/FileNameInputDlg.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/ListRemoveDlg.h"
#include "preview/windows/MultiRenameDlg.h"
#include "preview/windows/PreviewListBox.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>
#include <unordered_set>
#include <vector>

namespace {

QString shown(QString name)
{
    // fileName here keeps the "." that marks a missing extension, so such a name reads "readme.".
    // This form is passed through RemoveTrailingDot for messages and the log.
    return RemoveTrailingDot(name);
}

QString fileName(const cCandidate* pc)
{
    return pc->Filen + pc->Ext;
}

// Lets the window lay out and paint what changed, without taking the user's input meanwhile.
void pump()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void logRenamed(const QString& from, const QString& to)
{
    // Both names go into the log in their shown form, under the "RENAMED" key.
    MyLog.Write(QStringLiteral("RENAMED"), {shown(from), shown(to)}, 0);
}

} // namespace

void TListDlg::wireRenameCommands()
{
    // Each action is found by its object name, marked as wired and connected to its handler.
    const auto wire = [this](const char* name, void (TListDlg::*handler)()) {
        QAction* item = findChild<QAction*>(QString::fromLatin1(name));
        item->setProperty("wired", true);
        connect(item, &QAction::triggered, this, handler);
    };
    wire("Rename1Itm", &TListDlg::Rename1ItmClick);
    wire("Rename2Itm", &TListDlg::Rename2ItmClick);
    wire("Rename3Itm", &TListDlg::Rename3ItmClick);
}

void TListDlg::selectRow(int row)
{
    // Rows outside the list, such as -1 from a failed lookup, are ignored. The row is added to the
    // selection without clearing it, made current, scrolled into view, and passed to the list's
    // click handler.
    if (row < 0 || row >= Model.Count())
        return;
    Model.SetSelected(row, true);
    Model.ItemIndex = row;
    List->MakeVisible(row);
    ListClick();
    RepaintList();
}

void TListDlg::Rename1ItmClick()
{
    cCandidate* Sel = Selection.SelectionPointer1;
    // Acts only when exactly one pair is selected.
    if (!Sel || !(Selection.SelectionState & ssOnePair))
        return;
    const QString srcDir = SourceDirectory(Sel);
    const QString destDir = DestinationDirectory(Sel);
    const QString Old = fileName(Sel);

    QString typed;
    bool ok = false;
    try {
        TFileNameInputDlg dlg(this);
        dlg.SrcLength = qint32(srcDir.size());
        dlg.DestLength = qint32(destDir.size());
        dlg.SetName(shown(Old));
        ok = dlg.exec() == QDialog::Accepted;
        typed = dlg.InputEdt->text();
    } catch (const std::exception& e) {
        MakeMessage(e, QStringLiteral("FILENAMEINPUT"));
        ok = false;
    }
    // Events are pumped whether the dialog was accepted, cancelled or failed.
    pump();
    if (!ok)
        return;

    // Only the name is taken from a typed path.
    const qsizetype cut = std::max(typed.lastIndexOf(QLatin1Char('\\')), typed.lastIndexOf(QLatin1Char(':')));
    QString NewFilen;
    QString NewExt;
    SplitFileExt(typed.mid(cut + 1), NewFilen, NewExt);
    // The typed name is stored the way pairs hold a name without an extension.
    if (NewExt.isEmpty())
        NewExt = QStringLiteral(".");
    const QString New = NewFilen + NewExt;

    if (!VerifyNewFileName(New)) {
        ShowProblem(QStringLiteral("BADFILE"), {typed.mid(cut + 1)});
        return;
    }
    // This is an exact comparison, so a change of case alone still goes ahead.
    if (New == Old) {
        ShowProblem(QStringLiteral("NOTRENAMED"), {shown(Old), shown(New), nullptr}, 12103);
        return;
    }

    const bool hasSrc = Sel->SrcFileInfo.Exists();
    const bool hasDest = Sel->DestFileInfo.Exists();
    // A change of case only cannot collide with anything but the file itself.
    bool Found = MySameText(Old, New);
    bool Done = false;

    // a) A pair of the preview with the new name.
    if (!Found) {
        const cCandidate* other = nullptr;
        // Looks for a pair in the same directory whose name and extension match, ignoring case. If
        // one is found, it is selected and reported, and nothing is renamed.
        for (const auto& item : Candidates) {
            const cCandidate* pc = item.get();
            if (pc->Index == Sel->Index && MySameText(pc->Filen, NewFilen) && MySameText(pc->Ext, NewExt)) {
                other = pc;
                break;
            }
        }
        if (other) {
            Found = Done = true;
            selectRow(GetListIndex(Model, other));
            const cCollisionMessage m = CollisionMessage(hasSrc, hasDest, other->SrcFileInfo.Exists(),
                                                         other->DestFileInfo.Exists(), fileName(other), false);
            PreviewMessage(m.text, m.kind, UserInterface::Ok);
        }
    }

    // b) A file on disk with the new name that the preview does not list: it joins the list.
    if (!Found) {
        cFileInfo srcInfo;
        cFileInfo destInfo;
        QString srcName;
        QString destName;
        const bool inSrc = CandidateFileExists(srcDir, New, srcInfo, srcName);
        const bool inDest = CandidateFileExists(destDir, New, destInfo, destName);
        if (inSrc || inDest) {
            Found = Done = true;
            QString filen;
            QString ext;
            SplitFileExt(inSrc ? srcName : destName, filen, ext);
            if (ext.isEmpty())
                ext = QStringLiteral(".");
            // The file found on disk joins the candidates, set to skip, with the info of each side
            // where it exists.
            const cCandidate* added = Candidates.Emplace(Sel->Index, filen, ext, inSrc ? srcInfo : cFileInfo(),
                                                         inDest ? destInfo : cFileInfo(), quint16(cfSkip));
            Fill(true);
            pump();
            // After the rebuild, both the renamed pair and the new one are selected, so the
            // collision can be seen.
            selectRow(Model.FindObject(Sel));
            selectRow(Model.FindObject(added));
            const cCollisionMessage m = CollisionMessage(hasSrc, hasDest, inSrc, inDest, filen + ext, true);
            PreviewMessage(m.text, m.kind, UserInterface::Ok);
        }
    }

    // c) A folder with the new name.
    if (!Found) {
        using Kind = UserInterface::MessageKind;
        const auto inUse = [](const QString& dir, const char* side) {
            PreviewMessage(QStringLiteral("The name\r\r  %1\r\ris already in use in the %2 for a directory.")
                               .arg(dir, QLatin1String(side)),
                           Kind::Error, UserInterface::Ok);
        };
        const auto ask = [](const QString& dir, const char* side) {
            return PreviewMessage(QStringLiteral("There is a directory\r\r  %1\r\rin the %2.\r\rAfter renaming, trying "
                                                 "to copy this file into the %2 will result in an error. Continue "
                                                 "anyway?")
                                      .arg(dir, QLatin1String(side)),
                                  Kind::Confirmation, UserInterface::Yes | UserInterface::No) == UserInterface::Yes;
        };
        QString dir;
        const auto folder = [&](const QString& path) {
            if (!CandidateDirectoryExists(path, New, dir))
                return false;
            RemoveTrailingBackslash(dir, false);
            return true;
        };
        // A pair with both sides is blocked by a folder of that name on either side. A one-sided
        // file is blocked by one on its own side; one on the other side only asks, and Yes goes
        // on.
        if (hasSrc && hasDest) {
            if (folder(srcDir)) {
                inUse(dir, "source");
                Done = true;
            } else if (folder(destDir)) {
                inUse(dir, "destination");
                Done = true;
            }
        } else {
            const QString& own = hasSrc ? srcDir : destDir;
            const QString& other = hasSrc ? destDir : srcDir;
            const char* ownSide = hasSrc ? "source" : "destination";
            const char* otherSide = hasSrc ? "destination" : "source";
            if (folder(own)) {
                inUse(dir, ownSide);
                Done = true;
            } else if (folder(other) && !ask(dir, otherSide)) {
                Done = true;
            }
        }
    }
    if (Done)
        return;

    // Both sides or neither: a source renamed before the destination failed is renamed back.
    if (hasSrc && hasDest) {
        if (!MyRenameFile(srcDir, Old, srcDir, New, true, &Sel->SrcFileInfo))
            return;
        if (!MyRenameFile(destDir, Old, destDir, New, false, &Sel->DestFileInfo)) {
            MyRenameFile(srcDir, New, srcDir, Old, true, &Sel->SrcFileInfo);
            return;
        }
    } else if (hasSrc) {
        if (!MyRenameFile(srcDir, Old, srcDir, New, true, &Sel->SrcFileInfo))
            return;
    } else if (hasDest) {
        if (!MyRenameFile(destDir, Old, destDir, New, false, &Sel->DestFileInfo))
            return;
    } else {
        // With neither file present, nothing is renamed or logged.
        return;
    }
    if (hasSrc)
        logRenamed(srcDir + Old, srcDir + New);
    if (hasDest)
        logRenamed(destDir + Old, destDir + New);

    // The pair keeps its place in the list under its new name.
    const quint16 before = Sel->Flags;
    Sel->Filen = NewFilen;
    Sel->Ext = NewExt;
    cPreviewModel::SetMaxPath(Sel, shown(New));
    if (Sel->Flags != before)
        Calculate();
    RepaintList();
}

void TListDlg::Rename2ItmClick()
{
    renameLike(true);
}

void TListDlg::Rename3ItmClick()
{
    renameLike(false);
}

void TListDlg::renameLike(bool renameSource)
{
    // Only files in the same directory qualify. The orphans case is tested before the
    // two-of-four-sides case.
    const quint16 state = Selection.SelectionState;
    if (!(state & ssSameDirectory))
        return;
    if (state & ssOrphans)
        renameMatches(renameSource);
    else if (state & ssTwoOfFourSides)
        renameTwoOrphans(renameSource);
}

void TListDlg::renameTwoOrphans(bool renameSource)
{
    const cSelectionAnalysis& s = Selection;
    // Each orphan is taken from whichever selection pointer carries its side's flag.
    cCandidate* srcOrphan = (s.SelectionState & ssSource1)   ? s.SelectionPointer1
                            : (s.SelectionState & ssSource2) ? s.SelectionPointer2
                                                             : nullptr;
    cCandidate* destOrphan = (s.SelectionState & ssDestination1)   ? s.SelectionPointer1
                             : (s.SelectionState & ssDestination2) ? s.SelectionPointer2
                                                                   : nullptr;
    if (!srcOrphan || !destOrphan || GetListIndex(Model, destOrphan) < 0)
        return;
    // The file on the chosen side takes the name of its counterpart on the other side.
    cCandidate* renamed = renameSource ? srcOrphan : destOrphan;
    cCandidate* kept = renameSource ? destOrphan : srcOrphan;
    const QString dir = renameSource ? SourceDirectory(renamed) : DestinationDirectory(renamed);
    const QString from = fileName(renamed);
    const QString to = fileName(kept);
    // The rename goes ahead only on a Yes answer.
    if (ShowProblem(QStringLiteral("DORENAME"), {shown(from), shown(to)}) != mrYes)
        return;
    if (!MyRenameFile(dir, from, dir, to, renameSource, renameSource ? &renamed->SrcFileInfo : &renamed->DestFileInfo))
        return;
    logRenamed(dir + from, dir + to);

    // JoinOrphans merges the renamed orphan into the kept one, and its result decides below
    // whether removal is offered.
    const qint32 T = JoinOrphans(kept, renamed, renameSource);
    // The dropped pair is freed only once no row shows it any more.
    std::unique_ptr<cCandidate> dropped = Candidates.Take(renamed);
    Fill(true);
    dropped.reset();
    pump();
    int Row = GetListIndex(Model, kept);
    selectRow(Row);
    pump();
    // Removal is offered only when JoinOrphans returned 0 and both sides of the joined pair have
    // the same size.
    if (T != 0 || kept->SrcFileInfo.Size != kept->DestFileInfo.Size)
        return;

    QAction* compare1 = findChild<QAction*>(QStringLiteral("Compare1Itm"));
    QAction* compare2 = findChild<QAction*>(QStringLiteral("Compare2Itm"));
    // Without cfDifferentProperties, the user may drop the pair from the list. Otherwise the user
    // may clear its contents flags, so it is no longer copied for its contents.
    if (!(kept->Flags & cfDifferentProperties)) {
        int answer = mrNo;
        try {
            TListRemoveDlg dlg(compare1, compare2, this);
            answer = dlg.exec();
        } catch (const std::exception& e) {
            MakeMessage(e, QStringLiteral("LISTREMOVE"));
        }
        pump();
        if (answer != mrYes)
            return;
        std::unique_ptr<cCandidate> removed = Candidates.Take(kept);
        Fill(true);
        removed.reset();
        // After removal, the row is clamped to the new end of the list. An empty list gives -1,
        // which selectRow ignores.
        if (Row >= Model.Count())
            Row = Model.Count() - 1;
        selectRow(Row);
        pump();
    } else {
        int answer = mrNo;
        try {
            TListUncopyDlg dlg(compare1, compare2, this);
            answer = dlg.exec();
        } catch (const std::exception& e) {
            MakeMessage(e, QStringLiteral("LISTUNCOPY"));
        }
        pump();
        if (answer != mrYes)
            return;
        kept->Flags = quint16(kept->Flags & ~cfContents);
        Calculate();
        RepaintList();
    }
}

void TListDlg::renameMatches(bool renameSource)
{
    cEraseList<cMatchItem> Src;
    cEraseList<cMatchItem> Dest;
    int firstRow = -1;
    // Any selected row that is not a pair ends the command. The pairs are split by whether a
    // source file exists, and both groups must be non-empty.
    for (int row = 0; row < Model.Count(); ++row) {
        if (!Model.Selected(row))
            continue;
        cCandidate* pc = Model.Pair(row);
        if (!pc)
            return;
        if (firstRow < 0)
            firstRow = row;
        (pc->SrcFileInfo.Exists() ? Src : Dest).Emplace(pc);
    }
    if (Src.IsEmpty() || Dest.IsEmpty())
        return;
    MatchOrphans(Src, Dest);

    const auto name = [](const cMatchItem* m) { return shown(fileName(m->Candidate)); };
    bool ok = false;
    QList<cMatchItem*> matches;
    try {
        TMultiRenameDlg dlg(this);
        dlg.SetRenameSource(renameSource);
        dlg.MatchLvw->setUpdatesEnabled(false);
        dlg.MismatchLvw->setUpdatesEnabled(false);
        // When renaming sources, the listing is driven from the destinations: each unambiguous
        // destination shows its match's source name as the old name. Ambiguous items from both
        // sides go to the mismatch list.
        if (renameSource) {
            for (const auto& d : Dest) {
                if (d->Unambiguous())
                    dlg.AddMatch(d.get(), name(d->Match), name(d.get()));
                else
                    dlg.AddMismatch(d.get(), QString(), name(d.get()));
            }
            for (const auto& a : Src) {
                if (!a->Unambiguous())
                    dlg.AddMismatch(a.get(), name(a.get()), QString());
            }
        } else {
            for (const auto& a : Src) {
                if (a->Unambiguous())
                    dlg.AddMatch(a.get(), name(a.get()), name(a->Match));
                else
                    dlg.AddMismatch(a.get(), name(a.get()), QString());
            }
            for (const auto& d : Dest) {
                if (!d->Unambiguous())
                    dlg.AddMismatch(d.get(), QString(), name(d.get()));
            }
        }
        // Updates were off while the lists filled and are turned back on before the labels count
        // the entries.
        dlg.MatchLvw->setUpdatesEnabled(true);
        dlg.MismatchLvw->setUpdatesEnabled(true);
        dlg.SetMismatchLbl();
        dlg.SetMatchLbl();
        ok = dlg.exec() == QDialog::Accepted;
        if (ok)
            matches = dlg.Matches();
    } catch (const std::exception& e) {
        MakeMessage(e, QStringLiteral("MULTIRENAME"));
        ok = false;
    }
    pump();
    if (!ok)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The folder title of the first selected row is kept, so that folder can be selected again
    // after the rebuild changes the rows.
    const int folderRow = Model.FindFolder(firstRow);
    const QString Title = folderRow >= 0 ? Model.Folder(folderRow)->Title : QString();
    // Src is non-empty here, since an empty group returned above. The directory of its first pair
    // serves every rename.
    const cCandidate* any = Src[0]->Candidate;
    const QString Folder = renameSource ? SourceDirectory(any) : DestinationDirectory(any);
    // Renamed pairs stay in Candidates, and so in the rows a box may repaint, until the list
    // has been rebuilt without them.
    std::vector<cCandidate*> renamed;
    for (const cMatchItem* m : matches) {
        // S is the one of the two pairs that has a source file, and D is the other. The side being
        // renamed takes its counterpart's name.
        cCandidate* S = m->Candidate->SrcFileInfo.Exists() ? m->Candidate : m->Match->Candidate;
        cCandidate* D = S == m->Candidate ? m->Match->Candidate : m->Candidate;
        const QString from = fileName(renameSource ? S : D);
        const QString to = fileName(renameSource ? D : S);
        // A failed rename is skipped, and its pairs stay in the list.
        if (!MyRenameFile(Folder, from, Folder, to, renameSource))
            continue;
        logRenamed(Folder + from, Folder + to);
        renamed.push_back(S);
        renamed.push_back(D);
    }
    const std::unordered_set<const cCandidate*> gone(renamed.begin(), renamed.end());
    auto freed = Candidates.TakeIf([&gone](const cCandidate* pc) { return gone.count(pc) != 0; });
    Fill(true);
    // The taken pairs are freed only after Fill has rebuilt the rows without them.
    freed.clear();
    if (!Title.isEmpty())
        selectRow(Model.FindFolder(Title));
    QApplication::restoreOverrideCursor();
    pump();
}
