#pragma once

#include <QDialog>

class QBoxLayout;
class QCheckBox;
class QLayout;
class QLabel;
class QPushButton;

// Shows two directory or file names one above the other and where they differ: the part that
// both names share at their beginning (left-aligned) or at their end (right-aligned) is black,
// the rest red, so that names which look alike can be told apart. With `ShowDiff` false it
// shows the names plainly with the lengths of the two full paths. Changes no data.
class TCompareNamesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TCompareNamesDlg(QWidget* parent = nullptr);

    // Set by the caller before showing.
    bool ShowDiff = true;
    int n3 = 0; // the length of the full source path, shown when ShowDiff is false
    int n4 = 0; // the same for the destination

    QString BaseFontName;
    int BaseFontSize = 0;
    QString MyHelpContext = QStringLiteral("List");

    QLabel *Type1Lbl, *Type2Lbl, *Count1Lbl, *Count2Lbl;
    // Each name lies on three labels at one place: the red one underneath with the whole name,
    // above it the black common beginning (a) or the black common end (b).
    QLabel *Name1Lbl, *Name2Lbl, *Name1aLbl, *Name2aLbl, *Name1bLbl, *Name2bLbl;
    QLabel *Arrow1aLbl, *Arrow2aLbl, *Arrow1bLbl, *Arrow2bLbl;
    QLabel *Count3Lbl, *Count4Lbl;
    QCheckBox *RightChk, *CourierChk;
    QPushButton *OKBtn, *HelpBtn;

    void RightChkClick();
    void CourierChkClick();
    void SetArrows();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The parts of the window: the two names with their captions, counts and arrows, and the row
    // below them, each with its controls.
    QLayout* makeNames();
    int makeNameLabels(); // gives back the height of a name's line
    void makeArrows(int nameHeight);
    QBoxLayout* makeBottomRow();
    QLayout* makeCheckBoxes();
    QLayout* makeButtons();
    void FormShow();
    void FormResize();
    // Fits the least size to the texts and the screen.
    void FitContents();
    bool m_shown = false;
    QBoxLayout* m_bottom = nullptr; // the check boxes, the buttons and the path lengths
};
