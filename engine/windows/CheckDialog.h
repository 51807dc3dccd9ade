#pragma once

#include "foundation/UserInterface.h"

#include <QDialog>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QListWidget;
class QPushButton;

// The check dialogs after the scan (too-long paths, double modifications, size differences),
// one build told apart by kind: the affected files, whether the preview is shown and starts
// filtered on them, the default action for them (not for too-long paths), and OK to go on or
// Cancel to end the run. It holds the run's values while open; the caller writes them back
// only after OK (CheckDialogs.h).
class TCheckDlg : public QDialog
{
    Q_OBJECT

public:
    // Built from the request: its texts, list and starting values.
    explicit TCheckDlg(const UserInterface::CheckRequest& request, QWidget* parent = nullptr);

    // The dialog's choices, as the request carries them back.
    void ReadInto(UserInterface::CheckRequest& request) const;
    void PreviewChkClick();
    // Esc and the close request are Cancel (result 2).
    void reject() override { done(2); }

    UserInterface::CheckKind Kind;
    QString MyHelpContext;
    QLabel *InfoLbl, *PreviewLbl, *FilterLbl, *BottomLbl;
    QListWidget* FilesLst;
    QLabel* DefaultLbl = nullptr;
    QComboBox* DefaultCbo = nullptr;
    QCheckBox *PreviewChk, *FilterChk;
    QLabel *PreviewEImg, *PreviewDImg, *FilterEImg, *FilterDImg;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The parts of the window, top to bottom: the affected files with the default action, the
    // preview and filter choices each beside its picture, and the closing line with the buttons.
    void buildFileRows(QBoxLayout* form, const UserInterface::CheckRequest& request);
    QLayout* buildDefaultRow(int defaultAction);
    QBoxLayout* buildPreviewRow();
    QBoxLayout* buildFilterRow();
    QLayout* buildButtonRow();
};

// Shows the check dialog modally for the seam's call: true for OK, the request then holding
// the choices.
bool ExecCheckDialog(UserInterface::CheckRequest& request);
