#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStyle>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QAction;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TDirectoryTree;
class TDrivePicker;

// Sets a dialog's drive picker up the way every dialog does, in this order: the program's
// settings file, the section "Drive Lists" and `prefix` ("Src", "Dest", "Profiles"), English,
// network shares when the profile browses the network, volume information when it asks for
// it; then Init.
void SetUpDrivePicker(TDrivePicker* picker, const QString& prefix);

// A 25-pixel picture button of the dialogs beside their drive pickers and lists, named by its
// hint for assistive technology, and disabled until its dialog enables it.
QToolButton* glyphButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint);

// One column of the source and destination dialogs, top to bottom: the caption of the field, the
// field with its two picture buttons beside it, the caption of the list and the list (a drive
// picker, directory tree or file list), which takes the height left. The list asks for no more
// than `least`, so that the column can shrink to a small screen.
QVBoxLayout* pickerColumn(QLabel* selected, QLineEdit* field, QToolButton* first, QToolButton* second,
                          QLabel* available, QWidget* list, QSize least);

// The buttons that close those dialogs (OK, Cancel, Help) centred in a row, each at least `least`
// wide and as wide as its caption needs.
QHBoxLayout* centredButtons(std::initializer_list<QPushButton*> buttons, int least);

// A row of equal parts (widgets or layouts), left to right, with no margins; on a narrow screen
// the dialog stands them one above the other (StackRowsToFit).
QBoxLayout* sideBySide(std::initializer_list<QWidget*> parts, int spacing);
QBoxLayout* sideBySide(std::initializer_list<QLayout*> parts, int spacing);

// The pictures of the dialogs' Test and move buttons (QStyle::SP_MediaPlay, SP_ArrowUp,
// SP_ArrowDown) drawn in the button text colours of `owner`'s palette, enabled and disabled, so
// that they stay visible on dark buttons; any other picture is the style's own.
QIcon glyphIcon(const QWidget* owner, QStyle::StandardPixmap icon);

// The drive edit, drive picker and directory tree that the source, destination and batch
// dialogs couple alike: reading a typed drive into the picker and the tree, following the
// picker, verifying the drive, and showing the typed directory in the tree. The dialog owns
// the widgets; its own reactions to a change of the picker or of the tree wait while the
// matching flag is set.
class TDriveTreeCoupling
{
public:
    TDriveTreeCoupling(QLineEdit* driveEdt, TDrivePicker* driveLst, QAbstractButton* readDriveBtn,
                       QLineEdit* directoryEdt, TDirectoryTree* directoryTvw);

    // Runs when the tree has taken the typed directory, before the edit takes the tree's
    // spelling of it (the dialog fills its list of the directory's files).
    std::function<void()> DirectoryShown;
    bool DriveChangeOff = false;
    bool TreeChangeOff = false;

    // The typed drive, normalised, is added to the picker and read into the tree; the typed
    // directory is looked for on it, and the edit keeps what the user typed.
    void ReadDriveBtnClick();
    // The picker's drive goes to the edit and the tree.
    void DriveLstChange();
    void VerifyDriveBtnClick() const;
    // The typed directory, normalised, is selected in the tree (its deepest existing part);
    // the edit takes the tree's spelling where the two differ in letter case only.
    void ShowDirectoryBtnClick();
    // Selects the directory edit's text in the tree without the dialog's reaction (when the
    // dialog shows its values).
    void SelectTypedDirectory();

    // "Set to \" at the head of the directory edit's variable menu, and the tree's pop-up
    // menu whose item `showName` shows the selected directory in the file manager (enabled
    // while a node is current and the program options name a file manager). `owner` is the
    // dialog, whose caption the file manager's errors carry.
    struct DirectoryMenus
    {
        QAction* RootItm = nullptr;
        QMenu* DirectoriesPop = nullptr;
        QAction* ShowItm = nullptr;
    };
    DirectoryMenus InstallDirectoryMenus(QWidget* owner, const QString& showName);

private:
    QLineEdit* m_driveEdt;
    TDrivePicker* m_driveLst;
    QAbstractButton* m_readDriveBtn;
    QLineEdit* m_directoryEdt;
    TDirectoryTree* m_directoryTvw;
};
