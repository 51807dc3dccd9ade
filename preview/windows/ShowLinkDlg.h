#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class cCandidate;

// The file type dialog: the desktop's name for a file's type and the program that opens it,
// with a button that opens the file. Asked by the preview whether the file or its whole type
// is to be excluded from the profile (mrAll "Yes, as type", mrYes, mrNo); shown by the source
// dialog for information only (`InfoOnly`: OK and Open alone). Esc and the close box give
// mrCancel. Changes no data itself.
class TShowLinkDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TShowLinkDlg(QWidget* parent = nullptr);

    // Set by the caller before showing: the pair whose file is shown (not owned), and whether
    // only information is given.
    cCandidate* pc = nullptr;
    bool InfoOnly = false;

    QLabel* Image = nullptr;
    QLabel* Info1Lbl = nullptr;
    QLabel* FriendlyNameLbl = nullptr;
    QLabel* Info2Lbl = nullptr;
    QLabel* ApplicationLbl = nullptr;
    QLabel* QuestionLbl = nullptr;
    QPushButton* AllBtn = nullptr;
    QPushButton* YesBtn = nullptr;
    QPushButton* NoBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* OpenBtn = nullptr;

    // The file shown: the source when it exists, else the destination, else empty.
    QString FileName() const;
    void OpenBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void FormShow();
    bool m_shown = false;
};
