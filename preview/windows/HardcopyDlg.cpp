/*
 * Lets the user set up and start a print of the preview's rows: fonts, all or selected rows,
 * shades, margins, a remark and copies, with a scaled page image that follows each change.
 * Settings come from and go to the ini file through cPrintFormat. The printer's paper and margins
 * fix the margin ranges and the page scale. Changes only call Preview, which bumps PaintCount. A
 * 100 ms timer, running while the dialog is shown, syncs Drawing, breaks the rows into pages and
 * paints the shown page into WhitePnl's canvas. Print reuses Drawing and the same row heights on
 * the real printer.
 */
#include "preview/windows/HardcopyDlg.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "preview/PreviewModel.h"
#include "preview/windows/InfoWnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

// ---- TPrintUpDown ----

TPrintUpDown::TPrintUpDown(QWidget* parent, const char* name, bool AnInverted, bool ReadOnly)
    : QSpinBox(parent), Inverted(AnInverted)
{
    setObjectName(QString::fromLatin1(name));
    if (ReadOnly)
        lineEdit()->setReadOnly(true);
}

void TPrintUpDown::stepBy(int steps)
{
    // Inverted boxes step the other way: the up arrow lowers the value and the down arrow raises
    // it.
    QSpinBox::stepBy(Inverted ? -steps : steps);
}

QString TPrintUpDown::textFromValue(int value) const
{
    // With Hundredths the integer value is hundredths of an inch, shown with two decimals in the
    // user's locale: 125 reads as 1.25, or 1,25 where the comma is the decimal sign.
    return Hundredths ? QLocale().toString(value / 100.0, 'f', 2) : QString::number(value);
}

int TPrintUpDown::valueFromText(const QString& text) const
{
    bool ok = false;
    if (Hundredths) {
        const double v = QLocale().toDouble(text, &ok);
        // Text that does not parse falls back to the minimum; text that does is scaled and
        // rounded, so 2.5 becomes 250.
        return ok ? int(std::lrint(v * 100)) : minimum();
    }
    const int v = text.toInt(&ok);
    return ok ? v : minimum();
}

QValidator::State TPrintUpDown::validate(QString& input, int& pos) const
{
    if (!Hundredths)
        return QSpinBox::validate(input, pos);
    bool ok = false;
    QLocale().toDouble(input, &ok);
    // Unparsable text is only Intermediate, never Invalid, so the field keeps a half-typed entry.
    return ok ? QValidator::Acceptable : QValidator::Intermediate;
}

// ---- TPagePanel ----

void TPagePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The Window colour shows wherever the canvas is null or smaller than the panel.
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!Canvas.isNull())
        p.drawImage(QPoint(0, 0), Canvas);
}

namespace {
// Shared printer, created on first use by ThePrinter and kept for the rest of the run, so a chosen
// printer and page carry over between dialogs.
QPrinter* thePrinter = nullptr;
} // namespace

QPrinter& ThePrinter()
{
    if (!thePrinter) {
        thePrinter = new QPrinter(QPrinter::HighResolution);
        // Released while the application still exists: the print engine needs it.
        qAddPostRoutine([] {
            delete thePrinter;
            thePrinter = nullptr;
        });
    }
    return *thePrinter;
}

