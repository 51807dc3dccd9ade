/*
 * The preview window: a top panel with a tool bar of checkable actions (line mode, sort mode,
 * reverse order, filters), count labels around a picture and a free-space strip, then the list
 * whose rows Drawing paints from Model, then a panel of pair buttons and dialog buttons. The
 * constructor builds the parts in an order the later steps rely on, puts the check states from
 * Parameters onto the actions, and only then fills the list. Each resize lays the count panel out
 * again by hand and calls Calculate. The window's position is stored in Parameters.ListPos when
 * the program hides it and restored when the program shows it.
 */
#include "preview/windows/ListDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "preview/windows/PreviewListBox.h"
#include "preview/windows/PreviewPictures.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinterInfo>
#include <QShortcut>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The free-space strip: paints through the dialog's drawing.
class TStrip : public QWidget
{
public:
    using QWidget::QWidget;
    // Set by the dialog; while it is empty the strip shows only its background.
    std::function<void(QPainter&)> paint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The background is filled first so that the strip keeps the window colour wherever the
        // drawing leaves gaps.
        p.fillRect(rect(), palette().color(QPalette::Window));
        if (paint)
            paint(p);
    }
};

// Gives an object its name and returns the same pointer, so that creating and naming fit into one
// expression; the name is read as Latin-1.
template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

