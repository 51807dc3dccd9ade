#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class TMainFrm;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TDirectoryTree;
class TDriveTreeCoupling;
class TDriveList;

// The destination side of the open profile: the destination drive, its directory and how the
// directory varies from run to run; "Disk ..." opens the disk dialog, "Options ..." the
// profile's options on their destination page. Copies the fields when created and shown;
// writes drive, directory and variation back, and marks the file changed, only when destroyed
// after OK, which needs a valid drive and directory (or ones that hold variables).
class TDestinationDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TDestinationDlg(QWidget* parent = nullptr);
    ~TDestinationDlg() override;
    // The dialog as the main window `frm` opens it: "Options ..." opens the main window's
    // options dialog, and only while the main window offers one.
    static std::unique_ptr<QDialog> Create(TMainFrm& frm, QWidget* parent);

    // How the disk dialog is shown; tests answer it.
    std::function<int(QDialog& dialog)> ExecDialog;
    // Opens the options dialog of the open file (the main window's command); empty: none.
    std::function<void()> OpenOptions;

    QString MyHelpContext;
    QLabel *SelectedDriveLbl = nullptr, *AvailableDrivesLbl = nullptr, *SelectedDirectoryLbl = nullptr,
           *AvailableDirectoriesLbl = nullptr, *VariationLbl = nullptr;
    QLineEdit *DriveEdt = nullptr, *DirectoryEdt = nullptr;
    QToolButton *ReadDriveBtn = nullptr, *VerifyDriveBtn = nullptr, *ShowDirectoryBtn = nullptr,
                *VerifyDirectoryBtn = nullptr;
    TDriveList* DriveLst = nullptr;
    TDirectoryTree* DirectoryTvw = nullptr;
    QComboBox* VariationCbo = nullptr;
    QPushButton *DiskBtn = nullptr, *OptionsBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;
    QAction *RootItm = nullptr, *ShowItm = nullptr;
    QMenu* DirectoriesPop = nullptr;

    bool CheckSpecs();
    void EditChange();
    void ReadDriveBtnClick();
    void VerifyDriveBtnClick();
    void DriveLstChange();
    void ShowDirectoryBtnClick();
    void VerifyDirectoryBtnClick();
    void DirTreeChange();
    void DiskBtnClick();
    void OptionsBtnClick();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_shown = false;
    std::unique_ptr<TDriveTreeCoupling> m_drive;
};
