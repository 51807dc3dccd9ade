#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The small progress window of a print: what is printed, a progress bar over the pages and a
// Cancel button that asks the print to stop (`fStop`). Closing it by the window's close
// command acts as Cancel and leaves it open: the print ends it. Created by the print dialog for
// one print; its position is kept in Parameters.InfoPos while the program runs.
class TInfoWnd : public QDialog
{
    Q_OBJECT

public:
    explicit TInfoWnd(QWidget* parent = nullptr);
    ~TInfoWnd() override;

    QLabel *TextLbl, *ExtraLbl;
    QProgressBar* ProgressGge;
    QPushButton* CancelBtn;

    void CancelBtnClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
};