TListDlg::TListDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListDlg"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    // A printer counts as available when the system lists at least one printer name.
    HasPrinter = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };
    setMinimumSize(DpiScaled(1024, this), DpiScaled(400, this));
    resize(DpiScaled(1024, this), DpiScaled(729, this));
    setWindowTitle(QStringLiteral("Preview - ") + RunCaption());

    // Drawing is set up before any control uses it: the list takes Drawing.Font below, and
    // layoutCountPanel sizes the strip by Drawing.BoldFont.
    Drawing.Setup(palette(), logicalDpiY());

    TopPnl = named(new QWidget(this), "TopPnl");
    createToolBar();
    createCountPanel();
    PaintBox = named(new TStrip(TopPnl), "PaintBox");
    RereadBtn = named(new QToolButton(PaintBox), "RereadBtn");
    RereadBtn->setAutoRaise(true);
    RereadBtn->setIcon(PreviewPictures::ToolIcon(PreviewPictures::Tool::Reread, palette().color(QPalette::ButtonText)));
    RereadBtn->setIconSize(QSize(14, 14));
    RereadBtn->setFixedSize(16, 16);
    RereadBtn->setFocusPolicy(Qt::NoFocus);
    connect(RereadBtn, &QToolButton::clicked, this, &TListDlg::RereadBtnClick);
    // The lambda reads List, which is created below; this works because it runs only when the
    // strip paints, after the constructor has finished.
    static_cast<TStrip*>(PaintBox)->paint = [this](QPainter& p) {
        // The offset of the list's viewport within the strip, so that the strip's boxes line up
        // with the list's columns; for example, a viewport that starts 2 pixels into the dialog
        // over a strip that starts at 0 gives 2.
        const int left = List->viewport()->mapTo(this, QPoint(0, 0)).x() - PaintBox->mapTo(this, QPoint(0, 0)).x();
        const int x = Drawing.PaintStrip(p, left, List->viewport()->width(), PaintBox->height(), RereadBtn->width());
        // PaintStrip returns where the reread button belongs; it is moved only when that changes,
        // so that a paint does not start another move every time.
        if (RereadBtn->x() != x)
            RereadBtn->move(x, (PaintBox->height() - RereadBtn->height()) / 2);
    };

    List = named(new TPreviewListBox(this), "List");
    List->setModel(&Model);
    List->setDrawRow([this](QPainter& p, const QRect& r, int row, bool selected) {
        // A row is drawn as a folder when Model.Folder gives one for it, otherwise as a file pair.
        if (const cFolder* pf = Model.Folder(row))
            Drawing.DrawFolderRow(p, r, row, pf, selected);
        else
            Drawing.DrawPairRow(p, r, row, Model.Pair(row), selected, Parameters.ThisOneLineFiles);
        // A change of the rows' width moves the strip's boxes with the columns.
        if (r.width() - 2 * Drawing.szMargin != Drawing.oldba) {
            // oldba holds the inner width of the rows, e.g. 1000 minus 2 × 4 = 992 for a margin of
            // 4; the strip repaints only when this value changes.
            Drawing.oldba = r.width() - 2 * Drawing.szMargin;
            PaintBox->update();
        }
    });
    List->setFont(Drawing.Font);
    List->setAccessibleName(QStringLiteral("Files"));
    List->setRowText([this](int row) {
        if (const cFolder* pf = Model.Folder(row))
            return cRowDrawing::FolderText(pf);
        // The row's text is built by the same choice between folder and pair that the drawing
        // makes.
        return cRowDrawing::PairText(Model.Pair(row), Parameters.Preview.pForcePaths);
    });
    connect(List, &TPreviewListBox::selectionChanged, this, &TListDlg::ListClick);
    connect(List, &TPreviewListBox::mousePressed, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint& pos) { ListMouseDown(button, pos); });
    connect(List, &TPreviewListBox::doubleClicked, this, &TListDlg::ListDblClick);
    connect(List, &TPreviewListBox::keyboardContextMenu, this, [this] {
        // The menu opens at the bottom right of the current item, or at the top left of the
        // viewport when ItemRect gives an empty rectangle.
        const QRect r = List->ItemRect(Model.MyItemIndex());
        const QPoint at = r.isEmpty() ? QPoint(0, 0) : r.bottomRight();
        PopUp(List->viewport()->mapToGlobal(at));
    });

    createButtons();
    createMenus();
    wireRenameCommands();
    wireSourceListCommands();
    wirePairCommands();

    // Only the list has a stretch factor, so all extra height goes to it while the top and button
    // panels keep their own heights.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPnl);
    layout->addWidget(List, 1);
    layout->addWidget(ButtonPnl);

    {
        // Each entry pairs an action or a widget with its hint; the list comes after the tool bar,
        // the count panel and the reread button exist, since it holds pointers to them.
        const QList<std::pair<QObject*, const char*>> hints = {
            {Lines1Btn, "Display one-line"},
            {Lines2Btn, "Display two-line"},
            {Sort1Btn, "Sort by path"},
            {Sort2Btn, "Sort by name"},
            {Sort3Btn, "Sort by type"},
            {Sort4Btn, "Sort by size"},
            {Sort5Btn, "Sort by date/time"},
            {Sort6Btn, "Sort by category"},
            {ReverseBtn, "Reverse order"},
            {FiltersA1Btn, "Filter: Double modifications"},
            {FiltersA2Btn, "Filter: Size differences"},
            {FiltersA3Btn, "Filter: Different properties"},
            {FiltersA4Btn, "Filter: Path too long"},
            {FiltersB1Btn, "Filter: Forward"},
            {FiltersB2Btn, "Filter: Skip"},
            {FiltersB3Btn, "Filter: Delete"},
            {FiltersB4Btn, "Filter: Backward"},
            {RereadBtn, "Reread free space on the disks"},
            {ForwardTotalLbl, "Count of files in category Forward"},
            {ForwardDetailsLbl, "Count of files in category Forward"},
            {SkipTotalLbl, "Count of files in category Skip"},
            {SkipDetailsLbl, "Count of files in category Skip"},
            {DeleteTotalLbl, "Count of files in category Delete"},
            {DeleteDetailsLbl, "Count of files in category Delete"},
            {BackwardTotalLbl, "Count of files in category Backward"},
            {BackwardDetailsLbl, "Count of files in category Backward"},
            {TransferLbl, "Data volume to be transferred"},
            {List, "Right-click for commands"}};
        // The tool bar's buttons and the reread button take the focus by Tab (not by a click, so
        // that the list keeps it while the mouse works): the window works without a mouse.
        for (QAction* action : ToolBar->actions()) {
            // The 20-pixel gaps are plain widgets rather than tool buttons, so the cast skips
            // them.
            if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action)))
                button->setFocusPolicy(Qt::TabFocus);
        }
        RereadBtn->setFocusPolicy(Qt::TabFocus);
        // The hints name the picture buttons and the counts for assistive technology always, and
        // show as tool tips when the program options ask for them.
        const bool tips = Parameters.Programm.pTooltips;
        // An action is reached through its tool button, and a label gets its name through
        // NameValueLabel. The list is left out because it already has the name "Files"; for it the
        // hint is only a tool tip.
        for (const auto& [object, hint] : hints) {
            const QString text = QString::fromLatin1(hint);
            auto* action = qobject_cast<QAction*>(object);
            QWidget* widget = action ? ToolBar->widgetForAction(action) : static_cast<QWidget*>(object);
            if (auto* label = qobject_cast<QLabel*>(widget))
                NameValueLabel(label, text);
            else if (widget && widget != List)
                widget->setAccessibleName(text);
            if (tips && action)
                action->setToolTip(text);
            else if (tips)
                widget->setToolTip(text);
        }
    }

    // Keys the window sees before any control.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &TListDlg::HelpBtnClick);
    auto* selectAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    // Ctrl+A selects all rows and Ctrl+Shift+A clears the selection, wherever the focus is in the
    // window.
    connect(selectAll, &QShortcut::activated, this, [this] { SelectAllRows(true); });
    auto* deselectAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
    connect(deselectAll, &QShortcut::activated, this, [this] { SelectAllRows(false); });

    // The check states are set from Parameters before the list is filled. The selection analysis
    // then starts empty, and the focus goes to the list so that keys act on rows at once.
    setButtonsFromFields();
    Fill(false);
    Selection = cSelectionAnalysis();
    List->setFocus();
}