namespace {

int MulDiv(int a, int b, int c)
{
    // Rounds instead of truncating: MulDiv(255, 30, 100) is 76.5, which lround takes to 77.
    return int(std::lround(double(a) * b / c));
}

// The colours of the paper: the list's own colours on a light desktop; on a dark one its
// default colours (white text, dark blocks) would vanish on white paper, so the printed page
// takes them from a light palette instead.
QPalette paperPalette()
{
    const QPalette pal = QApplication::palette();
    // A base lightness of 128 or more counts as a light desktop, and its palette is used
    // unchanged.
    if (pal.color(QPalette::Base).lightness() >= 128)
        return pal;
    QPalette light(Qt::black, QColor(240, 240, 240), Qt::white, Qt::darkGray, Qt::gray, Qt::black, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    light.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    return light;
}

QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

} // namespace

// ---- THardcopyDlg ----

THardcopyDlg::THardcopyDlg(const cPreviewModel& AModel, QWidget* parent, QPrinter* printer)
    : QDialog(parent), Model(AModel), Printer(printer ? *printer : ThePrinter())
{
    // Printer refers to the caller's printer if one was passed, otherwise to the shared one, and
    // setup changes go to that object.
    setObjectName(QStringLiteral("HardcopyDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(scaled(680), scaled(600));
    resize(scaled(670), scaled(566));
    PaintCount = 0;
    // ChooseFont and PrinterSetup are stored callables that the font and setup handlers go
    // through; each returns whether the user accepted.
    ChooseFont = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok)
            font = chosen;
        return ok;
    };
    PrinterSetup = [this] {
        QPrintDialog dlg(&Printer, this);
        dlg.setWindowTitle(QStringLiteral("Printer Setup"));
        // Clearing the options turns off the extra choices QPrintDialog lets a program enable,
        // such as page ranges or printing to a file.
        dlg.setOptions({});
        // The setup chooses the printer and its page; it prints nothing.
        if (auto* box = dlg.findChild<QDialogButtonBox*>()) {
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                ok->setText(QStringLiteral("OK"));
        }
        return dlg.exec() == QDialog::Accepted;
    };

    // The controls must exist before the margins group gets its title and before ReadSettings
    // fills them.
    createControls();
    setWindowTitle(QStringLiteral("Print - ") + RunCaption());
    MarginsGrp->setTitle(QStringLiteral(" %1 in %2 ")
                             .arg(QStringLiteral("Margins"),
                                  Parameters.MetricSystem ? QStringLiteral("millimeters") : QStringLiteral("inches")));
    // kOld starts at 1, the page PageUpd shows before any page breaking.
    kOld = 1;
    Drawing.SetListColors(paperPalette());
    ReadSettings();
    // Records whether a remark is present, so RemarkEdtChange can tell when one appears or
    // vanishes.
    oldremark = !RemarkEdt->text().isEmpty();
    AllRdo->setText(QStringLiteral("All (%1)").arg(Model.Count()));
    SelectionRdo->setText(QStringLiteral("Selection (%1)").arg(Model.SelCount()));
    SelectionRdo->setEnabled(Model.SelCount() > 0);
    // A stored choice of Selection falls back to All when no row is selected now.
    if (SelectionRdo->isChecked() && !SelectionRdo->isEnabled())
        AllRdo->setChecked(true);
    // Runs after ReadSettings so that the stored margins are narrowed to this printer's ranges.
    HandlePrinterInfo();
    // Paints the shade panels from the values just read; their valueChanged connections are made
    // only below.
    BlockUpdClick(Block1Upd);
    BlockUpdClick(Block2Upd);
    MarginUpdClick();

    // Changes made from here on repaint the page.
    const auto modifier = [this] { ModifierClick(); };
    connect(AllRdo, &QRadioButton::toggled, this, modifier);
    connect(DividingLineChk, &QCheckBox::toggled, this, modifier);
    connect(InColorChk, &QCheckBox::toggled, this, modifier);
    connect(Block1Upd, &QSpinBox::valueChanged, this, [this] { BlockUpdClick(Block1Upd); });
    connect(Block2Upd, &QSpinBox::valueChanged, this, [this] { BlockUpdClick(Block2Upd); });
    for (TPrintUpDown* upd : {TopUpd, LeftUpd, RightUpd, BottomUpd, SpacingUpd})
        connect(upd, &QSpinBox::valueChanged, this, &THardcopyDlg::MarginUpdClick);
    connect(RemarkEdt, &QLineEdit::textChanged, this, &THardcopyDlg::RemarkEdtChange);
    connect(PageUpd, &QSpinBox::valueChanged, this, &THardcopyDlg::PageEdtChange);
    connect(HeaderBtn, &QPushButton::clicked, this, &THardcopyDlg::HeaderBtnClick);
    connect(DataBtn, &QPushButton::clicked, this, &THardcopyDlg::DataBtnClick);
    connect(SetupBtn, &QPushButton::clicked, this, &THardcopyDlg::SetupBtnClick);
    connect(ApplyBtn, &QPushButton::clicked, this, &THardcopyDlg::WriteSettings);
    connect(OkBtn, &QPushButton::clicked, this, &THardcopyDlg::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &THardcopyDlg::HelpBtnClick);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &THardcopyDlg::HelpBtnClick);

    // The timer starts only in showEvent; until then Preview merely counts requests.
    PaintTimer = new QTimer(this);
    PaintTimer->setInterval(100);
    connect(PaintTimer, &QTimer::timeout, this, &THardcopyDlg::PaintTimerTimer);

    // The dialog sees the page keys before its controls do.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // Marks the page for painting; the first timer tick after showing does the drawing.
    Preview();
}

THardcopyDlg::~THardcopyDlg() = default;

