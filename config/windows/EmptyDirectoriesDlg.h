#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The question on OK of the source dialog and the express setup when the list of directories to
// search is empty: add the current selection (`DirectoryLbl`, filled by the caller) alone
// (mrYes), with its sub-directories (mrAll), or not (mrNo, also the close box).
class TEmptyDirectoriesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TEmptyDirectoriesDlg(QWidget* parent = nullptr);

    QLabel* Image = nullptr;
    QLabel* SituationLbl = nullptr;
    QLabel* HintLbl = nullptr;
    QLabel* SelectedLbl = nullptr;
    QLabel* DirectoryLbl = nullptr;
    QLabel* QuestionLbl = nullptr;
    QPushButton* AllBtn = nullptr;
    QPushButton* YesBtn = nullptr;
    QPushButton* NoBtn = nullptr;

    void reject() override;
};