// The controls are children of the dialog, and Qt deletes them with it.
TListDlg::~TListDlg() = default;

void TListDlg::createToolBar()
{
    using PreviewPictures::Tool;
    ToolBar = named(new QToolBar(TopPnl), "ToolBar");
    ToolBar->setIconSize(QSize(21, 23));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setFloatable(false);
    ToolBar->setMovable(false);
    // Every tool action is checkable and has no text; its name for the user comes from the hints
    // in the constructor. Its icon is drawn in the palette's button-text colour.
    const auto add = [this](const char* name, Tool tool) {
        QAction* action =
            named(ToolBar->addAction(PreviewPictures::ToolIcon(tool, ToolBar->palette().color(QPalette::ButtonText)),
                                     QString()),
                  name);
        action->setCheckable(true);
        return action;
    };
    // A fixed blank of 20 pixels instead of a tool bar separator, so that no line is drawn between
    // the groups.
    const auto separator = [this] {
        auto* gap = new QWidget(ToolBar);
        gap->setFixedWidth(20);
        ToolBar->addWidget(gap);
    };
    // QActionGroup is exclusive by default: checking one line mode or sort mode unchecks the
    // others. Reverse order and the filters are independent toggles.
    auto* lines = new QActionGroup(this);
    Lines1Btn = lines->addAction(add("Lines1Btn", Tool::Lines1));
    Lines2Btn = lines->addAction(add("Lines2Btn", Tool::Lines2));
    separator();
    auto* sorts = new QActionGroup(this);
    Sort1Btn = sorts->addAction(add("Sort1Btn", Tool::SortPath));
    Sort2Btn = sorts->addAction(add("Sort2Btn", Tool::SortName));
    Sort3Btn = sorts->addAction(add("Sort3Btn", Tool::SortType));
    Sort4Btn = sorts->addAction(add("Sort4Btn", Tool::SortSize));
    Sort5Btn = sorts->addAction(add("Sort5Btn", Tool::SortDate));
    Sort6Btn = sorts->addAction(add("Sort6Btn", Tool::SortCategory));
    ReverseBtn = add("ReverseBtn", Tool::Reverse);
    separator();
    FiltersA1Btn = add("FiltersA1Btn", Tool::DoubleModifications);
    FiltersA2Btn = add("FiltersA2Btn", Tool::SizeDifferences);
    FiltersA3Btn = add("FiltersA3Btn", Tool::DifferentProperties);
    FiltersA4Btn = add("FiltersA4Btn", Tool::PathTooLong);
    separator();
    FiltersB1Btn = add("FiltersB1Btn", Tool::Forward);
    FiltersB2Btn = add("FiltersB2Btn", Tool::Skip);
    FiltersB3Btn = add("FiltersB3Btn", Tool::Delete);
    FiltersB4Btn = add("FiltersB4Btn", Tool::Backward);

    connect(Lines1Btn, &QAction::triggered, this, [this] { LinesBtnClick(true); });
    connect(Lines2Btn, &QAction::triggered, this, [this] { LinesBtnClick(false); });
    // Each sort action maps to its sort mode; the mode is captured by value, so each lambda keeps
    // its own.
    const QList<std::pair<QAction*, cSortMode>> sortButtons = {{Sort1Btn, smPath},  {Sort2Btn, smName},
                                                               {Sort3Btn, smType},  {Sort4Btn, smSize},
                                                               {Sort5Btn, smStamp}, {Sort6Btn, smCategory}};
    for (const auto& [action, mode] : sortButtons)
        connect(action, &QAction::triggered, this, [this, m = mode] { SortBtnClick(m); });
    connect(ReverseBtn, &QAction::triggered, this, &TListDlg::ReverseBtnClick);
    // All eight filters share one handler.
    for (QAction* filter : {FiltersA1Btn, FiltersA2Btn, FiltersA3Btn, FiltersA4Btn, FiltersB1Btn, FiltersB2Btn,
                            FiltersB3Btn, FiltersB4Btn})
        connect(filter, &QAction::triggered, this, &TListDlg::FilterBtnClick);
}

