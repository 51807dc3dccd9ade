#pragma once

#include "foundation/MyStringList.h"

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TDirectoryTree;
class TDriveCombo;
class TSelectableDirectoryTree;

// Sets the open profile up in one window: source directories ticked in a tree, one destination
// directory, the masks to compare and to exclude, and the direction ("Backup", "Sync",
// "Restore"), each of which closes the window after the check. Writes back on destruction after
// OK; `RunNow` tells the main window to start a run then.
class TExpressSetupDlg : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool RunNow MEMBER RunNow)

public:
    explicit TExpressSetupDlg(QWidget* parent = nullptr);
    ~TExpressSetupDlg() override;

    // How the two empty-list questions are shown; tests answer them.
    std::function<int(QDialog& dialog)> ExecDialog;

    bool RunNow = false;
    QString MyHelpContext;
    bool AlreadyChanging = false;
    TMyStringList Keepers{true};
    TMyStringList sd{true};
    TMyStringList cf{true};

    QLabel *SrcLbl = nullptr, *DestLbl = nullptr;
    TDriveCombo *SrcDriveCbo = nullptr, *DestDriveCbo = nullptr;
    TSelectableDirectoryTree* SrcDirectoryTvw = nullptr;
    TDirectoryTree* DestDirectoryTvw = nullptr;
    QLabel *CompareLbl = nullptr, *CompareExampleLbl = nullptr, *ExcludeLbl = nullptr, *ExcludeExampleLbl = nullptr;
    QLineEdit *CompareEdt = nullptr, *ExcludeEdt = nullptr;
    QCheckBox *ShowPreviewChk = nullptr, *SetDefaultsChk = nullptr, *DontRunChk = nullptr;
    QPushButton *RestoreBtn = nullptr, *SyncBtn = nullptr, *BackupBtn = nullptr, *CancelBtn = nullptr,
                *HelpBtn = nullptr;
    QMenu *SrcDirectoriesPop = nullptr, *DestDirectoriesPop = nullptr;
    QAction *SrcDesktopItm = nullptr, *SrcMyDocsItm = nullptr, *SrcShowItm = nullptr, *SrcForgetItm = nullptr;
    QAction *DestDesktopItm = nullptr, *DestMyDocsItm = nullptr, *DestShowItm = nullptr;

    // The check run by the direction buttons; false keeps the window open.
    bool CheckSpecs();
    void SetSrcSelections();
    // Splits a text of masks (blank-separated, a mask with blanks between double quotes) and
    // adds them to `FileNames`.
    static void GetFileNamesFromString(QString s, TMyStringList& FileNames);
    // The text of masks that GetFileNamesFromString splits back into `FileNames`.
    static QString MaskText(const TMyStringList& FileNames);
    void GoToLocation(bool Source, const QString& Location);

    void BackupBtnClick();
    void SyncBtnClick();
    void RestoreBtnClick();
    void SrcDriveCboChange();
    void DestDriveCboChange();
    void SrcForgetItmClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int r) override;

private:
    void FormCreate();
    void FormShow();
    void BuildMenus();
    void BuildLayout();
    void Direction(bool touchSrc, bool touchDest);
    void SetDefaults();

    bool m_shown = false;
    // The destination as the window first showed it: a folder that does not exist yet (or a
    // drive not in the list) shows as its nearest existing parent, which must not replace the
    // profile's destination unless the user picks another drive or folder.
    QString m_destDriveShown, m_destDirectoryShown;
    bool m_destPlaced = false;
};
