/*
 * Edits the preview settings in Parameters.Preview: folder and file row style, the eight start
 * filters, six colour rows, forced paths and the list font. The constructor builds the controls
 * and then calls Setup to fill them, and the destructor calls Setdown only when the dialog was
 * accepted, so the settings are written when the dialog is destroyed, not when OK is pressed.
 * Colour choices are kept in m_panelColors, whatever the radio buttons show. SampleBox asks
 * SampleColor for each row and repaints when a radio button, panel colour or font changes.
 * ChooseColor and ChooseFont stand between the dialog and Qt's colour and font dialogs.
 */
#include "preview/windows/PreviewDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/ReadableColour.h"
#include "foundation/windows/WindowPlacement.h"
#include "preview/windows/ListDrawing.h"
#include "preview/windows/PreviewPictures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Points at the open dialog; the constructor sets it and the destructor clears it.
QPointer<TPreviewDlg> PreviewDlg;

namespace {

constexpr int SampleWidth = 164;
constexpr int SampleHeight = 190;
constexpr int SwatchSize = 28;

QColor chooseWithDialog(QWidget* parent, const QColor& initial)
{
    return QColorDialog::getColor(initial, parent);
}

// Changes `font` only when the user confirms, so on cancel the caller's font stays as it was.
bool chooseFontWithDialog(QWidget* parent, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

// 0x00BBGGRR from a colour.
qint32 colorRefOf(const QColor& c)
{
    // For example, red 0x12, green 0x34, blue 0x56 gives 0x00563412.
    return qint32(quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16);
}

// The sample: bands of the two backgrounds with the four category words in their colours.
class SampleBox : public QWidget
{
public:
    explicit SampleBox(TPreviewDlg* dlg) : QWidget(dlg), m_dlg(dlg)
    {
        setObjectName(QStringLiteral("PaintBox"));
        setFixedSize(SampleWidth, SampleHeight);
        setAccessibleName(QStringLiteral("Sample of the list's colours"));
    }

protected:
    // Splits the height into ten bands of u pixels; with the fixed 190-pixel height, u is 19.
    // Bands 0 and 2 to 5 get the block 1 colour, and bands 1 and 6 to 9 keep the block 2 fill.
    // Word i is drawn on band 2+i over block 1 and on band 6+i over block 2, so each category is
    // shown on both backgrounds.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int W = width();
        const int u = height() / 10;
        p.setPen(Qt::NoPen);
        const QColor block1 = m_dlg->SampleColor(TPreviewDlg::Block1Row);
        const QColor block2 = m_dlg->SampleColor(TPreviewDlg::Block2Row);
        p.fillRect(rect(), block2);
        p.fillRect(QRect(0, 0, W, u), block1);
        p.fillRect(QRect(0, 2 * u, W, 4 * u), block1);
        p.setFont(font());
        const TPreviewDlg::ColorRow rows[4] = {TPreviewDlg::ForwardRow, TPreviewDlg::SkipRow, TPreviewDlg::DeleteRow,
                                               TPreviewDlg::BackwardRow};
        const QString words[4] = {QStringLiteral("Forward"), QStringLiteral("Skip"), QStringLiteral("Delete"),
                                  QStringLiteral("Backward")};
        for (int i = 0; i < 4; ++i) {
            for (const int band : {2 + i, 6 + i}) {
                // Each word as the list draws it on that band: made readable where it is not.
                p.setPen(ReadableOn(m_dlg->SampleColor(rows[i]), band < 6 ? block1 : block2));
                // Starts 2 pixels into the band and is 2 pixels shorter, so the text stays inside
                // its band.
                const QRect r(0, band * u + 2, W, u - 2);
                p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, words[i]);
            }
        }
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, W - 1, height() - 1));
    }

private:
    TPreviewDlg* m_dlg;
};

QGroupBox* boldGroup(QWidget* parent, const char* name, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    // The caption is bold, what the group holds regular.
    g->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    return g;
}

template <class W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