void TListDlg::createCountPanel()
{
    // The labels only get their alignment and font here; layoutCountPanel sets their positions and
    // sizes. The totals are bold; Forward and Skip align right, to the left of the picture, and
    // Backward and Delete align left, to its right.
    TopRightPnl = named(new QWidget(TopPnl), "TopRightPnl");
    const auto label = [this](const char* name, Qt::Alignment align, bool bold) {
        QLabel* l = named(new QLabel(TopRightPnl), name);
        l->setAlignment(align | Qt::AlignVCenter);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };
    ForwardDetailsLbl = label("ForwardDetailsLbl", Qt::AlignRight, false);
    ForwardTotalLbl = label("ForwardTotalLbl", Qt::AlignRight, true);
    BackwardTotalLbl = label("BackwardTotalLbl", Qt::AlignLeft, true);
    BackwardDetailsLbl = label("BackwardDetailsLbl", Qt::AlignLeft, false);
    SkipDetailsLbl = label("SkipDetailsLbl", Qt::AlignRight, false);
    SkipTotalLbl = label("SkipTotalLbl", Qt::AlignRight, true);
    DeleteTotalLbl = label("DeleteTotalLbl", Qt::AlignLeft, true);
    DeleteDetailsLbl = label("DeleteDetailsLbl", Qt::AlignLeft, false);
    TransferLbl = label("TransferLbl", Qt::AlignHCenter, false);
    CountImg = named(new QLabel(TopRightPnl), "CountImg");
    // The pixmap is rendered at the device pixel ratio so that the picture stays sharp on scaled
    // screens.
    CountImg->setPixmap(
        PreviewPictures::CountIcon(palette().color(QPalette::WindowText)).pixmap(QSize(23, 25), devicePixelRatio()));
    CountImg->setFixedSize(23, 25);
    CountImg->setAccessibleName(QStringLiteral("Number of files in each direction"));
}