void THardcopyDlg::createControls()
{
    const bool metric = Parameters.MetricSystem;

    SettingsPnl = new QWidget(this);
    SettingsPnl->setObjectName(QStringLiteral("SettingsPnl"));
    auto* grid = new QGridLayout(SettingsPnl);
    grid->setContentsMargins(scaled(8), scaled(8), scaled(4), scaled(4));
    int row = 0;
    HeaderBtn = new QPushButton(QStringLiteral("H&eader"), SettingsPnl);
    HeaderBtn->setObjectName(QStringLiteral("HeaderBtn"));
    HeaderBtn->setAccessibleName(QStringLiteral("Header font"));
    DataBtn = new QPushButton(QStringLiteral("&Data"), SettingsPnl);
    DataBtn->setObjectName(QStringLiteral("DataBtn"));
    DataBtn->setAccessibleName(QStringLiteral("Data font"));
    grid->addWidget(HeaderBtn, row, 0);
    // The row++ on a line's last widget moves on to the next grid row.
    grid->addWidget(DataBtn, row++, 1, 1, 2);

    AllRdo = new QRadioButton(SettingsPnl);
    AllRdo->setObjectName(QStringLiteral("AllRdo"));
    SelectionRdo = new QRadioButton(SettingsPnl);
    SelectionRdo->setObjectName(QStringLiteral("SelectionRdo"));
    AllRdo->setChecked(true);
    grid->addWidget(AllRdo, row, 0);
    grid->addWidget(SelectionRdo, row++, 1, 1, 2);
    DividingLineChk = new QCheckBox(QStringLiteral("Dividing line"), SettingsPnl);
    DividingLineChk->setObjectName(QStringLiteral("DividingLineChk"));
    InColorChk = new QCheckBox(QStringLiteral("In color"), SettingsPnl);
    InColorChk->setObjectName(QStringLiteral("InColorChk"));
    grid->addWidget(DividingLineChk, row, 0);
    grid->addWidget(InColorChk, row++, 1, 1, 2);

    CopiesUpd = new QSpinBox(SettingsPnl);
    CopiesUpd->setObjectName(QStringLiteral("CopiesUpd"));
    CopiesUpd->setRange(1, 999);
    grid->addWidget(label(SettingsPnl, QStringLiteral("Copies:"), CopiesUpd), row, 0);
    grid->addWidget(CopiesUpd, row++, 1);

    // Builds one shade row: a 0-100 % spin box in steps of 2, and a sunken panel that
    // BlockUpdClick paints in that grey.
    const auto shade = [&](const char* name, const char* panel, const QString& caption, QSpinBox*& upd, QLabel*& pnl) {
        upd = new QSpinBox(SettingsPnl);
        upd->setObjectName(QString::fromLatin1(name));
        upd->setRange(0, 100);
        upd->setSingleStep(2);
        upd->setSuffix(QStringLiteral(" %"));
        pnl = new QLabel(SettingsPnl);
        pnl->setObjectName(QString::fromLatin1(panel));
        pnl->setAlignment(Qt::AlignCenter);
        pnl->setAutoFillBackground(true);
        pnl->setFrameShape(QFrame::Panel);
        pnl->setFrameShadow(QFrame::Sunken);
        // chopped(1) drops the caption's trailing colon, so "Block 1:" names the panel "Block 1
        // shade".
        NameValueLabel(pnl, caption.chopped(1) + QStringLiteral(" shade"));
        grid->addWidget(label(SettingsPnl, caption, upd), row, 0);
        grid->addWidget(upd, row, 1);
        grid->addWidget(pnl, row++, 2);
    };
    shade("Block1Upd", "Block1Pnl", QStringLiteral("Block 1:"), Block1Upd, Block1Pnl);
    shade("Block2Upd", "Block2Pnl", QStringLiteral("Block 2:"), Block2Upd, Block2Pnl);

    MarginsGrp = new QGroupBox(SettingsPnl);
    MarginsGrp->setObjectName(QStringLiteral("MarginsGrp"));
    auto* margins = new QGridLayout(MarginsGrp);
    // Top and Right step inverted; all five margin fields are read-only, so only the arrows and
    // keys change them.
    TopUpd = new TPrintUpDown(MarginsGrp, "TopUpd", true, true);
    LeftUpd = new TPrintUpDown(MarginsGrp, "LeftUpd", false, true);
    RightUpd = new TPrintUpDown(MarginsGrp, "RightUpd", true, true);
    BottomUpd = new TPrintUpDown(MarginsGrp, "BottomUpd", false, true);
    SpacingUpd = new TPrintUpDown(MarginsGrp, "SpacingUpd", false, true);
    const QList<std::pair<TPrintUpDown*, const char*>> fields = {
        {TopUpd, "Top"}, {LeftUpd, "Left"}, {RightUpd, "Right"}, {BottomUpd, "Bottom"}, {SpacingUpd, "Spacing"}};
    int m = 0;
    // Lays the five fields two to a row: m = 0 to 4 gives rows 0, 0, 1, 1, 2 and caption columns
    // 0, 2, 0, 2, 0, each field to the right of its caption.
    for (const auto& [upd, caption] : fields) {
        // Inches are held in hundredths; millimetres are whole units.
        upd->Hundredths = !metric;
        margins->addWidget(label(MarginsGrp, QString::fromLatin1(caption), upd), m / 2, (m % 2) * 2);
        margins->addWidget(upd, m / 2, (m % 2) * 2 + 1);
        ++m;
    }
    // Spacing runs from 0 to 50 mm or 0 to 2.00 in; the four margins get their ranges from the
    // printer in HandlePrinterInfo.
    SpacingUpd->setRange(0, metric ? 50 : 200);
    grid->addWidget(MarginsGrp, row++, 0, 1, 3);

    RemarkEdt = new QLineEdit(SettingsPnl);
    RemarkEdt->setObjectName(QStringLiteral("RemarkEdt"));
    grid->addWidget(label(SettingsPnl, QStringLiteral("Remark:"), RemarkEdt), row++, 0, 1, 3);
    grid->addWidget(RemarkEdt, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);

    BottomPnl = new QWidget(this);
    BottomPnl->setObjectName(QStringLiteral("BottomPnl"));
    auto* buttons = new QGridLayout(BottomPnl);
    buttons->setContentsMargins(scaled(8), scaled(4), scaled(4), scaled(8));
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, BottomPnl);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default, Enter triggers only OK, the one default button.
        b->setAutoDefault(false);
        return b;
    };
    SetupBtn = button("SetupBtn", QStringLiteral("&Setup ..."));
    ApplyBtn = button("ApplyBtn", QStringLiteral("&Apply"));
    OkBtn = button("OkBtn", QStringLiteral("&OK"));
    OkBtn->setDefault(true);
    CancelBtn = button("CancelBtn", QStringLiteral("&Cancel"));
    HelpBtn = button("HelpBtn", QStringLiteral("&Help"));
    buttons->addWidget(SetupBtn, 0, 0);
    buttons->addWidget(ApplyBtn, 0, 1);
    buttons->addWidget(OkBtn, 1, 0);
    buttons->addWidget(CancelBtn, 1, 1);
    buttons->addWidget(HelpBtn, 1, 2);

    // The right part: the printer's figures, the page navigator and the page.
    InfoPnl = new QWidget(this);
    InfoPnl->setObjectName(QStringLiteral("InfoPnl"));
    auto* infoGrid = new QGridLayout(InfoPnl);
    infoGrid->setContentsMargins(0, scaled(8), scaled(8), scaled(4));
    infoGrid->setVerticalSpacing(0);
    const auto info = [&](const QString& caption, const char* name, int line) {
        auto* value = new QLabel(InfoPnl);
        value->setObjectName(QString::fromLatin1(name));
        // The caption without its colon becomes the value's accessible name.
        NameValueLabel(value, caption.chopped(1));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // On a screen too narrow for the window to widen to a figure, it takes a second line.
        value->setWordWrap(true);
        // So does the caption where even the figure's second line leaves it too little room (a
        // large font at a large scale).
        QLabel* captionLbl = label(InfoPnl, caption);
        captionLbl->setWordWrap(true);
        infoGrid->addWidget(captionLbl, line, 0, Qt::AlignTop);
        infoGrid->addWidget(value, line, 1, 1, 3, Qt::AlignTop);
        return value;
    };
    PrinterName2Lbl = info(QStringLiteral("Printer name:"), "PrinterName2Lbl", 0);
    PaperFormat2Lbl = info(QStringLiteral("Paper format:"), "PaperFormat2Lbl", 1);
    PrinterMargin2Lbl = info(QStringLiteral("Printer margin:"), "PrinterMargin2Lbl", 2);
    PageUpd = new TPrintUpDown(InfoPnl, "PageUpd", true, false);
    // One page until BreakPages sets the real count.
    PageUpd->setRange(1, 1);
    PageUpd->setMinimumWidth(scaled(60));
    PagesLbl = new QLabel(QStringLiteral("of 1"), InfoPnl);
    PagesLbl->setObjectName(QStringLiteral("PagesLbl"));
    NameValueLabel(PagesLbl, QStringLiteral("Number of pages"));
    infoGrid->setRowMinimumHeight(3, scaled(8));
    infoGrid->addWidget(label(InfoPnl, QStringLiteral("Page:"), PageUpd), 4, 0);
    infoGrid->addWidget(PageUpd, 4, 1);
    infoGrid->addWidget(PagesLbl, 4, 2);
    infoGrid->setColumnStretch(3, 1);
    infoGrid->setRowStretch(5, 1);

    GrayPnl = new QWidget(this);
    GrayPnl->setObjectName(QStringLiteral("GrayPnl"));
    GrayPnl->setAutoFillBackground(true);
    QPalette gray = GrayPnl->palette();
    gray.setColor(QPalette::Window, QColor(128, 128, 128));
    GrayPnl->setPalette(gray);
    // GrayPnl sits 8 scaled pixels right of and below WhitePnl. Being created first, it lies
    // beneath the page as its shadow, and resizeEvent keeps that offset.
    GrayPnl->setGeometry(scaled(288), scaled(120), scaled(210), scaled(297));
    WhitePnl = new TPagePanel(this);
    WhitePnl->setObjectName(QStringLiteral("WhitePnl"));
    WhitePnl->setAccessibleName(QStringLiteral("Page as printed"));
    QPalette yellow = WhitePnl->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 224));
    WhitePnl->setPalette(yellow);
    WhitePnl->setGeometry(scaled(280), scaled(112), scaled(210), scaled(297));

    setTabOrder(HeaderBtn, DataBtn);
    setTabOrder(DataBtn, AllRdo);
    setTabOrder(AllRdo, SelectionRdo);
    setTabOrder(SelectionRdo, DividingLineChk);
    setTabOrder(DividingLineChk, InColorChk);
    setTabOrder(InColorChk, CopiesUpd);
    setTabOrder(CopiesUpd, Block1Upd);
    setTabOrder(Block1Upd, Block2Upd);
    setTabOrder(Block2Upd, TopUpd);
    setTabOrder(TopUpd, LeftUpd);
    setTabOrder(LeftUpd, RightUpd);
    setTabOrder(RightUpd, BottomUpd);
    setTabOrder(BottomUpd, SpacingUpd);
    setTabOrder(SpacingUpd, RemarkEdt);
    setTabOrder(RemarkEdt, PageUpd);
    setTabOrder(PageUpd, SetupBtn);
    setTabOrder(SetupBtn, ApplyBtn);
    setTabOrder(ApplyBtn, OkBtn);
    setTabOrder(OkBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);
}

void THardcopyDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The dialog has no layout of its own. Settings sit on the left over the buttons, the figures
    // and the page on the right, all placed here by hand.
    const int left = settingsWidth();
    const int bottomTop = height() - bottomHeight();
    SettingsPnl->setGeometry(0, 0, left, bottomTop);
    BottomPnl->setGeometry(0, bottomTop, left, height() - bottomTop);
    // The printer's figures as high as their lines need in the font in use, the page below them.
    const int infoWidth = std::max(0, width() - left - scaled(10));
    const QLayout* info = InfoPnl->layout();
    // Wrapped labels make the info layout's height depend on its width; at least 110 scaled pixels
    // are kept.
    const int infoHeight = std::max(scaled(110), info->hasHeightForWidth() ? info->totalHeightForWidth(infoWidth)
                                                                           : info->minimumSize().height());
    InfoPnl->setGeometry(left + scaled(10), 0, infoWidth, infoHeight);
    WhitePnl->move(left + scaled(2), infoHeight + scaled(2));
    GrayPnl->move(left + scaled(10), infoHeight + scaled(10));
    // Refits the page to the new free space and asks for a repaint if its size changed.
    ScalePreviewWindow();
}

int THardcopyDlg::scaled(int n) const
{
    return DpiScaled(n, this);
}

int THardcopyDlg::settingsWidth() const
{
    // 278 pixels at 96 dots per inch, wider where the settings' texts need it in the font in use.
    return std::max(
        {scaled(278), SettingsPnl->layout()->minimumSize().width(), BottomPnl->layout()->minimumSize().width()});
}

int THardcopyDlg::bottomHeight() const
{
    // Uses 94 scaled pixels or what the two button rows need, whichever is more.
    return std::max(scaled(94), BottomPnl->layout()->minimumSize().height());
}

