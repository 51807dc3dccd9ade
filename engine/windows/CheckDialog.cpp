#include "engine/windows/CheckDialog.h"

#include "engine/CheckDialogs.h"
#include "foundation/Parameters.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int ClientWidth = 544;
constexpr int ClientHeight = 572;

template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The two pictures beside the check boxes: a small list of rows, all of them (preview) or only
// the marked ones (filter); the disabled form in grey.
QPixmap picture(bool filtered, bool enabled)
{
    QPixmap pixmap(96, 64);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, 95, 63);
    const QColor mark = enabled ? QColor(0xFF, 0xA0, 0x00) : QColor(0xC0, 0xC0, 0xC0);
    const QColor row = enabled ? QColor(0x40, 0x40, 0x40) : QColor(0xD0, 0xD0, 0xD0);
    for (int i = 0; i < 6; ++i) {
        const bool marked = i % 3 == 1;
        if (filtered && !marked)
            continue;
        const int y = filtered ? 8 + (i / 3) * 10 : 6 + i * 9;
        painter.fillRect(8, y, 80, 5, marked ? mark : row);
    }
    return pixmap;
}

QString paragraphs(const char* first, const char* second)
{
    return QString::fromLatin1(first) + QStringLiteral("\n\n") + QString::fromLatin1(second);
}

} // namespace

