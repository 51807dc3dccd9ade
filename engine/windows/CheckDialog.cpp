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

QLabel* wrapped(QLabel* label, const QString& text)
{
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

// A picture of the preview, in its enabled or disabled form, read out as `name`.
QLabel* pictureLabel(QWidget* parent, const char* objectName, bool filtered, bool enabled, const QString& name)
{
    QLabel* label = named(new QLabel(parent), objectName);
    label->setPixmap(picture(filtered, enabled));
    label->setAccessibleName(name);
    label->setVisible(enabled);
    return label;
}

// A choice beside its picture: the text and the check box below it take the room the picture
// leaves them, and wrap there; on a screen too narrow for both the picture goes below them.
QBoxLayout* besidePicture(QLabel* text, QCheckBox* check, QLabel* enabledPicture, QLabel* disabledPicture)
{
    auto* texts = new QVBoxLayout;
    texts->addWidget(text);
    texts->addWidget(check);
    auto* row = new QHBoxLayout;
    row->addLayout(texts, 1);
    row->addWidget(enabledPicture, 0, Qt::AlignCenter);
    row->addWidget(disabledPicture, 0, Qt::AlignCenter);
    return row;
}

} // namespace

TCheckDlg::TCheckDlg(const UserInterface::CheckRequest& request, QWidget* parent)
    : QDialog(parent), Kind(request.kind), MyHelpContext(CheckDialogHelpTopic(request.kind))
{
    setObjectName(QStringLiteral("CheckDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(CheckDialogCaption(Kind));

    auto* main = new QVBoxLayout(this);
    buildFileRows(main, request);
    QBoxLayout* previewRow = buildPreviewRow();
    QBoxLayout* filterRow = buildFilterRow();
    main->addLayout(previewRow);
    main->addLayout(filterRow);
    main->addStretch(1);
    QLayout* buttons = buildButtonRow();
    main->addLayout(buttons);

    PreviewChk->setChecked(request.showPreview);
    FilterChk->setChecked(request.filter);
    FilterChk->setEnabled(PreviewChk->isChecked());
    // Higher where its texts need more lines (a larger font); on a low screen wider first, where
    // the texts need fewer lines, then the list gives up room, then the window scrolls, its
    // buttons staying below.
    StackRowsToFit(this, {previewRow, filterRow});
    setFixedSize(LaidOutSizeToFit(this, ClientWidth).expandedTo(QSize(0, ClientHeight)));
    FixWindowSize(this, buttons);
}

void TCheckDlg::buildFileRows(QBoxLayout* form, const UserInterface::CheckRequest& request)
{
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
    // Straight in the window's layout, not in a layout of their own: a layout that holds a text
    // which wraps is never laid out lower than it likes, and the list could give up no room.
    form->addWidget(InfoLbl);
    form->addWidget(FilesLst);
    if (CheckDialogHasDefault(Kind))
        form->addLayout(buildDefaultRow(request.defaultAction));
}

QLayout* TCheckDlg::buildDefaultRow(int defaultAction)
{
    DefaultLbl = named(new QLabel(QStringLiteral("Default action:"), this), "DefaultLbl");
    DefaultCbo = named(new QComboBox(this), "DefaultCbo");
    DefaultCbo->addItems(CheckDefaultActions());
    DefaultCbo->setCurrentIndex(qBound(0, defaultAction, CheckDefaultNone));
    SetLabelFor(DefaultLbl, DefaultCbo);
    auto* row = new QHBoxLayout;
    row->addWidget(DefaultLbl);
    row->addWidget(DefaultCbo);
    row->addStretch(1);
    return row;
}

QBoxLayout* TCheckDlg::buildPreviewRow()
{
    if (Kind == UserInterface::CheckKind::PathTooLong)
        PreviewLbl = wrapped(
            named(new QLabel(this), "PreviewLbl"),
            paragraphs("In the preview you can view these paths via the right mouse button menu.",
                       "The files will be skipped, because Windows cannot handle such paths correctly. You should "
                       "rename the files to shorter names; you can do that in the preview, too."));
    else
        PreviewLbl = wrapped(
            named(new QLabel(this), "PreviewLbl"),
            paragraphs("In the preview you can open and compare these files via the right mouse button menu.",
                       "Then decide for each file which action to take: copy forward, skip, or copy backward."));
    PreviewChk = named(new QCheckBox(QStringLiteral("Show preview"), this), "PreviewChk");
    QFont bold = PreviewChk->font();
    bold.setBold(true);
    PreviewChk->setFont(bold);
    connect(PreviewChk, &QCheckBox::clicked, this, &TCheckDlg::PreviewChkClick);
    if (Parameters.Programm.pTooltips)
        PreviewChk->setToolTip(QStringLiteral("Show the preview before anything is copied"));
    const QString name = QStringLiteral("The preview with every file");
    PreviewEImg = pictureLabel(this, "PreviewEImg", false, true, name);
    PreviewDImg = pictureLabel(this, "PreviewDImg", false, false, name);
    return besidePicture(PreviewLbl, PreviewChk, PreviewEImg, PreviewDImg);
}

QBoxLayout* TCheckDlg::buildFilterRow()
{
    FilterLbl = wrapped(
        named(new QLabel(this), "FilterLbl"),
        paragraphs("With a filter you can limit the preview to the affected files in order to find them faster.",
                   "In the preview you can switch this filter off and on any time."));
    FilterChk = named(new QCheckBox(QStringLiteral("Set filter"), this), "FilterChk");
    QFont bold = FilterChk->font();
    bold.setBold(true);
    FilterChk->setFont(bold);
    if (Parameters.Programm.pTooltips)
        FilterChk->setToolTip(QStringLiteral("Let the preview start with only these files"));
    const QString name = QStringLiteral("The preview with these files only");
    FilterEImg = pictureLabel(this, "FilterEImg", true, true, name);
    FilterDImg = pictureLabel(this, "FilterDImg", true, false, name);
    return besidePicture(FilterLbl, FilterChk, FilterEImg, FilterDImg);
}

QLayout* TCheckDlg::buildButtonRow()
{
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
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    // The closing line says what the buttons do, and stays with them.
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(BottomLbl);
    rows->addLayout(buttons);
    return rows;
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
