#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The question on OK of the source dialog and the express setup when the lists of files to
// compare, enforce and delete are all empty: add "*.*" to the compare list (mrYes) or not (mrNo,
// also the close box).
class TEmptyFilesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TEmptyFilesDlg(QWidget* parent = nullptr);

    QLabel* Image = nullptr;
    QLabel* SituationLbl = nullptr;
    QLabel* HintLbl = nullptr;
    QLabel* QuestionLbl = nullptr;
    QPushButton* YesBtn = nullptr;
    QPushButton* NoBtn = nullptr;

    void reject() override;
};
