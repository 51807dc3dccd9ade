#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The login prompt: user name and password for a network share. Both may hold variables,
// which the Evaluate buttons show resolved; OK is refused while either resolves to an empty
// text. Created for one question (the global `PasswordDlg`) and released at once.
class TPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    ~TPasswordDlg() override;

    QString MyHelpContext = QStringLiteral("Logins");
    QLabel *InstructionsLbl, *RemoteLbl, *UserNameLbl, *PasswordLbl, *CapsLockLbl;
    QLineEdit *UserNameEdt, *PasswordEdt;
    QPushButton *UserNameBtn, *PasswordBtn, *OKBtn, *CancelBtn, *HelpBtn;

    void EdtChange();
    void OKBtnClick();
    void UpdateCapsLock();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern TPasswordDlg* PasswordDlg;

// Shows the prompt modally for the seam's login call: true for OK, the two texts then holding
// what was typed.
bool ExecPasswordDialog(const QString& remote, QString& userName, QString& password);