void TListDlg::createButtons()
{
    using PreviewPictures::Button;
    ButtonPnl = named(new QWidget(this), "ButtonPnl");
    ButtonPnl->setMinimumHeight(52);
    BottomLeftPnl = named(new QWidget(ButtonPnl), "BottomLeftPnl");
    BottomRightPnl = named(new QWidget(ButtonPnl), "BottomRightPnl");
    // The groups and buttons are as wide as their captions need in the font in use, and no
    // narrower than their designed sizes.
    BottomLeftPnl->setMinimumWidth(364);
    BottomRightPnl->setMinimumWidth(293);
    // The stretch between the two groups keeps the pair buttons at the left edge and the dialog
    // buttons at the right.
    auto* row = new QHBoxLayout(ButtonPnl);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(BottomLeftPnl);
    row->addStretch(1);
    row->addWidget(BottomRightPnl);
    for (QWidget* panel : {BottomLeftPnl, BottomRightPnl}) {
        auto* buttons = new QHBoxLayout(panel);
        buttons->setContentsMargins(2, 2, 2, 1);
        buttons->setSpacing(0);
    }
    // The button adds itself to its panel's layout, so the layouts built in the loop above must
    // exist before the first button is created.
    const auto button = [](QWidget* panel, const char* name, const char* caption, Button picture) {
        QToolButton* b = named(new QToolButton(panel), name);
        b->setText(QString::fromLatin1(caption));
        b->setIcon(PreviewPictures::ButtonIcon(picture));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(72, 49);
        static_cast<QHBoxLayout*>(panel->layout())->addWidget(b);
        return b;
    };
    ForwardBtn = button(BottomLeftPnl, "ForwardBtn", "&Forward", Button::Forward);
    SkipBtn = button(BottomLeftPnl, "SkipBtn", "&Skip", Button::Skip);
    DeleteBtn = button(BottomLeftPnl, "DeleteBtn", "&Delete", Button::Delete);
    BackwardBtn = button(BottomLeftPnl, "BackwardBtn", "&Backward", Button::Backward);
    OpenBtn = button(BottomLeftPnl, "OpenBtn", "Ope&n", Button::Open);
    OkBtn = button(BottomRightPnl, "OkBtn", "&OK", Button::Ok);
    CancelBtn = button(BottomRightPnl, "CancelBtn", "&Cancel", Button::Cancel);
    HelpBtn = button(BottomRightPnl, "HelpBtn", "&Help", Button::Help);
    PrintBtn = button(BottomRightPnl, "PrintBtn", "&Print ...", Button::Print);
    // A trailing stretch keeps each panel's buttons packed to its left.
    for (QWidget* panel : {BottomLeftPnl, BottomRightPnl})
        static_cast<QHBoxLayout*>(panel->layout())->addStretch(1);
    // The pair buttons start disabled.
    for (QToolButton* b : {ForwardBtn, SkipBtn, DeleteBtn, BackwardBtn, OpenBtn})
        b->setEnabled(false);
    connect(ForwardBtn, &QToolButton::clicked, this, [this] { ForwardSkipDeleteBackward(cfForward); });
    connect(SkipBtn, &QToolButton::clicked, this, [this] { ForwardSkipDeleteBackward(cfSkip); });
    connect(DeleteBtn, &QToolButton::clicked, this, [this] { ForwardSkipDeleteBackward(cfDelete); });
    connect(BackwardBtn, &QToolButton::clicked, this, [this] { ForwardSkipDeleteBackward(cfBackward); });
    connect(OkBtn, &QToolButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QToolButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QToolButton::clicked, this, &TListDlg::HelpBtnClick);
    connect(PrintBtn, &QToolButton::clicked, this, &TListDlg::PrintBtnClick);
}

