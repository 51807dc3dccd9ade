#pragma once

#include "engine/KeyAcquisition.h"

#include <QDialog>

#include <functional>

struct cParameters;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The key dialog: asks for the key of a profile that encrypts, shows how many bits were typed,
// refuses a key whose check value differs from the one the profile stores, and can restore and
// open a test file with the typed key. Created and shown modally by the key prompt below.
class TKeyDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TKeyDlg(QWidget* parent = nullptr);
    ~TKeyDlg() override;

    // The profile whose options the dialog shows and updates; may be absent.
    cParameters* TheseParameters = nullptr;
    qint32 KeySize = 256;
    bool OldDirAesShow = false;
    QString OldDirAesTestFileName;
    QString MyHelpContext = QStringLiteral("DirectoryOptions");

    QLabel* InstructionsLbl = nullptr;
    QLineEdit* MnemonicEdt = nullptr;
    QLineEdit* KeyEdt = nullptr;
    QLabel* BitsPnl = nullptr;
    QLabel* CapsLockLbl = nullptr;
    QCheckBox* ShowKeyChk = nullptr;
    QCheckBox* RememberChk = nullptr;
    QLabel* TargetValueLbl = nullptr;
    QLabel* ActualValueLbl = nullptr;
    QLineEdit* TestFileEdt = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QPushButton* TestBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    // Whether Caps Lock is on; the default reads the keyboard's LED. Tests put in their own.
    static std::function<bool()> CapsLockProbe;

    // The check of the typed key: bit count, actual check value, OK and test buttons.
    void KeyEdtChange();
    void TestBtnClick();
    void BrowseBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void prepare();
    void updateCapsLock();
    void updateTestBtn();
    void showTestFileMenu(const QPoint& pos);
    qint64 targetHash() const;
};

// The key prompt of GAK: the key dialog. Register one at start-up with SetKeyPrompt.
class TKeyDlgPrompt : public KeyPrompt
{
public:
    bool askKey(cParameters& p, qint32 keySize, QString& keyText) override;
};
