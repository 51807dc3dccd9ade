#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The name dialog of the preview's rename command: the new name of a file, with the length
// that the full paths on both sides would have while the user types. Created for one rename.
class TFileNameInputDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFileNameInputDlg(QWidget* parent = nullptr);

    // Set by the caller: the lengths of the pair's source and destination directories.
    qint32 SrcLength = 0;
    qint32 DestLength = 0;
    // Puts `name` into the edit with the caret in its middle, nothing selected.
    void SetName(const QString& name);

    QLabel* PromptLbl;
    QLineEdit* InputEdt;
    QLabel *Count1aLbl, *Count1bLbl, *Count2aLbl, *Count2bLbl;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;
    QString MyHelpContext = QStringLiteral("List");

private:
    void InputEdtChange();
    void HelpBtnClick();
};
