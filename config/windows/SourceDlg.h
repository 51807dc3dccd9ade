#pragma once

#include <memory>

#include "foundation/MyStringList.h"

#include <QDialog>
#include <QList>

#include <functional>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedLayout;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDirectoryTree;
class TDriveTreeCoupling;
class TDriveList;

// The source side of the open profile: the source drive, the directories to search and to
// exclude, and the compare, enforce, delete and exclude masks. Copies the profile's fields
// when created and shown; writes them back, and marks the file changed, only when it is
// destroyed after OK, which needs a valid drive and non-empty search and file lists.
class TSourceDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TSourceDlg(QWidget* parent = nullptr);
    ~TSourceDlg() override;

    // How the dialog's own questions and the file type dialog are shown; tests answer them.
    std::function<int(QDialog& dialog)> ExecDialog;

    QString MyHelpContext;
    QString FileLvwPath;
    TMyStringList FileList;
    bool NameSort = true;
    bool NameDescending = true;
    bool TypeDescending = true;

    QTabBar* Notebook = nullptr;
    QWidget *DrivePnl = nullptr, *DirectoryPnl = nullptr, *FilePnl = nullptr, *DirectoriesPnl = nullptr,
            *FilesPnl = nullptr;
    QLabel *SelectedDriveLbl = nullptr, *AvailableDrivesLbl = nullptr;
    QLineEdit* DriveEdt = nullptr;
    QToolButton *ReadDriveBtn = nullptr, *VerifyDriveBtn = nullptr;
    TDriveList* DriveLst = nullptr;
    QLabel *SelectedDirectoryLbl = nullptr, *AvailableDirectoriesLbl = nullptr;
    QLineEdit* DirectoryEdt = nullptr;
    QToolButton *ShowDirectoryBtn = nullptr, *VerifyDirectoryBtn = nullptr;
    TDirectoryTree* DirectoryTvw = nullptr;
    QLabel *SelectedFileLbl = nullptr, *AvailableFilesLbl = nullptr;
    QLineEdit* FileEdt = nullptr;
    QToolButton *ShowFileBtn = nullptr, *VerifyFileBtn = nullptr;
    QTreeWidget* FileLvw = nullptr;
    QPushButton *AddDirectoriesBtn = nullptr, *AddDirectoriesSubsBtn = nullptr, *ToggleSubdirectoriesBtn = nullptr,
                *RemoveDirectoriesBtn = nullptr;
    QListWidget *SearchDirectoriesLst = nullptr, *ExcludeDirectoriesLst = nullptr;
    QLabel *SearchDirectoriesImg = nullptr, *ExcludeDirectoriesImg = nullptr;
    QPushButton *AddFilesBtn = nullptr, *AddFilesTypeBtn = nullptr, *RemoveFilesBtn = nullptr;
    QListWidget *CompareFilesLst = nullptr, *EnforceFilesLst = nullptr, *DeleteFilesLst = nullptr,
                *ExcludeFilesLst = nullptr;
    QLabel *CompareFilesImg = nullptr, *EnforceFilesImg = nullptr, *DeleteFilesImg = nullptr,
           *ExcludeFilesImg = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;
    QAction *RootItm = nullptr, *WildcardsItm = nullptr, *Show1Itm = nullptr, *OpenItm = nullptr, *Show2Itm = nullptr,
            *IdentifyItm = nullptr;
    QMenu *FilePop = nullptr, *DirectoriesPop = nullptr, *FilesPop = nullptr;

    // The check on OK; false keeps the dialog open.
    bool CheckSpecs();
    void FillListView(bool Read);
    void SetImage(QWidget* Sender);
    void MoveDirectories(QListWidget* From, QListWidget* Toh);
    void MoveFiles(QListWidget* From, QListWidget* Toh);
    void RemoveDirectories(QListWidget* From);
    void RemoveFiles(QListWidget* From);

    void NotebookChange(int page);
    void EditChange();
    void ReadDriveBtnClick();
    void VerifyDriveBtnClick();
    void DriveLstChange();
    void ShowDirectoryBtnClick();
    void VerifyDirectoryBtnClick();
    void DirectoryTvwChange();
    void AddDirectoriesBtnClick(QPushButton* Sender);
    void ToggleSubdirectoriesBtnClick();
    void RemoveDirectoriesBtnClick();
    void DirectoriesLstClick(QListWidget* list);
    void ShowFileBtnClick();
    void VerifyFileBtnClick();
    void FileLvwChange(QTreeWidgetItem* item);
    void FileLvwColumnClick(int Column);
    void FileLvwDblClick();
    void OpenItmClick();
    void IdentifyItmClick();
    void AddFilesBtnClick(QPushButton* Sender);
    void RemoveFilesBtnClick();
    void FilesLstClick(QListWidget* list);
    // A drop on a list from `source` (the tree, the file list view or another list).
    void DirectoriesLstDragDrop(QListWidget* target, QWidget* source, bool shift);
    void FilesLstDragDrop(QListWidget* target, QWidget* source, bool shift);
    bool AcceptsDrag(QListWidget* target, QWidget* source) const;

    // The directory list that the add and remove commands act on (its arrow is visible), and
    // the file list likewise; nullptr when none.
    QListWidget* DirectoriesTarget() const;
    QListWidget* FilesTarget() const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void BuildPages();
    void BuildDirectoryLists();
    void BuildFileLists();
    QListWidget* ListOf(QWidget* w) const;
    // The list whose selected entries a drag onto the form's background removes; nullptr
    // where the drag does not remove anything.
    QListWidget* RemovedByDrop(const QDropEvent* event) const;
    bool IsDirectoryList(QWidget* w) const;
    bool IsFileList(QWidget* w) const;
    void FitLists();

    // The rows that stand their parts one above the other on a narrow screen, and then the
    // pairs that those rows are made of.
    QList<QBoxLayout*> m_narrowRows, m_narrowPairs;
    QBoxLayout* m_pickerRow = nullptr;
    QStackedLayout* m_lists = nullptr; // the directory lists or the file lists
    bool m_shown = false;
    std::unique_ptr<TDriveTreeCoupling> m_drive;
    bool m_lvwChangeOff = false;
};
