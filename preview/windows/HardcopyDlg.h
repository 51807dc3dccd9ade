#pragma once

#include "preview/PageLayout.h"
#include "preview/PrintFormat.h"
#include "preview/windows/PrintedPage.h"

#include <QDialog>
#include <QImage>
#include <QSpinBox>

#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTimer;
class cPreviewModel;

// A spin box that steps the other way when `Inverted` (so that an arrow moves a margin line
// or the page in the arrow's direction) and shows hundredths as a number with two decimals
// when `Hundredths`; with `ReadOnly` its value changes only by stepping.
class TPrintUpDown : public QSpinBox
{
    Q_OBJECT

public:
    TPrintUpDown(QWidget* parent, const char* name, bool Inverted, bool ReadOnly);
    bool Inverted;
    bool Hundredths = false;
    void stepBy(int steps) override;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

// The on-screen page: shows the picture the print dialog painted into `Canvas`.
class TPagePanel : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    QImage Canvas;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The printer the print dialogs print on: the platform's current printer, kept for the
// program's life so that a printer or orientation chosen in the setup stays chosen.
QPrinter& ThePrinter();

// The print dialog of the preview: prints the preview list's rows (all, or the selected ones)
// page by page, with a header and the drive line on every page, and shows the page the printer
// will get on screen, drawn by the same calls at a smaller scale. Its settings live in the
// settings file's section "Print Format". Created by the preview window's Print command,
// shown modally and released.
class THardcopyDlg : public QDialog
{
    Q_OBJECT

public:
    THardcopyDlg(const cPreviewModel& Model, QWidget* parent = nullptr, QPrinter* printer = nullptr);
    ~THardcopyDlg() override;

    void ReadSettings();
    void WriteSettings();
    void HandlePrinterInfo();
    void GetMargins(bool Simulation);
    void GetDisplaySizes();
    void ScalePreviewWindow();
    void BreakPages();
    // Asks for a repaint of the on-screen page; the paint timer carries it out.
    void Preview();
    // The paint timer's handler: paints the on-screen page when a repaint is pending.
    void PaintTimerTimer();
    // Writes the settings and prints (the OK button, before the dialog closes).
    void Print();
    // Closes as Cancel, except while printing.
    void reject() override;

    // The printer's list entry: its name, or the file a PDF goes to.
    QString PrinterEntry() const;
    // The page the on-screen page shows (1 or more).
    int PageShown() const;

    // Replaceable by tests: the font dialog and the printer setup dialog; each returns
    // whether it was closed with OK.
    std::function<bool(QFont& font)> ChooseFont;
    std::function<bool()> PrinterSetup;

    const cPreviewModel& Model;
    QPrinter& Printer;
    cPrintedPage Drawing;
    cPrinterPage pri;
    QSize scrSize;
    qint32 Spacing = 0;
    qint32 PenWidth = 3;
    qint32 PagesTotal = 1;
    std::vector<qint32> PageBreaks;
    int PaintCount = 0;
    int kOld = 1;
    bool oldremark = false;
    QFont HeaderFont, DataFont;
    QString MyHelpContext = QStringLiteral("Hardcopy");

    QPushButton *HeaderBtn, *DataBtn;
    QRadioButton *AllRdo, *SelectionRdo;
    QCheckBox *DividingLineChk, *InColorChk;
    QSpinBox* CopiesUpd;
    QLabel *Block1Pnl, *Block2Pnl;
    QSpinBox *Block1Upd, *Block2Upd;
    QGroupBox* MarginsGrp;
    TPrintUpDown *TopUpd, *LeftUpd, *RightUpd, *BottomUpd, *SpacingUpd;
    QLineEdit* RemarkEdt;
    QLabel *PrinterName2Lbl, *PaperFormat2Lbl, *PrinterMargin2Lbl, *PagesLbl;
    TPrintUpDown* PageUpd;
    QPushButton *SetupBtn, *ApplyBtn, *OkBtn, *CancelBtn, *HelpBtn;
    QWidget *SettingsPnl, *InfoPnl, *BottomPnl, *GrayPnl;
    TPagePanel* WhitePnl;
    QTimer* PaintTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widens the least size of the window so that the settings and the printer figures fit.
    void fitInfoPanel();
    // `n` pixels at 96 dots per inch in the window's resolution.
    int scaled(int n) const;
    // The width of the settings at the left; the height of the buttons' panel below them.
    int settingsWidth() const;
    int bottomHeight() const;
    void createControls();
    void HeaderBtnClick();
    void DataBtnClick();
    void ModifierClick();
    void BlockUpdClick(QSpinBox* upd);
    void MarginUpdClick();
    void RemarkEdtChange();
    void PageEdtChange();
    void SetupBtnClick();
    void HelpBtnClick();
    void OkBtnClick();
    void setControlsEnabled(bool enabled);
    void syncDrawing();
    void paintRows(QPainter& p, int page, bool Simulation);
    bool printed(int row) const;
    const QEvent* m_pageKey = nullptr; // the page key last acted on
    bool m_printing = false;
    int rowHeight(int row) const;
};
