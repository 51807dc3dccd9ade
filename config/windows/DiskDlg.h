#pragma once

#include <QDialog>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The destination medium of the open profile: the volume label it must carry, formatting
// (which this host does not offer: the box is shown disabled, with a hint saying so) and
// ejecting it after the run. Opened by the destination dialog, which gives the drive whose
// label "Read" reads; writes its three fields back, and marks the file changed, only after OK.
class TDiskDlg : public QDialog
{
    Q_OBJECT

public:
    // `drive`: the destination drive's text as typed (variables resolved when read).
    explicit TDiskDlg(const QString& drive, QWidget* parent = nullptr);
    ~TDiskDlg() override;

    QString MyHelpContext;
    QCheckBox* CheckLabelChk = nullptr;
    QLineEdit* CheckLabelEdt = nullptr;
    QToolButton* VerifyBtn = nullptr;
    QPushButton* ReadBtn = nullptr;
    QPushButton* DayOfWeekBtn = nullptr;
    QCheckBox* OfferFormatChk = nullptr;
    QLabel* OfferFormatLbl = nullptr; // says why formatting cannot be chosen
    QCheckBox* EjectDiskChk = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

    void CheckLabelChkClick();
    void CheckLabelEdtChange();
    void VerifyBtnClick();
    void ReadBtnClick();
    void DayOfWeekBtnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The parts of the window, each a row with its controls.
    QPushButton* makeButton(const char* name, const QString& text, int width);
    QBoxLayout* makeLabelRow();
    QLayout* makeFormatRow();
    QLayout* makeButtonRow();
    // The destination's settings of the open profile into the controls.
    void showSettings();

    QString m_drive;
};
