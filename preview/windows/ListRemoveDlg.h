#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QPushButton;

// The two questions after two one-sided files were renamed into one pair whose sides have the
// same size and time: whether to drop the pair from the preview (TListRemoveDlg) or, when only
// its properties differ, to transfer the properties alone (TListUncopyDlg). Both offer the
// preview's two comparisons of the pair first. Created for one question; Yes or No.
class TListQuestionDlg : public QDialog
{
    Q_OBJECT

public:
    // `compareExternally` and `compareInternally` are the preview's items "Compare externally"
    // and "Compare internally": the buttons take their captions and states and trigger them.
    TListQuestionDlg(const QString& situation, const QString& question, QAction* compareExternally,
                     QAction* compareInternally, QWidget* parent);

    QLabel *SituationLbl, *HintLbl, *QuestionLbl, *Image;
    QPushButton *Compare1Btn, *Compare2Btn, *YesBtn, *NoBtn;

private:
    void compare(QPushButton* button, QAction* item);
};

class TListRemoveDlg : public TListQuestionDlg
{
    Q_OBJECT

public:
    TListRemoveDlg(QAction* compareExternally, QAction* compareInternally, QWidget* parent = nullptr);
};

class TListUncopyDlg : public TListQuestionDlg
{
    Q_OBJECT

public:
    TListUncopyDlg(QAction* compareExternally, QAction* compareInternally, QWidget* parent = nullptr);
};
