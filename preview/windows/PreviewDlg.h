#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>

#include <array>
#include <functional>

struct cPreviewParameters;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// The preview settings of the open profile (global `PreviewDlg`): folders open or closed, one-
// or two-line file rows, the filters pressed at the start, the six colours of the list with a
// live sample, forced paths and the list's font. It copies `Parameters.Preview` into its
// controls when created and copies them back when it is destroyed after OK, marking the file
// changed.
class TPreviewDlg : public QDialog
{
    Q_OBJECT

public:
    // The colour rows, top to bottom.
    enum ColorRow
    {
        Block1Row,
        Block2Row,
        ForwardRow,
        SkipRow,
        DeleteRow,
        BackwardRow,
        ColorRowCount
    };

    explicit TPreviewDlg(QWidget* parent = nullptr);
    ~TPreviewDlg() override;

    void Setup(const cPreviewParameters& pv);
    void Setdown(cPreviewParameters& pv) const;

    // The colour a row paints the sample with now: the system colour while "System" is
    // selected, else the row's panel colour.
    QColor SampleColor(ColorRow row) const;
    QColor PanelColor(ColorRow row) const { return m_panelColors[row]; }
    // The list font chosen (name and size are stored; style is shown only).
    const QFont& ListFont() const { return m_font; }

    void ColorBtnClick(ColorRow row);
    void FontBtnClick();
    void HelpBtnClick();

    // Seams for tests: the colour dialog (an invalid colour when cancelled) and the font
    // dialog (false when cancelled).
    static std::function<QColor(QWidget* parent, const QColor& initial)> ChooseColor;
    static std::function<bool(QWidget* parent, QFont& font)> ChooseFont;

    QString MyHelpContext;

    QRadioButton *OpenRdo = nullptr, *ClosedRdo = nullptr, *OneLineRdo = nullptr, *TwoLineRdo = nullptr;
    QCheckBox *DoubleModificationsChk = nullptr, *SizeDifferencesChk = nullptr, *DifferentPropertiesChk = nullptr,
              *PathTooLongChk = nullptr, *ForwardChk = nullptr, *SkipChk = nullptr, *DeleteChk = nullptr,
              *BackwardChk = nullptr;
    struct ColorRowControls
    {
        QLabel* Lbl = nullptr;
        QRadioButton* SystemRdo = nullptr;
        QRadioButton* CustomRdo = nullptr;
        QFrame* CustomPnl = nullptr;
        QPushButton* Btn = nullptr;
    };
    std::array<ColorRowControls, ColorRowCount> Rows{};
    QWidget* PaintBox = nullptr;
    QCheckBox* ForcePathsChk = nullptr;
    QPushButton *FontBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setPanelColor(ColorRow row, const QColor& color);
    void setListFont(const QFont& font);

    std::array<QColor, ColorRowCount> m_panelColors{};
    QFont m_font;
    QString m_fontName; // as stored: a name the host has no font for is kept
    int m_fontSize = 8;
};

extern QPointer<TPreviewDlg> PreviewDlg;