void TListDlg::setButtonsFromFields()
{
    const cParameters& p = Parameters;
    (p.ThisOneLineFiles ? Lines1Btn : Lines2Btn)->setChecked(true);
    QAction* sorts[] = {Sort1Btn, Sort2Btn, Sort3Btn, Sort4Btn, Sort5Btn, Sort6Btn};
    // A sort mode outside 0 to 5 falls to the nearest button: 7 checks Sort6Btn and -1 checks
    // Sort1Btn.
    sorts[std::clamp(int(p.ThisSortMode), 0, 5)]->setChecked(true);
    ReverseBtn->setChecked(p.ThisReverseOrder);
    FiltersA1Btn->setChecked(p.ThisDoubleModificationsFilter);
    FiltersA2Btn->setChecked(p.ThisSizeDifferencesFilter);
    FiltersA3Btn->setChecked(p.ThisDifferentPropertiesFilter);
    FiltersA4Btn->setChecked(p.ThisPathTooLongFilter);
    FiltersB1Btn->setChecked(p.ThisForwardFilter);
    FiltersB2Btn->setChecked(p.ThisSkipFilter);
    FiltersB3Btn->setChecked(p.ThisDeleteFilter);
    FiltersB4Btn->setChecked(p.ThisBackwardFilter);
}

void TListDlg::layoutCountPanel()
{
    const QFontMetrics regular(ForwardDetailsLbl->font());
    const QFontMetrics bold(ForwardTotalLbl->font());
    // One line of counts is at least 13 pixels high and the tool bar at least 38.
    const int lineHeight = std::max(13, regular.height());
    const int toolHeight = std::max(38, ToolBar->sizeHint().height());
    // Three lines make up the panel: the Forward/Backward counts, the Skip/Delete counts and the
    // transfer volume.
    const int countHeight = 3 * lineHeight;
    const int toolWidth = ToolBar->sizeHint().width();
    // Where the screen is too narrow for the counts beside the tool bar, they go below it.
    const bool below = WindowRoom(this).width() < toolWidth + countPanelNeed();
    // With lines of 15 pixels the counts need 45; beside a tool bar of 38 the top area is 45 high,
    // and below it 38 + 45 = 83.
    const int topHeight = below ? toolHeight + countHeight : std::max(toolHeight, countHeight);
    // The strip is at least 16 pixels high, the height of the reread button.
    const int stripHeight = std::max(16, QFontMetrics(Drawing.BoldFont).height() + 2);
    TopPnl->setFixedHeight(topHeight + stripHeight);
    // Beside the counts, the tool bar is centred vertically; with the numbers above its top is (45
    // - 38) / 2 = 3.
    ToolBar->setGeometry(0, below ? 0 : (topHeight - toolHeight) / 2, toolWidth, toolHeight);
    PaintBox->setGeometry(0, topHeight, width(), stripHeight);

    // The count panel takes the width beside the tool bar, or the full width when it stands below,
    // capped at DpiScaled(1000) and never negative; it sits against the window's right edge.
    const int w = std::max(0, std::min(below ? width() : width() - toolWidth, DpiScaled(1000, this)));
    TopRightPnl->setGeometry(width() - w, below ? toolHeight : (topHeight - countHeight) / 2, w, countHeight);
    const int x = (w - CountImg->width()) / 2;
    // The picture is centred across the panel and centred vertically over the two lines of counts.
    CountImg->move(x, (2 * lineHeight - CountImg->height()) / 2);
    // A total is wide enough for 9999999 in the bold font, plus 2.
    const int totalWidth = bold.horizontalAdvance(FormatNumber(9999999)) + 2;
    // The totals sit 6 scaled pixels on each side of the picture, and the details fill the rest.
    // On the right they end at 2x + picture width: for w = 500, a picture of 23 and totals of 60,
    // x = 238, d = 172 and e = 267, so the right-hand details run from 327 to 499.
    const int d = x - totalWidth - DpiScaled(6, this);
    const int e = x + CountImg->width() + DpiScaled(6, this);
    const auto place = [&](QLabel* l, int left, int top, int width) { l->setGeometry(left, top, width, lineHeight); };
    place(ForwardDetailsLbl, 0, 0, d);
    place(SkipDetailsLbl, 0, lineHeight, d);
    place(ForwardTotalLbl, d, 0, totalWidth);
    place(SkipTotalLbl, d, lineHeight, totalWidth);
    place(BackwardTotalLbl, e, 0, totalWidth);
    place(DeleteTotalLbl, e, lineHeight, totalWidth);
    place(BackwardDetailsLbl, e + totalWidth, 0, d);
    place(DeleteDetailsLbl, e + totalWidth, lineHeight, d);
    place(TransferLbl, 0, 2 * lineHeight, w);
}

