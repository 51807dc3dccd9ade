#pragma once

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// The summary after a run (global `SummaryDlg`): the run counters, without the rows the profile
// makes moot, a "Count this run as a success" box when the run had errors, and a button that
// opens the log. The run driver creates it, shows it modally, reads `SuccessChk` and releases it.
class TSummaryDlg : public QDialog
{
    Q_OBJECT
public:
    // FormCreate: fills and lays out the rows from the run counters and `Parameters`.
    explicit TSummaryDlg(QWidget* parent = nullptr);

    // The rows, in screen order.
    enum Row
    {
        DirsSearchedRow,
        FilesExaminedRow,
        ForwardRow,
        BackwardRow,
        SkipRow,
        DeleteRow,
        CreateDirRow,
        DeleteDirRow,
        VerifyRow,
        PropsForwardRow,
        PropsBackwardRow,
        ErrorNotConfirmedRow,
        AutoRetryRow,
        ErrorRow,
        RowCount
    };
    struct RowLabels
    {
        QLabel* Caption = nullptr; // "...1Lbl"
        QLabel* Value = nullptr;   // "...2Lbl"
    };
    std::array<RowLabels, RowCount> Rows;

    QCheckBox* SuccessChk = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* LogBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QString MyHelpContext;

    // Opens the log in the main window's viewer while the summary stays open.
    void LogBtnClick();
    void HelpBtnClick();

    static constexpr int ClientWidth = 312;
    static constexpr int ClientHeight = 424;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Moves every control below `top` up by `height` and shrinks the window by as much.
    void collapse(int top, int height);
    void hideRow(Row row, int height);
    int m_clientHeight = ClientHeight;
};

// The summary while it is shown; nullptr otherwise.
extern QPointer<TSummaryDlg> SummaryDlg;

// The run driver's summary: creates `SummaryDlg`, shows it modally (through `exec` when given,
// else QDialog::exec), releases it and returns whether "Count this run as a success" was ticked.
bool ShowSummaryDlg(const std::function<int(QDialog& dialog)>& exec = {});
