#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The applications dialog (global `AppsDlg`): lists the running applications (the desktop's
// visible top-level windows first, then the running processes) so that the user can pick the
// one to watch and cut its title down to the part that names it. The options dialog opens it
// with the text of its application box and, after OK, takes `SelectedEdt`'s text back.
class TAppsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TAppsDlg(const QString& appText, QWidget* parent = nullptr);

    QLabel *InstructionLbl, *AvailableLbl, *SelectedLbl;
    QListWidget* AvailableLst;
    QLineEdit* SelectedEdt;
    QPushButton *VerifyBtn, *OKBtn, *CancelBtn, *HelpBtn;
    QString MyHelpContext;

    // The search text chosen; meant to be read after OK.
    QString AppText() const;

    void AvailableLstClick();
    void SelectedEdtChange();
    void VerifyBtnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
