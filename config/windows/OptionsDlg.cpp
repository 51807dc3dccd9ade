#include "config/windows/OptionsDlg.h"

#include "config/OptionsPageOverride.h"
#include "config/OptionsValues.h"
#include "config/windows/ExecListBox.h"
#include "config/windows/SpinEdit.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/WindowPlacement.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TOptionsDlg> OptionsDlg;

namespace {

struct TabInfo
{
    const char* sheet;
    const char* caption;
    const char* topic;
};

// The tabs of the page "General" in tab order, with their help topics.
constexpr TabInfo Tabs[TOptionsDlg::TabCount] = {
    {"ScopeSht", "Scope", "Scope"},
    {"DirectoriesSht", "Directories", "Directories"},
    {"AgeSizeSht", "Age, Size", "AgeSize"},
    {"OrphansSht", "Orphans", "Orphans"},
    {"SortingSht", "Sorting", "Sorting"},
    {"ChecksSht", "Checks", "Checks"},
    {"ProblemsSht", "Problems", "Problems"},
    {"EventsSht", "Events", "Events"},
    {"AutomationSht", "Automation", "Automation"},
    {"LoginsSht", "Logins", "Logins"},
    {"BeforeAfterSht", "Before && After", "BeforeAfter"},
    {"MiscSht", "Miscellaneous", "Misc"},
};

// A page of the dialog in a scroll area that asks for the page's whole size: where the screen has
// the room, the window opens large enough for every page and nothing scrolls; on a screen too
// small for it (a large scale or font) the window is kept on the screen and the page scrolls
// instead of squeezing its controls.
class PageScrollArea : public QScrollArea
{
public:
    explicit PageScrollArea(QWidget* page)
    {
        setObjectName(page->objectName() + QStringLiteral("Scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // The keyboard moves between the page's controls, and the area scrolls to the one that
        // has the focus.
        setFocusPolicy(Qt::NoFocus);
        setWidget(page);
        // The tab's pane shows through, as it does behind a page without a scroll area.
        page->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }

    QSize minimumSizeHint() const override { return widget()->minimumSizeHint(); }
    QSize sizeHint() const override { return widget()->sizeHint().expandedTo(minimumSizeHint()); }
};

constexpr int RowHeight = 190;
constexpr int PictureSize = 72;

// The two rows of the page list: a cell in the list's ground colour with a picture and a caption
// in its text colour, framed in the highlight colour when selected.
class SelectRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        painter->fillRect(r.adjusted(2, 2, -2, -2), option.palette.base());
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        const int left = r.left() + (r.width() - PictureSize) / 2;
        icon.paint(painter, QRect(left, r.top() + 40, PictureSize, PictureSize));
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(QRect(QPoint(r.left() + 2, r.top() + PictureSize), QPoint(r.right() - 2, r.bottom())),
                          Qt::AlignCenter | Qt::TextSingleLine, index.data(Qt::UserRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
    }
};

QString chooseWithDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                         const QString& defaultSuffix)
{
    QFileDialog dlg(parent, title, start, filter);
    KeepOnScreen(&dlg);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(defaultSuffix);
    if (QFileInfo(start).isFile())
        dlg.selectFile(start);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
}

// The keyboard's Caps Lock LED, where the kernel shows it.
bool readCapsLockLed()
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    for (const QString& name : leds.entryList({QStringLiteral("*::capslock")}, QDir::Dirs | QDir::System)) {
        QFile f(leds.filePath(name) + QStringLiteral("/brightness"));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() != "0")
            return true;
    }
    return false;
}

} // namespace

std::function<QString(QWidget*, const QString&, const QString&, const QString&, const QString&)>
    TOptionsDlg::ChooseFile = chooseWithDialog;
std::function<bool()> TOptionsDlg::CapsLockProbe = readCapsLockLed;
std::function<bool(QWidget*, QString&)> TOptionsDlg::AppsPicker;
std::function<QString(QWidget*)> TOptionsDlg::ChooseDrive;