// Static hooks, so that code can swap in a chooser without opening a real dialog; by default they
// call Qt's colour and font dialogs.
std::function<QColor(QWidget*, const QColor&)> TPreviewDlg::ChooseColor = chooseWithDialog;
std::function<bool(QWidget*, QFont&)> TPreviewDlg::ChooseFont = chooseFontWithDialog;

TPreviewDlg::TPreviewDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Registers this dialog as the global one; the destructor clears it only if it still points
    // here.
    PreviewDlg = this;
    setObjectName(QStringLiteral("PreviewDlg"));
    MyHelpContext = QStringLiteral("Preview");
    setWindowTitle(QStringLiteral("Preview - ") + ApplicationTitle());

    auto* outer = new QVBoxLayout(this);
    // The layout fixes the dialog to its size hint, so the window can't be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Folders and files.
    auto* top = new QHBoxLayout;
    QGroupBox* folders = boldGroup(this, "FoldersGrp", QStringLiteral(" Folders "));
    OpenRdo = named(new QRadioButton(QStringLiteral("Open"), folders), QStringLiteral("OpenRdo"));
    ClosedRdo = named(new QRadioButton(QStringLiteral("Closed"), folders), QStringLiteral("ClosedRdo"));
    auto* foldersLayout = new QVBoxLayout(folders);
    foldersLayout->addWidget(OpenRdo);
    foldersLayout->addWidget(ClosedRdo);
    QGroupBox* files = boldGroup(this, "FilesGrp", QStringLiteral(" Files "));
    OneLineRdo = named(new QRadioButton(QStringLiteral("One-line"), files), QStringLiteral("OneLineRdo"));
    TwoLineRdo = named(new QRadioButton(QStringLiteral("Two-line"), files), QStringLiteral("TwoLineRdo"));
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(OneLineRdo);
    filesLayout->addWidget(TwoLineRdo);
    top->addWidget(folders, 1);
    top->addWidget(files, 1);
    outer->addLayout(top);

    // Filters: the four problems with their pictures, a line, the four categories.
    QGroupBox* filters = boldGroup(this, "FiltersGrp", QStringLiteral(" Filters "));
    auto* filtersLayout = new QGridLayout(filters);
    const auto filter = [filters](const char* name, const QString& caption) {
        return named(new QCheckBox(caption, filters), QString::fromLatin1(name));
    };
    DoubleModificationsChk = filter("DoubleModificationsChk", QStringLiteral("Double modifications"));
    SizeDifferencesChk = filter("SizeDifferencesChk", QStringLiteral("Size differences"));
    DifferentPropertiesChk = filter("DifferentPropertiesChk", QStringLiteral("Different properties"));
    PathTooLongChk = filter("PathTooLongChk", QStringLiteral("Path too long"));
    ForwardChk = filter("ForwardChk", QStringLiteral("Forward"));
    SkipChk = filter("SkipChk", QStringLiteral("Skip"));
    DeleteChk = filter("DeleteChk", QStringLiteral("Delete"));
    BackwardChk = filter("BackwardChk", QStringLiteral("Backward"));
    const std::pair<QCheckBox*, PreviewPictures::Tool> problems[4] = {
        {DoubleModificationsChk, PreviewPictures::Tool::DoubleModifications},
        {SizeDifferencesChk, PreviewPictures::Tool::SizeDifferences},
        {DifferentPropertiesChk, PreviewPictures::Tool::DifferentProperties},
        {PathTooLongChk, PreviewPictures::Tool::PathTooLong},
    };
    for (int i = 0; i < 4; ++i) {
        filtersLayout->addWidget(problems[i].first, i, 0);
        auto* img = new QLabel(filters);
        // Takes the name from the check box without its "Chk" ending, for example "PathTooLongChk"
        // gives "PathTooLongImg".
        img->setObjectName(problems[i].first->objectName().chopped(3) + QStringLiteral("Img"));
        img->setPixmap(PreviewPictures::ToolIcon(problems[i].second).pixmap(16, 16));
        img->setAccessibleName(problems[i].first->text() + QStringLiteral(" picture"));
        filtersLayout->addWidget(img, i, 1);
    }
    auto* bevel = new QFrame(filters);
    bevel->setObjectName(QStringLiteral("Bevel"));
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    // The vertical line runs down all four grid rows between the problem filters and the category
    // filters.
    filtersLayout->addWidget(bevel, 0, 2, 4, 1);
    filtersLayout->addWidget(ForwardChk, 0, 3);
    filtersLayout->addWidget(SkipChk, 1, 3);
    filtersLayout->addWidget(DeleteChk, 2, 3);
    filtersLayout->addWidget(BackwardChk, 3, 3);
    filtersLayout->setColumnStretch(3, 1);
    outer->addWidget(filters);

    // Colours: six rows beside the sample.
    QGroupBox* colors = boldGroup(this, "ColorsGrp", QStringLiteral(" Colors "));
    auto* colorsLayout = new QHBoxLayout(colors);
    auto* rowsLayout = new QGridLayout;
    const char* rowNames[ColorRowCount] = {"Block1", "Block2", "Forward", "Skip", "Delete", "Backward"};
    const QString captions[ColorRowCount] = {QStringLiteral("Block 1"),  QStringLiteral("Block 2"),
                                             QStringLiteral("Forward:"), QStringLiteral("Skip:"),
                                             QStringLiteral("Delete:"),  QStringLiteral("Backward:")};
    for (int r = 0; r < ColorRowCount; ++r) {
        const QString base = QString::fromLatin1(rowNames[r]);
        // The colon is dropped for accessible names, for example "Forward:" gives "Forward: system
        // colour".
        QString what = captions[r];
        if (what.endsWith(u':'))
            what.chop(1);
        ColorRowControls& row = Rows[r];
        row.Lbl = named(new QLabel(captions[r], colors), base + QStringLiteral("Lbl"));
        row.SystemRdo = named(new QRadioButton(QStringLiteral("System"), colors), base + QStringLiteral("SystemRdo"));
        row.SystemRdo->setAccessibleName(what + QStringLiteral(": system colour"));
        row.CustomRdo = named(new QRadioButton(colors), base + QStringLiteral("CustomRdo"));
        row.CustomRdo->setAccessibleName(what + QStringLiteral(": custom colour"));
        row.CustomPnl = named(new QFrame(colors), base + QStringLiteral("CustomPnl"));
        row.CustomPnl->setFixedSize(SwatchSize, SwatchSize);
        row.CustomPnl->setFrameShape(QFrame::Box);
        // The panel paints its own colour, not the dialog's background.
        row.CustomPnl->setAutoFillBackground(true);
        row.Btn = named(new QPushButton(QStringLiteral("..."), colors), base + QStringLiteral("Btn"));
        row.Btn->setFixedSize(SwatchSize, SwatchSize);
        // Keeps Enter going to the default OK button after a colour button has had focus; the same
        // holds for the font button below.
        row.Btn->setAutoDefault(false);
        row.Btn->setAccessibleName(QStringLiteral("Choose the custom colour of ") + what);
        if (Parameters.Programm.pTooltips)
            row.Btn->setToolTip(row.Btn->accessibleName());
        // Each row's two radio buttons are a group of their own.
        auto* group = new QButtonGroup(row.CustomPnl);
        group->addButton(row.SystemRdo);
        group->addButton(row.CustomRdo);
        rowsLayout->addWidget(row.Lbl, r, 0);
        rowsLayout->addWidget(row.SystemRdo, r, 1);
        rowsLayout->addWidget(row.CustomRdo, r, 2);
        rowsLayout->addWidget(row.CustomPnl, r, 3);
        rowsLayout->addWidget(row.Btn, r, 4);
        const auto which = ColorRow(r);
        // Only System is connected: its toggled signal fires whichever radio of the pair the user
        // clicks, which covers both.
        connect(row.SystemRdo, &QRadioButton::toggled, this, [this] { PaintBox->update(); });
        connect(row.Btn, &QPushButton::clicked, this, [this, which] { ColorBtnClick(which); });
    }
    colorsLayout->addLayout(rowsLayout);
    colorsLayout->addStretch();
    PaintBox = new SampleBox(this);
    colorsLayout->addWidget(PaintBox, 0, Qt::AlignTop);
    outer->addWidget(colors);

    // Paths and font.
    auto* misc = new QHBoxLayout;
    ForcePathsChk = named(new QCheckBox(QStringLiteral("Always show paths"), this), QStringLiteral("ForcePathsChk"));
    FontBtn = named(new QPushButton(QStringLiteral("Font ..."), this), QStringLiteral("FontBtn"));
    FontBtn->setAutoDefault(false);
    misc->addWidget(ForcePathsChk);
    misc->addStretch();
    misc->addWidget(FontBtn);
    outer->addLayout(misc);
    connect(FontBtn, &QPushButton::clicked, this, [this] { FontBtnClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("CancelBtn"));
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), QStringLiteral("HelpBtn"));
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) {
        b->setAutoDefault(b == OKBtn);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    // Runs after every control exists, because Setup writes to all the rows, FontBtn and PaintBox.
    Setup(Parameters.Preview);
    OKBtn->setFocus();
    FixWindowSize(this, buttons);
}

