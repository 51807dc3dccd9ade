#pragma once

#include <QDialog>

class QPushButton;

// "New File": asks whether the new file is a profile or a batch file. Ends with mrYes (Profile),
// mrNo (Batch file) or mrCancel. Created, shown and released by the main window's New item.
class TNewDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TNewDlg(QWidget* parent = nullptr);

    QPushButton* ProfileBtn = nullptr;
    QPushButton* BatchFileBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QString MyHelpContext;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
