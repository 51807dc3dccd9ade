#pragma once

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// A pair of small arrow buttons that step the number in an edit between two limits.
class TUpDown : public QWidget
{
    Q_OBJECT
public:
    TUpDown(QLineEdit* buddy, int min, int max, QWidget* parent);
    void step(int delta);

private:
    QLineEdit* m_buddy;
    int m_min, m_max;
};

// The log dialog: whether and where the run log is written, how it is limited, what it records,
// and what happens with it after a run. Edits copies; `Parameters.Log` changes only on OK. The
// main window creates it through its dialog protocol.
class TLogDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TLogDlg(QWidget* parent = nullptr);

    QCheckBox *ActiveChk, *DailyChk, *AppendChk, *LimitChk, *StampChk, *NormalChk, *SearchChk;
    QCheckBox *Viewer1Chk, *Email1Chk, *Viewer2Chk, *Email2Chk;
    QLineEdit *NameEdt, *LimitEdt, *AbridgeEdt;
    TUpDown *LimitUpd, *AbridgeUpd;
    QComboBox* LimitCbo;
    QPushButton *BrowseBtn, *TestBtn, *ViewerBtn, *EmailBtn, *OKBtn, *CancelBtn, *HelpBtn;
    QString MyHelpContext;

    // Seams: how a file is chosen (host folder and name to start with; a host path, empty when
    // cancelled) and how the viewer and mail dialogs run modally. Tests replace them.
    std::function<QString(const QString& directory, const QString& fileName)> ChooseFile;
    std::function<int(QDialog& dialog)> ExecDialog;

    void UpdateEnabling();
    void NameChange();
    void LimitChange();
    void BrowseBtnClick();
    void TestBtnClick();
    void ViewerBtnClick();
    void EmailBtnClick();
    // The log file as Browse and Test use it: "%LOGFILE%" removed, variables resolved, the date
    // added when the log is daily.
    QString FormFileName() const;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Which program shows the log: the built-in viewer, the desktop's text editor ("Notepad",
// "WordPad") or another program with switches. Writes `lViewer`, `lOther` and `lSwitches` on OK.
class TLogViewerDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TLogViewerDlg(QWidget* parent = nullptr);

    QRadioButton *BuiltInRdo, *NotepadRdo, *WordPadRdo, *OtherRdo;
    QLineEdit *OtherEdt, *SwitchesEdt;
    QPushButton *BrowseBtn, *TestBtn, *OKBtn, *CancelBtn, *HelpBtn;
    // The log file name the log dialog holds now.
    QString CurrentName;
    QString MyHelpContext;
    std::function<QString(const QString& directory, const QString& fileName)> ChooseFile;

    void RadioClick();
    void BrowseBtnClick();
    void TestBtnClick();
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// To whom and through which server the log is mailed. Writes the mail fields of `Parameters.Log`
// on OK, after warning once when a resolved text holds characters above 255 ("UNICODEMAIL").
class TLogEmailDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TLogEmailDlg(QWidget* parent = nullptr);

    QLineEdit *SubjectEdt, *SenderNameEdt, *SenderAddressEdt, *Recipient1NameEdt, *Recipient1AddressEdt,
        *Recipient2NameEdt, *Recipient2AddressEdt, *ServerEdt, *UserNameEdt, *PasswordEdt, *IdEdt, *SecretEdt;
    QComboBox *PortCbo, *TlsCbo, *AuthCbo;
    QLabel* CapsLockLbl;
    // The "Evaluate" buttons, paired with their edits by tag (the subject 0 to the user name 8).
    std::array<QLineEdit*, 9> EvaluateEdts{};
    std::array<QPushButton*, 9> EvaluateBtns{};
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;
    QString MyHelpContext;

    void UpdateCapsLock();
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