TCheckDlg::TCheckDlg(const UserInterface::CheckRequest& request, QWidget* parent)
    : QDialog(parent), Kind(request.kind), MyHelpContext(CheckDialogHelpTopic(request.kind))
{
    setObjectName(QStringLiteral("CheckDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(CheckDialogCaption(Kind));
    const bool tips = Parameters.Programm.pTooltips;

    InfoLbl = named(new QLabel(request.info, this), "InfoLbl");
    InfoLbl->setWordWrap(true);
    QFont bold = InfoLbl->font();
    bold.setBold(true);
    InfoLbl->setFont(bold);
    FilesLst = named(new QListWidget(this), "FilesLst");
    // 134 pixels high where the window has the room, down to four lines where the screen is low.
    FilesLst->setMaximumHeight(134);
    FilesLst->setMinimumHeight(qMin(134, 4 * FilesLst->fontMetrics().lineSpacing() + 2 * FilesLst->frameWidth()));
    FilesLst->addItems(request.files);
    FilesLst->setAccessibleName(QStringLiteral("Files"));
    FilesLst->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    PreviewLbl = named(new QLabel(this), "PreviewLbl");
    PreviewLbl->setWordWrap(true);
    if (Kind == UserInterface::CheckKind::PathTooLong)
        PreviewLbl->setText(paragraphs(
            "In the preview you can view these paths via the right mouse button menu.",
            "The files will be skipped, because Windows cannot handle such paths correctly. You should rename the "
            "files to shorter names; you can do that in the preview, too."));
    else
        PreviewLbl->setText(
            paragraphs("In the preview you can open and compare these files via the right mouse button menu.",
                       "Then decide for each file which action to take: copy forward, skip, or copy backward."));
    PreviewChk = named(new QCheckBox(QStringLiteral("Show preview"), this), "PreviewChk");
    PreviewChk->setFont(bold);
    PreviewEImg = named(new QLabel(this), "PreviewEImg");
    PreviewEImg->setPixmap(picture(false, true));
    PreviewDImg = named(new QLabel(this), "PreviewDImg");
    PreviewDImg->setPixmap(picture(false, false));
    PreviewDImg->setVisible(false);
    for (QLabel* l : {PreviewEImg, PreviewDImg})
        l->setAccessibleName(QStringLiteral("The preview with every file"));

    FilterLbl = named(new QLabel(this), "FilterLbl");
    FilterLbl->setWordWrap(true);
    FilterLbl->setText(
        paragraphs("With a filter you can limit the preview to the affected files in order to find them faster.",
                   "In the preview you can switch this filter off and on any time."));
    FilterChk = named(new QCheckBox(QStringLiteral("Set filter"), this), "FilterChk");
    FilterChk->setFont(bold);
    FilterEImg = named(new QLabel(this), "FilterEImg");
    FilterEImg->setPixmap(picture(true, true));
    FilterDImg = named(new QLabel(this), "FilterDImg");
    FilterDImg->setPixmap(picture(true, false));
    FilterDImg->setVisible(false);
    for (QLabel* l : {FilterEImg, FilterDImg})
        l->setAccessibleName(QStringLiteral("The preview with these files only"));

    BottomLbl = named(new QLabel(QStringLiteral("Press OK to continue. Cancel will end this run."), this), "BottomLbl");
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        b->setAutoDefault(false);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    connect(PreviewChk, &QCheckBox::clicked, this, &TCheckDlg::PreviewChkClick);
    if (tips) {
        PreviewChk->setToolTip(QStringLiteral("Show the preview before anything is copied"));
        FilterChk->setToolTip(QStringLiteral("Let the preview start with only these files"));
    }

    auto* main = new QVBoxLayout(this);
    main->addWidget(InfoLbl);
    main->addWidget(FilesLst);
    if (CheckDialogHasDefault(Kind)) {
        DefaultLbl = named(new QLabel(QStringLiteral("Default action:"), this), "DefaultLbl");
        DefaultCbo = named(new QComboBox(this), "DefaultCbo");
        DefaultCbo->addItems(CheckDefaultActions());
        DefaultCbo->setCurrentIndex(qBound(0, request.defaultAction, CheckDefaultNone));
        SetLabelFor(DefaultLbl, DefaultCbo);
        // Made after the buttons, but read between the list and the check boxes.
        setTabOrder(FilesLst, DefaultCbo);
        setTabOrder(DefaultCbo, PreviewChk);
        auto* row = new QHBoxLayout;
        row->addWidget(DefaultLbl);
        row->addWidget(DefaultCbo);
        row->addStretch(1);
        main->addLayout(row);
    }
    auto* grid = new QGridLayout;
    grid->addWidget(PreviewLbl, 0, 0);
    grid->addWidget(PreviewChk, 1, 0);
    grid->addWidget(PreviewEImg, 0, 1, 2, 1, Qt::AlignCenter);
    grid->addWidget(PreviewDImg, 0, 1, 2, 1, Qt::AlignCenter);
    grid->addWidget(FilterLbl, 2, 0);
    grid->addWidget(FilterChk, 3, 0);
    grid->addWidget(FilterEImg, 2, 1, 2, 1, Qt::AlignCenter);
    grid->addWidget(FilterDImg, 2, 1, 2, 1, Qt::AlignCenter);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    main->addLayout(grid);
    main->addStretch(1);
    main->addWidget(BottomLbl);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    main->addLayout(buttons);
    // Higher where its texts need more lines (a larger font); on a low screen the list gives up
    // room first, then the window scrolls.
    setFixedSize(LaidOutSize(this, ClientWidth).expandedTo(QSize(0, ClientHeight)));

    PreviewChk->setChecked(request.showPreview);
    FilterChk->setChecked(request.filter);
    FilterChk->setEnabled(PreviewChk->isChecked());
    FixWindowSize(this);
}

void TCheckDlg::PreviewChkClick()
{
    FilterChk->setEnabled(PreviewChk->isChecked());
    if (!PreviewChk->isChecked())
        FilterChk->setChecked(false);
}

void TCheckDlg::ReadInto(UserInterface::CheckRequest& request) const
{
    request.showPreview = PreviewChk->isChecked();
    request.filter = FilterChk->isChecked();
    if (DefaultCbo)
        request.defaultAction = DefaultCbo->currentIndex();
}

void TCheckDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SetHorizontalScrollBar(FilesLst);
}

void TCheckDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ExecCheckDialog(UserInterface::CheckRequest& request)
{
    auto dialog = std::make_unique<TCheckDlg>(request, QApplication::activeWindow());
    if (dialog->exec() != 1)
        return false;
    dialog->ReadInto(request);
    return true;
}
