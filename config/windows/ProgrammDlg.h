#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The program options: registering the file types, reopening the last file, tool tips, and the
// three command templates of programs the program starts (the file manager that shows
// directories, the program that compares two files, the default program for documents that no
// program opens). They belong to no profile: OK stores them at once in the settings file's
// section "Program Options"; the open file's changed flag stays as it was.
class TProgrammDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TProgrammDlg(QWidget* parent = nullptr);

    QString MyHelpContext = QStringLiteral("Programm");

    QLabel* InfoLbl;
    QGroupBox *GeneralGrp, *ShowGrp, *CompareGrp, *OpenGrp;
    QCheckBox *LinkChk, *ReopenChk, *TooltipsChk, *ShowChk;
    QLabel *ShowALbl, *ShowBLbl, *CompareALbl, *CompareBLbl, *OpenALbl, *OpenBLbl;
    QLineEdit *ShowAEdt, *ShowBEdt, *ShowCEdt, *CompareAEdt, *CompareBEdt, *OpenAEdt, *OpenBEdt;
    QToolButton *ShowBrowseBtn, *ShowTestBtn, *CompareBrowseBtn, *CompareTestBtn, *OpenBrowseBtn, *OpenTestBtn;
    QToolButton *ShowSrcBtn, *ShowDestBtn, *CompareSrcBtn, *CompareDestBtn, *OpenFileBtn;
    QPushButton *ShowResetBtn, *OKBtn, *CancelBtn, *HelpBtn;

    // Asks for a program file: a host folder and file name to start with; the chosen host path,
    // empty when cancelled. Replaced by tests.
    static std::function<QString(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& fileName)>
        ChooseFile;

    void ShowChkClick();
    void ParameterBtnClick(QToolButton* Sender);
    void TestBtnClick(QToolButton* Sender);
    void BrowseBtnClick(QToolButton* Sender);
    void ShowResetBtnClick();
    void HelpBtnClick();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* programEdit(QToolButton* button) const;
    void writeBack();
};