TOptionsDlg::TOptionsDlg(QWidget* parent) : QDialog(parent)
{
    OptionsDlg = this;
    setObjectName(QStringLiteral("OptionsDlg"));
    MyHelpContext = QStringLiteral("Options");
    buildFrame();
    buildScopeTab();
    buildDirectoriesTab();
    buildAgeSizeTab();
    buildOrphansTab();
    buildSortingTab();
    buildChecksTab();
    buildProblemsTab();
    buildEventsTab();
    buildAutomationTab();
    buildLoginsTab();
    buildBeforeAfterTab();
    buildMiscTab();
    Notebook->addWidget(new PageScrollArea(buildDirectoryPage()));
    // The pages are made after the buttons below them; Tab reads the page list, the tabs and the
    // page first, then the buttons.
    QWidget* last = previousInFocusChain();
    for (QWidget* button : {ReadBtn, WriteBtn, OKBtn, CancelBtn, HelpBtn}) {
        if (button != last)
            setTabOrder(last, button);
        last = button;
    }
    applyHints(Parameters.Programm.pTooltips);
    setWindowTitle(QStringLiteral("Options - ") + ApplicationTitle());
    ShortcutBtn->setEnabled(ShortcutBtn->isEnabled() && !Parameters.IsNew);
    Setup(Parameters);
    if (OverrideOptionsPage) {
        RestoreLastSelection(ThisOptionsPage);
        OverrideOptionsPage = false;
    }
    OKBtn->setFocus();
    // Wide enough for every page to keep its rows side by side and high enough for each to show
    // whole, as far as the screen has the room (a window shown at its own size would take at most
    // two thirds of the screen and scroll its pages needlessly); narrower, the pages' rows go
    // below one another, and the tab row scrolls rather than widen the window.
    resize(QSize(qMax(layout()->totalMinimumSize().width(), sizeHint().width()), sizeHint().height())
               .expandedTo(minimumSize()));
    KeepOnScreen(this);
}

TOptionsDlg::~TOptionsDlg()
{
    if (result() == QDialog::Accepted) {
        Setdown(Parameters, true);
        Parameters.IsDirty = true;
    }
    // The secrets typed here do not outlive the dialog in its widgets.
    for (QLineEdit* e : {DirAesKeyEdt, SrcPasswordEdt, DestPasswordEdt}) {
        const QSignalBlocker block(e);
        e->setText(QString(e->text().size(), QChar(0x00AA)));
    }
    if (OptionsDlg == this)
        OptionsDlg = nullptr;
}