TPreviewDlg::~TPreviewDlg()
{
    // Cancel or closing the window leaves Parameters.Preview as it was; only an accepted dialog
    // writes back and marks the parameters dirty.
    if (result() == QDialog::Accepted) {
        Setdown(Parameters.Preview);
        Parameters.IsDirty = true;
    }
    if (PreviewDlg == this)
        PreviewDlg = nullptr;
}

// Fills every control from the stored parameters; each row's panel gets its stored colour even
// when System is selected. A stored size of 0 or below leaves the QFont at its default size, yet
// m_fontSize keeps the stored value, which Setdown writes back.
void TPreviewDlg::Setup(const cPreviewParameters& pv)
{
    (pv.pOpenFolders ? OpenRdo : ClosedRdo)->setChecked(true);
    (pv.pOneLineFiles ? OneLineRdo : TwoLineRdo)->setChecked(true);
    DoubleModificationsChk->setChecked(pv.pDoubleModificationsFilter);
    SizeDifferencesChk->setChecked(pv.pSizeDifferencesFilter);
    DifferentPropertiesChk->setChecked(pv.pDifferentPropertiesFilter);
    PathTooLongChk->setChecked(pv.pPathTooLongFilter);
    ForwardChk->setChecked(pv.pForwardFilter);
    SkipChk->setChecked(pv.pSkipFilter);
    DeleteChk->setChecked(pv.pDeleteFilter);
    BackwardChk->setChecked(pv.pBackwardFilter);
    const bool defaults[ColorRowCount] = {pv.pBlock1Default, pv.pBlock2Default, pv.pForwardDefault,
                                          pv.pSkipDefault,   pv.pDeleteDefault, pv.pBackwardDefault};
    const qint32 colors[ColorRowCount] = {pv.pBlock1Color, pv.pBlock2Color, pv.pForwardColor,
                                          pv.pSkipColor,   pv.pDeleteColor, pv.pBackwardColor};
    for (int r = 0; r < ColorRowCount; ++r) {
        (defaults[r] ? Rows[r].SystemRdo : Rows[r].CustomRdo)->setChecked(true);
        setPanelColor(ColorRow(r), ColorOf(colors[r]));
    }
    ForcePathsChk->setChecked(pv.pForcePaths);
    m_fontName = pv.pFontName;
    m_fontSize = pv.pFontSize;
    QFont font(pv.pFontName);
    if (pv.pFontSize > 0)
        font.setPointSize(pv.pFontSize);
    setListFont(font);
}

