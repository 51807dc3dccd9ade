#pragma once

#include <memory>

#include "foundation/MyStringList.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class TDirectoryTree;
class TDriveTreeCoupling;
class TDriveList;

// One entry of the batch file: where its profile lies and whether the batch goes on after it.
struct cBatchItem
{
    QString Drive;
    QString Directory;
    QString Profile;
    quint8 ContinueMode = 0;
};

// The batch editor: the ordered profile entries of the open batch file, with the drive picker,
// directory tree and profile list to find profiles. Works on copies; writes the entries back
// and marks the file changed only when destroyed after OK.
class TBatchProfilesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TBatchProfilesDlg(QWidget* parent = nullptr);
    ~TBatchProfilesDlg() override;

    QString MyHelpContext;
    TMyStringList ProfileList{true};

    QLabel *SelectedDriveLbl = nullptr, *AvailableDrivesLbl = nullptr, *SelectedDirectoryLbl = nullptr,
           *AvailableDirectoriesLbl = nullptr, *SelectedProfileLbl = nullptr, *AvailableProfilesLbl = nullptr,
           *ProfilesLbl = nullptr;
    QLineEdit *DriveEdt = nullptr, *DirectoryEdt = nullptr, *ProfileEdt = nullptr;
    QToolButton *ReadDriveBtn = nullptr, *VerifyDriveBtn = nullptr, *ShowDirectoryBtn = nullptr,
                *VerifyDirectoryBtn = nullptr, *ShowProfileBtn = nullptr, *VerifyProfileBtn = nullptr;
    TDriveList* DriveLst = nullptr;
    TDirectoryTree* DirectoryTvw = nullptr;
    QListWidget* ProfileLvw = nullptr;
    QPushButton *AddBtn = nullptr, *OpenBtn = nullptr, *ToggleBtn = nullptr, *RemoveBtn = nullptr, *UpBtn = nullptr,
                *DownBtn = nullptr;
    QListWidget* ProfilesLst = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

    // The entries as the list holds them now, in order.
    QList<cBatchItem> Items() const;
    cBatchItem Item(int row) const;

    void AddBtnClick();
    void OpenBtnClick();
    void ToggleBtnClick();
    void RemoveBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    // Moves the selected rows to the row `p` (a drop on the list; the row count for below the
    // last row).
    void DropRows(int p);
    // Inserts the selected profiles of the list view at row `p`.
    void DropProfiles(int p);
    void ProfilesLstClick();
    void EditChange();
    void DriveLstChange();
    void ReadDriveBtnClick();
    void ShowDirectoryBtnClick();
    void ShowProfileBtnClick();
    void VerifyDriveBtnClick();
    void VerifyDirectoryBtnClick();
    void VerifyProfileBtnClick();
    void FillListView();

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
    // Whether a drag is one of the entry list's rows over the window's free surface.
    bool RemovesByDrop(const QDropEvent* event) const;
    QListWidgetItem* MakeRow(const cBatchItem& item) const;
    cBatchItem FromEdits(const QString& profile) const;
    void MoveRow(int from, int to);
    // Restores the selection and current row from the marks of a move.
    void RestoreMarks(const QList<QListWidgetItem*>& selected, QListWidgetItem* current);

    bool m_shown = false;
    std::unique_ptr<TDriveTreeCoupling> m_drive;
};