void TOptionsDlg::buildFrame()
{
    setMinimumSize(792, 456);
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    SelectLst = new QListWidget(this);
    SelectLst->setAccessibleName(QStringLiteral("Pages"));
    SelectLst->setObjectName(QStringLiteral("SelectLst"));
    SelectLst->setItemDelegate(new SelectRowDelegate(SelectLst));
    SelectLst->setFixedWidth(116);
    const std::pair<const char*, QStyle::StandardPixmap> rows[] = {
        {"General", QStyle::SP_FileDialogDetailedView},
        {"Directory", QStyle::SP_DirIcon},
    };
    const QString items[] = {QStringLiteral("General"), QStringLiteral("Destination: Directory")};
    for (int i = 0; i < 2; ++i) {
        auto* item = new QListWidgetItem(style()->standardIcon(rows[i].second), items[i], SelectLst);
        item->setData(Qt::UserRole, QString::fromLatin1(rows[i].first));
        item->setSizeHint(QSize(100, RowHeight));
    }
    body->addWidget(SelectLst);

    auto* right = new QVBoxLayout;
    TopLbl = new QLabel(this);
    TopLbl->setObjectName(QStringLiteral("TopLbl"));
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(16);
    bold.setBold(true);
    TopLbl->setFont(bold);
    right->addWidget(TopLbl);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Twelve tabs in one row: where the window cannot show them all, the row scrolls, so that
    // every tab stays reachable.
    PageControl->setUsesScrollButtons(true);
    QFont tabFont = PageControl->font();
    tabFont.setBold(true);
    PageControl->tabBar()->setFont(tabFont);
    PageControl->tabBar()->setExpanding(false);
    PageControl->tabBar()->setElideMode(Qt::ElideNone);
    Notebook->addWidget(PageControl);
    right->addWidget(Notebook, 1);
    body->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    const auto makeButton = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    ReadBtn = makeButton("ReadBtn", QStringLiteral("Read"));
    WriteBtn = makeButton("WriteBtn", QStringLiteral("Write"));
    buttons->addStretch();
    OKBtn = makeButton("OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = makeButton("CancelBtn", QStringLiteral("Cancel"));
    HelpBtn = makeButton("HelpBtn", QStringLiteral("Help"));
    outer->addLayout(buttons);

    connect(SelectLst, &QListWidget::itemClicked, this, [this] { SelectLstClick(); });
    connect(SelectLst, &QListWidget::currentRowChanged, this, [this] { SelectLstClick(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(ReadBtn, &QPushButton::clicked, this, [this] { ReadBtnClick(); });
    connect(WriteBtn, &QPushButton::clicked, this, [this] { WriteBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

QWidget* TOptionsDlg::addTab(const QString& caption)
{
    const int index = PageControl->count();
    auto* sheet = new QWidget;
    sheet->setObjectName(QString::fromLatin1(Tabs[index].sheet));
    PageControl->addTab(new PageScrollArea(sheet), caption); // "&&" shows as one ampersand
    return sheet;
}

void TOptionsDlg::applyHints(bool shown)
{
    // Without hints the tool tips are taken away; the texts stay in the code where they are set.
    if (shown)
        return;
    for (QWidget* w : findChildren<QWidget*>())
        w->setToolTip(QString());
}

void TOptionsDlg::Setup(const cParameters& p)
{
    m_loading = true;
    setupScope(p);
    setupAgeSize(p);
    setupChecks(p);
    setupNotify(p);
    setupAutomation(p);
    setupExecs(p);
    setupMisc(p);
    setupDirectory(p);
    m_loading = false;
    // No notification row is current after loading.
    Edit = nullptr;
    for (QPushButton* b : {BrowseABtn, PlayABtn, BrowseBBtn, PlayBBtn, OpenBBtn})
        b->setEnabled(false);
    EnableOrphans();
    RestoreLastSelection(p.OptionsPage);
}

void TOptionsDlg::Setdown(cParameters& p, bool Garble)
{
    setdownScope(p);
    setdownAgeSize(p);
    setdownChecks(p);
    setdownNotify(p);
    setdownAutomation(p);
    setdownExecs(p);
    setdownMisc(p);
    setdownDirectory(p, Garble);
    p.OptionsPage = CurrentPageCode();
}

qint32 TOptionsDlg::CurrentPageCode() const
{
    return PageCode(std::max(SelectLst->currentRow(), 0), PageControl->currentIndex());
}

void TOptionsDlg::RestoreLastSelection(qint32 LastSelection)
{
    int row = 0;
    int tab = 0;
    SplitPageCode(LastSelection, SelectLst->count(), PageControl->count(), row, tab);
    const QSignalBlocker rows(SelectLst);
    const QSignalBlocker tabs(PageControl);
    SelectLst->setCurrentRow(row);
    PageControl->setCurrentIndex(tab);
    SelectLstClick();
    PageControlChange();
}

void TOptionsDlg::SelectLstClick()
{
    const int row = std::max(SelectLst->currentRow(), 0);
    Notebook->setCurrentIndex(row);
    if (row == 0) {
        TopLbl->setText(QStringLiteral("General Options"));
        PageControlChange();
    } else {
        TopLbl->setText(QStringLiteral("Options for Destinations of Type Directory"));
        MyHelpContext = QStringLiteral("DirectoryOptions");
    }
}

void TOptionsDlg::PageControlChange()
{
    // On the page "Destination: Directory" its own topic stands, so F1 opens what is on view.
    if (SelectLst->currentRow() == 1)
        MyHelpContext = QStringLiteral("DirectoryOptions");
    else
        MyHelpContext = QString::fromLatin1(Tabs[std::clamp(PageControl->currentIndex(), 0, TabCount - 1)].topic);
}

void TOptionsDlg::ReadBtnClick()
{
    cParameters defaults;
    defaults.ReadIni(imOptions);
    Setup(defaults);
}

void TOptionsDlg::WriteBtnClick()
{
    cParameters defaults;
    Setdown(defaults, false);
    defaults.WriteIni(imOptions);
}

void TOptionsDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

void TOptionsDlg::refreshCapsLock()
{
    const bool on = CapsLockProbe && CapsLockProbe();
    for (QLabel* l : {SrcPasswordCapsLockLbl, DestPasswordCapsLockLbl, DirAesCapsLockLbl})
        l->setVisible(on);
}

void TOptionsDlg::fitTabRow()
{
    // As wide as the row of tabs needs where the screen has room.
    const int wanted = width() - PageControl->tabBar()->width() + PageControl->tabBar()->sizeHint().width();
    const QScreen* where = screen();
    const int room = where ? where->availableGeometry().width() * 19 / 20 : wanted;
    if (width() < wanted)
        resize(qMin(wanted, room), height());
}

void TOptionsDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        fitTabRow();
        Before.CommandEdt->clear();
        After.CommandEdt->clear();
        DirAesKeyEdtChange();
        for (QLineEdit* e : FileAEdt)
            e->setCursorPosition(260);
        for (QLineEdit* e : File1BEdt)
            e->setCursorPosition(260);
        for (QLineEdit* e : File2BEdt)
            e->setCursorPosition(260);
        refreshCapsLock();
    }
    QDialog::showEvent(event);
}

void TOptionsDlg::keyPressEvent(QKeyEvent* event)
{
    refreshCapsLock();
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_F1:
            HelpBtnClick();
            return;
        case Qt::Key_F2:
            // Only while the key can be seen at all: encryption on and the box enabled.
            if (DirAesShow1Chk->isEnabled())
                DirAesShow1Chk->click();
            return;
        case Qt::Key_F3:
            if (DirAesTestFile2Btn->isEnabled())
                DirAesTestFile2BtnClick();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TOptionsDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress && edit)
        refreshCapsLock();
    if (event->type() == QEvent::MouseButtonPress && edit &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // A right click makes the edit the one the shared buttons and menus act on.
        Edit = edit;
    }
    if (event->type() == QEvent::FocusIn)
        rowEntered(watched);
    return QDialog::eventFilter(watched, event);
}
