#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The warning before the advanced dialogs while the program has run fewer than ten times. Ends
// with mrYes or mrNo (also Esc). Ticking ShutUpChk sets `Parameters.Runs` to 10 whatever the
// answer, so the warning does not come again.
class TNoviceDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TNoviceDlg(QWidget* parent = nullptr);

    // Below this count of runs the warning comes.
    static constexpr int NoviceRuns = 10;

    QLabel* IntroLbl = nullptr;
    QLabel* WarningLbl = nullptr;
    QLabel* ContinueLbl = nullptr;
    QCheckBox* ShutUpChk = nullptr;
    QPushButton* YesBtn = nullptr;
    QPushButton* NoBtn = nullptr;
    QString MyHelpContext;

    void done(int result) override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