int TListDlg::countPanelNeed() const
{
    // The need is measured from the labels' present texts, so it changes with the counts shown.
    const QFontMetrics regular(ForwardDetailsLbl->font());
    const QFontMetrics bold(ForwardTotalLbl->font());
    int details = 0;
    for (const QLabel* l : {ForwardDetailsLbl, SkipDetailsLbl, DeleteDetailsLbl, BackwardDetailsLbl})
        details = std::max(details, regular.horizontalAdvance(l->text()) + 2);
    // The panel is laid out symmetrically around the picture (layoutCountPanel).
    const int totalWidth = bold.horizontalAdvance(FormatNumber(9999999)) + 2;
    // For example, details of 150, totals of 60, a gap of 6 and a picture of 23 need 2 × 216 + 23
    // = 455 pixels, capped at DpiScaled(1000) like the panel itself.
    return std::min(2 * (details + totalWidth + DpiScaled(6, this)) + CountImg->width(), DpiScaled(1000, this));
}

void TListDlg::fitLeastWidth()
{
    const int room = WindowRoom(this).width();
    // On a screen narrower than the buttons need (a large font at a large scale) the dialog's
    // buttons stand below the pair buttons, and none is squeezed; they stay so once stacked.
    auto* buttons = static_cast<QBoxLayout*>(ButtonPnl->layout());
    if (buttons->minimumSize().width() > room)
        buttons->setDirection(QBoxLayout::TopToBottom);
    // Computed after any change of direction, so a stacked button panel counts with its narrower
    // width.
    int least = std::max({DpiScaled(1024, this), ToolBar->sizeHint().width() + countPanelNeed(),
                          ButtonPnl->layout()->minimumSize().width()});
    // Never wider than the screen: there the window keeps all of its controls in reach.
    least = std::min(least, room);
    // The least width only grows; a smaller result leaves the earlier minimum in place.
    if (least > minimumWidth())
        setMinimumWidth(least);
}

QImage TListDlg::Snapshot()
{
    // Renders the whole window as it now looks into an image.
    return grab().toImage();
}

void TListDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for restores the stored position; shows from the window system,
    // such as restoring a minimised window, leave the window where it is.
    if (!event->spontaneous())
        PlaceWindow(this, Parameters.ListPos, true);
}

void TListDlg::hideEvent(QHideEvent* event)
{
    // The position is stored before the base class hides the window, and only when the program
    // hides it.
    if (!event->spontaneous())
        UnplaceWindow(this, Parameters.ListPos, true);
    QDialog::hideEvent(event);
}

void TListDlg::resizeEvent(QResizeEvent* event)
{
    // The count panel's layout depends on the new width, and the viewport repaints because the
    // rows are drawn to its width.
    QDialog::resizeEvent(event);
    layoutCountPanel();
    Calculate();
    List->viewport()->update();
}

void TListDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Minimising the preview minimises the program with it.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && parentWidget())
        parentWidget()->window()->showMinimized();
}