void THardcopyDlg::fitInfoPanel()
{
    // The window is at least as wide as the settings and the printer's figures need, the
    // margins' text included, and as high as the settings need. Never larger than the screen:
    // there the window keeps all of its controls in reach.
    const QSize room = WindowRoom(this);
    const auto* info = static_cast<const QGridLayout*>(InfoPnl->layout());
    int captions = 0;
    int figures = 0;
    // Finds the widest figure text and the widest caption on the same rows, giving the width the
    // figures need on one line.
    for (QLabel* figure : {PrinterName2Lbl, PaperFormat2Lbl, PrinterMargin2Lbl}) {
        figures = std::max(figures, figure->fontMetrics().horizontalAdvance(figure->text()));
        int row = 0, column = 0, rows = 0, columns = 0;
        info->getItemPosition(info->indexOf(figure), &row, &column, &rows, &columns);
        if (QLayoutItem* caption = info->itemAtPosition(row, 0))
            captions = std::max(captions, caption->sizeHint().width());
    }
    const QMargins margins = info->contentsMargins();
    // The 2 is slack. With captions 90, spacing 6, figures 300 and margins 0 and 8, the width is
    // 406.
    const int infoWidth = margins.left() + captions + info->horizontalSpacing() + figures + margins.right() + 2;
    const int least = std::min(settingsWidth() + scaled(10) + infoWidth, room.width());
    // Minimum sizes only grow here, so a shorter printer name later does not lower the window's
    // bound.
    if (least > minimumWidth())
        setMinimumWidth(least);
    const int high = std::min(SettingsPnl->layout()->minimumSize().height() + bottomHeight(), room.height());
    if (high > minimumHeight())
        setMinimumHeight(high);
}

void THardcopyDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows that the window system reports as spontaneous are skipped. Only the dialog's own show
    // places the window, starts the timer and asks for a paint.
    if (!event->spontaneous()) {
        PlaceWindow(this, Parameters.HardcopyPos, true);
        PaintTimer->start();
        Preview();
    }
}

void THardcopyDlg::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        PaintTimer->stop();
        UnplaceWindow(this, Parameters.HardcopyPos, true);
    }
    QDialog::hideEvent(event);
}

bool THardcopyDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease)
        m_pageKey = nullptr;
    if (event->type() == QEvent::KeyPress && PageUpd->isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A key that a control ignores travels on to its parents: it moves the page once.
        const bool seen = event == m_pageKey;
        m_pageKey = event;
        const int page = PageUpd->value();
        int to = page;
        // PageUp and PageDown stop at the ends of the range; Home and End jump to the first and
        // the last page.
        if (key == Qt::Key_PageUp && page > PageUpd->minimum())
            to = page - 1;
        else if (key == Qt::Key_PageDown && page < PageUpd->maximum())
            to = page + 1;
        else if (key == Qt::Key_Home)
            to = PageUpd->minimum();
        else if (key == Qt::Key_End)
            to = PageUpd->maximum();
        // The page's own change handler asks for the repaint.
        if (to != page && !seen)
            PageUpd->setValue(to);
        // The control sees the key as well, except a spin box, whose own page step would
        // move it a second time.
        if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && qobject_cast<QAbstractSpinBox*>(watched))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Settings ----

