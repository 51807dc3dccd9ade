#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Creates a shortcut (a desktop entry) that starts the program with the open profile or batch
// file and chosen switches: where the settings file lives, a direction override and mute mode.
// It goes on the desktop, into the autostart folder (the "Startup group" of this desktop) or
// into a chosen folder. Reads `Parameters` and changes nothing in it.
class TShortcutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TShortcutDlg(QWidget* parent = nullptr);

    QLabel *InfoLbl, *AutomationLbl, *LocationLbl, *IniLbl;
    QPushButton* AutomationBtn;
    QRadioButton *DesktopRdo, *StartupRdo, *OtherRdo;
    QLineEdit* LocationEdt;
    QPushButton* BrowseBtn;
    QComboBox* IniCbo;
    QCheckBox* OverrideChk;
    QComboBox* OverrideCbo;
    QCheckBox* MuteChk;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;
    QString MyHelpContext;
    // The folder the link was created in (a host path).
    QString Location;

    // Picks a folder (Windows form, empty when cancelled); tests replace it.
    std::function<QString()> ChooseFolder;

    // The switches after the file, each after a blank: " /ini<n>", " /sync" ..., " /mute".
    QString Switches() const;
    // The host path of the desktop entry for the chosen place; empty when the place is unusable.
    QString LinkPath() const;

    void OverrideChkClick();
    void BrowseBtnClick();
    void AutomationBtnClick();
    void OKBtnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The host folder of the chosen place; the desktop and the autostart folder are made where
    // they are missing.
    QString locationFolder() const;
};