// Each row writes its System flag and its panel colour, so a custom colour is kept even while
// System is selected.
void TPreviewDlg::Setdown(cPreviewParameters& pv) const
{
    pv.pOpenFolders = OpenRdo->isChecked();
    pv.pOneLineFiles = OneLineRdo->isChecked();
    pv.pDoubleModificationsFilter = DoubleModificationsChk->isChecked();
    pv.pSizeDifferencesFilter = SizeDifferencesChk->isChecked();
    pv.pDifferentPropertiesFilter = DifferentPropertiesChk->isChecked();
    pv.pPathTooLongFilter = PathTooLongChk->isChecked();
    pv.pForwardFilter = ForwardChk->isChecked();
    pv.pSkipFilter = SkipChk->isChecked();
    pv.pDeleteFilter = DeleteChk->isChecked();
    pv.pBackwardFilter = BackwardChk->isChecked();
    bool* defaults[ColorRowCount] = {&pv.pBlock1Default, &pv.pBlock2Default, &pv.pForwardDefault,
                                     &pv.pSkipDefault,   &pv.pDeleteDefault, &pv.pBackwardDefault};
    qint32* colors[ColorRowCount] = {&pv.pBlock1Color, &pv.pBlock2Color, &pv.pForwardColor,
                                     &pv.pSkipColor,   &pv.pDeleteColor, &pv.pBackwardColor};
    for (int r = 0; r < ColorRowCount; ++r) {
        *defaults[r] = Rows[r].SystemRdo->isChecked();
        *colors[r] = colorRefOf(m_panelColors[r]);
    }
    pv.pForcePaths = ForcePathsChk->isChecked();
    pv.pFontName = m_fontName;
    pv.pFontSize = m_fontSize;
}