void THardcopyDlg::ReadSettings()
{
    cPrintFormat f;
    f.Read(TheIniFile(), Parameters.MetricSystem);
    // A stored printer is taken only if it is installed now; otherwise the printer stays as it
    // was.
    if (!f.PrinterName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(f.PrinterName))
        Printer.setPrinterName(f.PrinterName);
    Printer.setPageOrientation(f.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const auto font = [](const cFontSpec& spec) {
        QFont q(spec.Name);
        // A size of 0 or less in the file reads as 10 points.
        q.setPointSize(spec.Size > 0 ? spec.Size : 10);
        q.setBold(spec.Bold);
        q.setItalic(spec.Italic);
        return q;
    };
    HeaderFont = font(f.HeaderFont);
    DataFont = font(f.DataFont);
    HeaderBtn->setFont(HeaderFont);
    DataBtn->setFont(DataFont);
    (f.Selection ? SelectionRdo : AllRdo)->setChecked(true);
    DividingLineChk->setChecked(f.DividingLine);
    InColorChk->setChecked(f.InColor);
    CopiesUpd->setValue(f.Copies);
    Block1Upd->setValue(f.BlockShade1);
    Block2Upd->setValue(f.BlockShade2);
    // The ranges are the printer's: until they are known, any stored value stands.
    for (TPrintUpDown* upd : {TopUpd, LeftUpd, RightUpd, BottomUpd})
        upd->setRange(0, 1000000);
    TopUpd->setValue(f.TopMargin);
    LeftUpd->setValue(f.LeftMargin);
    RightUpd->setValue(f.RightMargin);
    BottomUpd->setValue(f.BottomMargin);
    SpacingUpd->setValue(f.Spacing);
    RemarkEdt->setText(f.Remark);
    PenWidth = f.PenWidth;
    // Colour printing does not use the grey shades, so their boxes start disabled, as in
    // ModifierClick.
    Block1Upd->setEnabled(!InColorChk->isChecked());
    Block2Upd->setEnabled(!InColorChk->isChecked());
}

void THardcopyDlg::WriteSettings()
{
    cPrintFormat f(Parameters.MetricSystem);
    f.PrinterName = Printer.printerName();
    f.Orientation = Printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    const auto spec = [](const QFont& q) {
        // When pointSize gives no positive whole value, the rounded pointSizeF is stored instead.
        return cFontSpec{q.family(), q.pointSize() > 0 ? q.pointSize() : int(std::lround(q.pointSizeF())), q.bold(),
                         q.italic()};
    };
    f.HeaderFont = spec(HeaderFont);
    f.DataFont = spec(DataFont);
    f.Selection = SelectionRdo->isChecked();
    f.DividingLine = DividingLineChk->isChecked();
    f.InColor = InColorChk->isChecked();
    f.Copies = CopiesUpd->value();
    f.BlockShade1 = Block1Upd->value();
    f.BlockShade2 = Block2Upd->value();
    f.TopMargin = TopUpd->value();
    f.LeftMargin = LeftUpd->value();
    f.RightMargin = RightUpd->value();
    f.BottomMargin = BottomUpd->value();
    f.Spacing = SpacingUpd->value();
    f.Remark = RemarkEdt->text();
    // A failure to write is not reported: the print goes on with the settings as shown.
    (void)f.Write(TheIniFile());
}

// ---- Printer and geometry ----

QString THardcopyDlg::PrinterEntry() const
{
    // Printing to PDF names the output file instead of a printer.
    if (Printer.outputFormat() == QPrinter::PdfFormat)
        return Printer.outputFileName();
    return Printer.printerName();
}

void THardcopyDlg::HandlePrinterInfo()
{
    const int res = Printer.resolution();
    const QRect paper = Printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect printable = Printer.pageRect(QPrinter::DevicePixel).toRect();
    // Figures are device pixels at the printer's resolution; the printable area's offset from the
    // paper edge gives the top and left margins.
    pri = cPrinterPage::From(paper.width(), paper.height(), printable.left() - paper.left(),
                             printable.top() - paper.top(), printable.width(), printable.height(), res, res);
    Drawing.Page = pri;

    PrinterName2Lbl->setText(PrinterEntry());
    const cEdges& b = pri.MarginsRel;
    const QLocale locale;
    if (Parameters.MetricSystem) {
        // Example: 4961 pixels at 600 dpi is 4961 * 25.4 / 600 = 210.02, shown as 210 mm.
        const auto mm = [&](qint32 p, qint32 r) { return locale.toString(p * 25.4 / r, 'f', 0); };
        PaperFormat2Lbl->setText(
            QStringLiteral("%1 mm x %2 mm").arg(mm(pri.SizeX, pri.ResolutionX), mm(pri.SizeY, pri.ResolutionY)));
        PrinterMargin2Lbl->setText(QStringLiteral("top %1 mm, left %2 mm, right %3 mm, bottom %4 mm")
                                       .arg(mm(b.Top, pri.ResolutionY), mm(b.Left, pri.ResolutionX),
                                            mm(b.Right, pri.ResolutionX), mm(b.Bottom, pri.ResolutionY)));
    } else {
        // Example: 5100 pixels at 600 dpi shows as 8.50 in.
        const auto in = [&](qint32 p, qint32 r) { return locale.toString(double(p) / r, 'f', 2); };
        PaperFormat2Lbl->setText(
            QStringLiteral("%1 in x %2 in").arg(in(pri.SizeX, pri.ResolutionX), in(pri.SizeY, pri.ResolutionY)));
        PrinterMargin2Lbl->setText(QStringLiteral("top %1 in, left %2 in, right %3 in, bottom %4 in")
                                       .arg(in(b.Top, pri.ResolutionY), in(b.Left, pri.ResolutionX),
                                            in(b.Right, pri.ResolutionX), in(b.Bottom, pri.ResolutionY)));
    }
    // The figures' text may have grown, so the window's minimum size and the page scale are
    // recomputed.
    fitInfoPanel();
    ScalePreviewWindow();

    const cMarginRanges r = MarginRanges(pri, Parameters.MetricSystem);
    // Stored margins outside the printer's new ranges are pulled into them.
    const cUserMargins clamped = ClampMargins(
        {TopUpd->value(), LeftUpd->value(), RightUpd->value(), BottomUpd->value(), SpacingUpd->value()}, r);
    const QList<std::tuple<TPrintUpDown*, cRange, qint32>> ups = {{TopUpd, r.Top, clamped.Top},
                                                                  {LeftUpd, r.Left, clamped.Left},
                                                                  {RightUpd, r.Right, clamped.Right},
                                                                  {BottomUpd, r.Bottom, clamped.Bottom}};
    for (const auto& [upd, range, value] : ups) {
        // Blocked signals keep these changes from calling MarginUpdClick; the callers ask for the
        // repaint themselves.
        const QSignalBlocker quiet(upd);
        // The maximum is never below the minimum, even where the printer's own margins leave no
        // room.
        upd->setRange(range.Min, std::max(range.Min, range.Max));
        upd->setValue(value);
    }
}

void THardcopyDlg::GetMargins(bool Simulation)
{
    // Simulation selects whether UsableArea works for the screen page or for the printer; the
    // layout then takes the area and the Spacing member.
    Drawing.Layout.Real =
        UsableArea(pri, {TopUpd->value(), LeftUpd->value(), RightUpd->value(), BottomUpd->value(), SpacingUpd->value()},
                   Parameters.MetricSystem, Simulation, Spacing);
    Drawing.Layout.Spacing = Spacing;
}

void THardcopyDlg::syncDrawing()
{
    // Copies every setting the drawing reads from the controls, so Drawing matches the dialog just
    // before it measures or paints.
    Drawing.Page = pri;
    Drawing.scrSize = scrSize;
    Drawing.HeaderFont = HeaderFont;
    Drawing.DataFont = DataFont;
    Drawing.InColor = InColorChk->isChecked();
    Drawing.DividingLine = DividingLineChk->isChecked();
    Drawing.OneLine = Parameters.ThisOneLineFiles;
    Drawing.ForcePaths = Parameters.Preview.pForcePaths;
    Drawing.Remark = RemarkEdt->text();
    Drawing.Layout.HasRemark = !Drawing.Remark.isEmpty();
    Drawing.PenWidth = PenWidth;
    // The shades are the panels' greys, as set by BlockUpdClick.
    Drawing.Shade1 = Block1Pnl->palette().color(QPalette::Window);
    Drawing.Shade2 = Block2Pnl->palette().color(QPalette::Window);
}

void THardcopyDlg::GetDisplaySizes()
{
    syncDrawing();
    Drawing.GetDisplaySizes();
}

void THardcopyDlg::ScalePreviewWindow()
{
    // There is nothing to scale before the panels exist and the printer's paper size is known.
    if (!WhitePnl || !GrayPnl || pri.SizeX <= 0 || pri.SizeY <= 0)
        return;
    const int margin = scaled(24);
    const int freeWidth = std::max(1, width() - WhitePnl->x() - margin);
    const int freeHeight = std::max(1, height() - WhitePnl->y() - margin);
    // The larger ratio makes the page fit both ways with its shape kept. A 4961 x 7016 page in 300
    // x 400 gives ratios 16.54 and 17.54, so the shown page is 283 x 400.
    const double scale = std::max(double(pri.SizeY) / freeHeight, double(pri.SizeX) / freeWidth);
    scrSize = QSize(std::max(1, int(std::lrint(pri.SizeX / scale))), std::max(1, int(std::lrint(pri.SizeY / scale))));
    // Repaints only when the size changed, since Preview redraws the whole canvas.
    if (WhitePnl->size() != scrSize) {
        WhitePnl->resize(scrSize);
        GrayPnl->resize(scrSize);
        Preview();
    }
}

bool THardcopyDlg::printed(int row) const
{
    // Every row counts when All is chosen; otherwise only the rows selected in the model.
    return AllRdo->isChecked() || Model.Selected(row);
}

int THardcopyDlg::rowHeight(int row) const
{
    return Drawing.Layout.RowHeight(Model.IsFolder(row), Parameters.ThisOneLineFiles);
}

void THardcopyDlg::BreakPages()
{
    // Pages are broken in screen coordinates, matching the page drawn by PaintTimerTimer.
    GetMargins(true);
    // PageBreaks holds the index of each page's first row; paintRows starts there.
    PageBreaks = Drawing.Layout.BreakPages(
        Model.Count(), [this](qint32 i) { return printed(i); }, [this](qint32 i) { return rowHeight(i); });
    PagesTotal = qint32(PageBreaks.size());
    Drawing.PagesTotal = PagesTotal;
    {
        // setMaximum may lower the value; blocked signals keep PageEdtChange quiet, and the paint
        // under way draws PageShown() afterwards anyway.
        const QSignalBlocker quiet(PageUpd);
        PageUpd->setMaximum(PagesTotal);
    }
    kOld = PageUpd->value();
    PagesLbl->setText(QStringLiteral("of %1").arg(PagesTotal));
}

int THardcopyDlg::PageShown() const
{
    return std::max(1, PageUpd->value());
}

void THardcopyDlg::Preview()
{
    // Only counts the request, so PaintTimerTimer draws at most once per tick however many changes
    // came in.
    ++PaintCount;
}

// ---- The on-screen page ----

void THardcopyDlg::paintRows(QPainter& p, int page, bool Simulation)
{
    const cPageLayout& l = Drawing.Layout;
    qint32 top = l.GetFirstDataPos(page);
    // Fills down from the page's first row until a row would reach the page's end, skipping rows
    // that are not printed.
    for (int i = PageBreaks[size_t(page - 1)]; i < Model.Count(); ++i) {
        if (!printed(i))
            continue;
        const qint32 bottom = top + rowHeight(i);
        if (l.GetPageEndPos() <= bottom)
            break;
        // The alternate-row flag follows the model index, not the position on the page, so skipped
        // rows do not shift it.
        Drawing.PrintCandidate(p, Model.Object(i), i % 2 != 0, top, bottom, Simulation);
        top = bottom + l.Spacing;
    }
}

void THardcopyDlg::PaintTimerTimer()
{
    if (PaintCount == 0)
        return;
    // Fonts and settings are synced first, since page breaking and drawing measure with them.
    GetDisplaySizes();
    const qreal dpr = WhitePnl->devicePixelRatioF();
    // The image takes the panel's device pixel ratio: at 2.0, a 283 x 400 page is 566 x 800 pixels
    // and stays sharp.
    QImage canvas(scrSize * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    {
        QPainter p(&canvas);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        Drawing.PaintSheet(p);
        // Pages are broken anew on each paint, so the page count and the shown page's rows follow
        // any change.
        BreakPages();
        const int page = PageShown();
        const cPageLayout& l = Drawing.Layout;
        // Page 1 gets the long header, later pages the short one.
        if (page == 1)
            Drawing.PrintLongHeader(p, 1, l.GetPageHeaderPos(), false, true);
        else
            Drawing.PrintShortHeader(p, page, l.GetPageHeaderPos(), true);
        Drawing.PrintDriveInfo(p, l.GetDriveInfoPos(page), true);
        paintRows(p, page, true);
    }
    WhitePnl->Canvas = canvas;
    WhitePnl->update();
    PaintCount = 0;
}

// ---- Handlers ----

void THardcopyDlg::HeaderBtnClick()
{
    QFont f = HeaderFont;
    // The chosen font is kept only if the user accepts, and the button then shows its text in that
    // font.
    if (ChooseFont(f)) {
        HeaderFont = f;
        HeaderBtn->setFont(f);
    }
    Preview();
}

void THardcopyDlg::DataBtnClick()
{
    QFont f = DataFont;
    if (ChooseFont(f)) {
        DataFont = f;
        DataBtn->setFont(f);
    }
    Preview();
}

void THardcopyDlg::ModifierClick()
{
    Preview();
    // In colour the shades are not used, so their spin boxes are disabled.
    Block1Upd->setEnabled(!InColorChk->isChecked());
    Block2Upd->setEnabled(!InColorChk->isChecked());
}

void THardcopyDlg::BlockUpdClick(QSpinBox* upd)
{
    const int position = upd->value();
    // Percent becomes grey: 30 % gives MulDiv(255, 30, 100) = 77, a dark grey with white text;
    // from 50 % on the text is black.
    const int g = MulDiv(255, position, 100);
    QLabel* pnl = upd == Block1Upd ? Block1Pnl : Block2Pnl;
    QPalette pal = pnl->palette();
    pal.setColor(QPalette::Window, QColor(g, g, g));
    pal.setColor(QPalette::WindowText, position < 50 ? QColor(Qt::white) : QColor(Qt::black));
    pnl->setPalette(pal);
    pnl->setText(QStringLiteral("%1%").arg(position));
    Preview();
}

void THardcopyDlg::MarginUpdClick()
{
    // The edits show their positions themselves (whole millimetres or inches with two
    // decimals); only the page follows.
    Preview();
}

void THardcopyDlg::RemarkEdtChange()
{
    const bool filled = !RemarkEdt->text().isEmpty();
    // Adding or clearing the whole remark changes the layout through HasRemark, so the page is
    // redrawn in full.
    if (filled != oldremark) {
        Preview();
        oldremark = filled;
        return;
    }
    // Otherwise only page 1's long header is redrawn, straight onto the cached canvas without
    // waiting for the timer. On other pages, or before the first paint, nothing happens.
    if (PageShown() != 1 || WhitePnl->Canvas.isNull())
        return;
    syncDrawing();
    QPainter p(&WhitePnl->Canvas);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    Drawing.PrintLongHeader(p, 1, Drawing.Layout.GetPageHeaderPos(), true, true);
    p.end();
    WhitePnl->update();
}

void THardcopyDlg::PageEdtChange()
{
    const int k = PageShown();
    // Repaints only when the page differs from the one last drawn or set by BreakPages.
    if (k != kOld) {
        Preview();
        kOld = k;
    }
}

void THardcopyDlg::SetupBtnClick()
{
    // A new printer or page may change the paper, the margins and the page scale.
    if (PrinterSetup()) {
        HandlePrinterInfo();
        Preview();
    }
}

void THardcopyDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

void THardcopyDlg::reject()
{
    // While the pages go out the dialog stays: the progress window's Cancel stops the print.
    if (!m_printing)
        QDialog::reject();
}

void THardcopyDlg::OkBtnClick()
{
    // Print finishes, or is cancelled, before the dialog closes as accepted.
    Print();
    accept();
}

void THardcopyDlg::setControlsEnabled(bool enabled)
{
    // These panels hold every control, so all fields and buttons go inert while printing.
    for (QWidget* w : {SettingsPnl, BottomPnl, InfoPnl})
        w->setEnabled(enabled);
}

void THardcopyDlg::Print()
{
    // ShowExtra is false during the print and restored when Print returns.
    const QScopedValueRollback<bool> showExtra(Parameters.ShowExtra, false);
    // The settings are saved before printing, so they are kept even if the print fails.
    WriteSettings();
    // The progress window's Cancel stops the print through the run's stop flag; the run (and
    // the preview's other commands, such as the byte comparison) get it back as it was.
    const QScopedValueRollback<bool> stopped(fStop, false);
    // The layout of the last repaint, moved into the printer's own coordinates.
    GetDisplaySizes();
    // Breaks the pages in screen coordinates to get PagesTotal; GetMargins(false) then switches
    // the layout to the printer's coordinates.
    BreakPages();
    GetMargins(false);
    Printer.setDocName(QStringLiteral("Dorvan 7 - ") + ExtractFileName(Parameters.ProfileName));
    Printer.setCopyCount(std::max(1, CopiesUpd->value()));

    setControlsEnabled(false);
    m_printing = true;
    // The progress window is owned here and destroyed before the controls come back.
    auto info = std::make_unique<TInfoWnd>(this);
    info->TextLbl->setText(QStringLiteral("Printing preview on ") + PrinterEntry());
    info->ProgressGge->setRange(0, PagesTotal);
    info->ProgressGge->setValue(0);
    info->show();
    // Lets the progress window appear before the first page is drawn.
    QCoreApplication::processEvents();

    QPainter p;
    if (p.begin(&Printer)) {
        const cPageLayout& l = Drawing.Layout;
        int page = 1;
        // The first page gets the long header and the drive info before any row.
        Drawing.PrintLongHeader(p, 1, l.GetPageHeaderPos(), false, false);
        Drawing.PrintDriveInfo(p, l.GetDriveInfoPos(1), false);
        qint32 top = l.GetFirstDataPos(1);
        for (int i = 0; i < Model.Count(); ++i) {
            // After a cancel the remaining rows are passed over, without a new page.
            if (fStop || !printed(i))
                continue;
            qint32 bottom = top + rowHeight(i);
            // A row that would reach the page's end starts a new page. The breaks are made again
            // here in printer coordinates rather than read from PageBreaks.
            if (l.GetPageEndPos() <= bottom) {
                // The bar counts finished pages: page 1 is done when page 2 starts.
                info->ProgressGge->setValue(page);
                ++page;
                Printer.newPage();
                Drawing.PrintShortHeader(p, page, l.GetPageHeaderPos(), false);
                Drawing.PrintDriveInfo(p, l.GetDriveInfoPos(page), false);
                // The row keeps its height on the new page: top 5000, bottom 5300 and a first data
                // position of 800 give top 800 and bottom 1100.
                bottom = bottom - top + l.GetFirstDataPos(page);
                top = l.GetFirstDataPos(page);
            }
            Drawing.PrintCandidate(p, Model.Object(i), i % 2 != 0, top, bottom, false);
            top = bottom + l.Spacing;
            // Events are processed after each row, so the progress window's Cancel can set the
            // stop flag.
            QCoreApplication::processEvents();
        }
        // Ending the document hands the job to the print system, which may refuse it.
        if (!p.end())
            MakeMessage(QStringLiteral("The printer could not finish the document on ") + PrinterEntry() +
                            QLatin1Char('.'),
                        QStringLiteral("PRINT"));
    } else {
        MakeMessage(QStringLiteral("The printer could not start the document on ") + PrinterEntry() + QLatin1Char('.'),
                    QStringLiteral("PRINT"));
    }
    // The bar ends full whether the print finished or was cancelled.
    info->ProgressGge->setValue(PagesTotal);
    info.reset();
    QCoreApplication::processEvents();
    m_printing = false;
    setControlsEnabled(true);
    // Switches the layout back to screen coordinates for the page on screen.
    GetMargins(true);
}
