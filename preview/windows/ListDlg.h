#pragma once

#include "foundation/ParameterTypes.h"
#include "preview/PreviewModel.h"
#include "preview/SelectionAnalysis.h"
#include "preview/SourceListEdit.h"
#include "preview/windows/ListDrawing.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TPreviewListBox;

// The preview window of a run: shown modally over the run's `Candidates` and `Folders`, which
// it edits in place; OK lets the run carry out the pairs as they now stand, Cancel (also Esc
// and the close box) stops it. One per run; the run's hand-over creates and releases it.
class TListDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TListDlg(QWidget* parent = nullptr);
    ~TListDlg() override;

    // The rows (with `Rebuild`, the pairs sorted and the folders made again first) and the figures
    // above them.
    void Fill(bool Rebuild);
    void Calculate();
    void ForwardSkipDeleteBackward(quint16 Flag);
    // Analyses the selection and enables the commands by it.
    void ListClick();
    // Renaming (ListDlgRename.cpp) and editing the profile's search lists (ListDlgSourceLists.cpp).
    void Rename1ItmClick();
    void Rename2ItmClick();
    void Rename3ItmClick();
    void SourceListCommand(const cListCommand& command);
    // Draws the window into an image of its current size (for reviews and the benchmark).
    QImage Snapshot();

    cPreviewModel Model;
    cListDrawing Drawing;
    cSelectionAnalysis Selection;
    QString MyHelpContext = QStringLiteral("List");

    // Components, named as their object names.
    QWidget *TopPnl, *TopRightPnl, *PaintBox, *ButtonPnl, *BottomLeftPnl, *BottomRightPnl;
    QToolBar* ToolBar;
    QAction *Lines1Btn, *Lines2Btn, *Sort1Btn, *Sort2Btn, *Sort3Btn, *Sort4Btn, *Sort5Btn, *Sort6Btn, *ReverseBtn;
    QAction *FiltersA1Btn, *FiltersA2Btn, *FiltersA3Btn, *FiltersA4Btn;
    QAction *FiltersB1Btn, *FiltersB2Btn, *FiltersB3Btn, *FiltersB4Btn;
    QToolButton* RereadBtn;
    QLabel *ForwardDetailsLbl, *ForwardTotalLbl, *BackwardTotalLbl, *BackwardDetailsLbl;
    QLabel *SkipDetailsLbl, *SkipTotalLbl, *DeleteTotalLbl, *DeleteDetailsLbl, *TransferLbl, *CountImg;
    QToolButton *ForwardBtn, *SkipBtn, *DeleteBtn, *BackwardBtn, *OpenBtn;
    QToolButton *OkBtn, *CancelBtn, *HelpBtn, *PrintBtn;
    TPreviewListBox* List;
    QMenu *List1Pop, *List2Pop;
    QAction *ForwardItm, *SkipItm, *DeleteItm, *BackwardItm;
    QAction *OpenThisItm, *CloseThisItm, *OpenSubsItm, *CloseSubsItm, *OpenPathItm, *ClosePathItm;
    QAction *OpenAllItm, *CloseAllItm, *OpenAll2Itm, *CloseAll2Itm;

    // The button that reads the printers; replaced by tests.
    std::function<bool()> HasPrinter;
    // Shows a dialog of a command modally and gives its result; replaced by tests.
    std::function<int(QDialog&)> ExecDialog;

    // The commands on the files and folders of the selected rows. `Sender` is the item (or the
    // Open button) that started the command: items numbered 1 act on source and destination,
    // 2 on the source only, 3 on the destination only.
    void OpenClick(QObject* Sender);
    void ShowDirClick(QObject* Sender);
    void ShowName1Click();
    void ShowName2Click();
    void CopyClick(QObject* Sender);
    void ShortcutClick(QObject* Sender);
    void Compare1ItmClick();
    void Compare2ItmClick();
    void IdentifyItmClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createToolBar();
    void createCountPanel();
    void createButtons();
    void createMenus();
    QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {});
    void layoutCountPanel();
    // Widens the window's least width so that the buttons and the count panel's texts fit.
    void fitLeastWidth();
    // The width the count panel needs for its texts.
    int countPanelNeed() const;
    void placeRereadButton();
    void enableCommands();
    void setButtonsFromFields();

    // Handlers.
    void SortBtnClick(cSortMode mode);
    void ReverseBtnClick();
    void LinesBtnClick(bool oneLine);
    void FilterBtnClick();
    void OpenClose(cPreviewModel::Folding which, bool open);
    void RereadBtnClick();
    void PrintBtnClick();
    void HelpBtnClick();
    void SelectAllRows(bool select);
    void ListMouseDown(Qt::MouseButton button, const QPoint& pos);
    void ListDblClick(const QPoint& pos);
    void PopUp(const QPoint& globalPos);
    void AdvancePair(int row);
    // Whether a point of the list at `X` lies on the category arrow (within 2 pixels).
    bool onArrow(int X) const;
    void RepaintList();

    void wireRenameCommands();
    void wireSourceListCommands();
    // Shows `list` in the current-list dialog with `message` and `label`; after OK the list
    // takes the dialog's entries, and entries taken out there mark the profile as changed.
    void ShowCurrentList(TMyStringList& list, const QString& message, const QString& label);
    void renameLike(bool renameSource);
    void renameTwoOrphans(bool renameSource);
    void renameMatches(bool renameSource);
    // Adds a row to the selection and makes it the focus row.
    void selectRow(int row);

    QList<QAction*> m_ruled; // items enabled by a rule, with the rule's name as property

    // The pair commands' helpers (ListDlgPairCommands.cpp).
    void wirePairCommands();
    void showNames(const QString& caption1, const QString& name1, const QString& caption2, const QString& name2,
                   bool showDiff, int n3, int n4, bool right);
    bool comparedFiles(QString& first, QString& second, QString* firstShown, QString* secondShown);
    bool m_comparing = false; // a byte comparison is running
};