QColor TPreviewDlg::SampleColor(ColorRow row) const
{
    const QPalette& pal = palette();
    const bool system = Rows[row].SystemRdo->isChecked();
    // The bands as the list draws them, which may follow the palette for a custom colour too.
    if (row == Block1Row || row == Block2Row)
        return BandColor(row == Block1Row ? 1 : 2, system, m_panelColors[row], pal);
    if (!system)
        return m_panelColors[row];
    // The system colours the list itself uses for these settings.
    switch (row) {
    case SkipRow:
    case DeleteRow:
        return pal.color(QPalette::Disabled, QPalette::Text);
    case Block1Row:
    case Block2Row:
    case ForwardRow:
    case BackwardRow:
    case ColorRowCount:
        break;
    }
    return pal.color(QPalette::Active, QPalette::Text);
}

// Stores the colour and shows it as the panel's Window colour, which the panel paints because
// autoFillBackground is on. The colour name, for example "#ff0000", becomes the panel's accessible
// description.
void TPreviewDlg::setPanelColor(ColorRow row, const QColor& color)
{
    m_panelColors[row] = color;
    QFrame* panel = Rows[row].CustomPnl;
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, color);
    panel->setPalette(pal);
    panel->setAccessibleName(Rows[row].CustomRdo->accessibleName());
    panel->setAccessibleDescription(color.name());
    panel->update();
}

// The font is shown on the font button and in the sample, so the user sees the choice at once.
void TPreviewDlg::setListFont(const QFont& font)
{
    m_font = font;
    FontBtn->setFont(font);
    PaintBox->setFont(font);
    PaintBox->update();
}

void TPreviewDlg::ColorBtnClick(ColorRow row)
{
    // The picker starts from the panel colour, and an invalid colour means it was cancelled,
    // leaving the row as it was.
    const QColor chosen = ChooseColor(this, m_panelColors[row]);
    if (!chosen.isValid())
        return;
    // The radio buttons stay: a colour picked while "System" is selected waits in the panel.
    setPanelColor(row, chosen);
    PaintBox->update();
}

void TPreviewDlg::FontBtnClick()
{
    QFont font = m_font;
    if (!ChooseFont(this, font))
        return;
    m_fontName = font.family();
    // A font sized in pixels reports a point size of -1, so the last point size is kept.
    if (font.pointSize() > 0)
        m_fontSize = font.pointSize();
    setListFont(font);
}

void TPreviewDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

void TPreviewDlg::keyPressEvent(QKeyEvent* event)
{
    // Only F1 without modifiers opens help; every other key, such as Esc or Enter, keeps QDialog's
    // handling.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
