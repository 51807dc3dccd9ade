#pragma once

#include <QDialog>
#include <QList>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;

// The scheduler's fill dialog (global `FillDlg`): a series of entries from one time until
// another at a fixed interval of minutes or hours, on the ticked weekdays. The scheduler adds
// `Series()` when it closes with OK.
class TFillDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFillDlg(QWidget* parent = nullptr);

    QTimeEdit *FromDtp, *ToDtp;
    QLineEdit* EveryEdt;
    // The up-down buttons bound to EveryEdt (minimum 1, maximum `EveryMax`).
    QToolButton *EveryUpBtn, *EveryDownBtn;
    int EveryMin = 1;
    int EveryMax = 1439;
    QComboBox* EveryCbo;
    std::array<QCheckBox*, 7> DayChks{}; // MondayChk ... SundayChk
    QPushButton *EveryBtn, *OKBtn, *CancelBtn, *HelpBtn;
    QLabel *InfoLbl, *FromLbl, *ToLbl, *EveryLbl, *OnLbl;
    // The unit names shown are the singular ones.
    bool fOld = true;
    QString MyHelpContext;

    void EveryEdtChange();
    void EveryCboChange();
    void EveryBtnClick();
    void Step(int delta);

    // The entries the dialog asks for, in time order; empty when the step is below 1 or
    // "until" lies before "from".
    QList<qint32> Series() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
