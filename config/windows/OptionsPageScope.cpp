// The tabs Scope, Directories, "Age, Size", Orphans and Sorting of the options dialog.
#include "config/OptionsValues.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/OptionsWidgets.h"
#include "foundation/DestinationVariation.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace OptionsWidgets;

namespace {

// The orphan modes of the five combos, by item index.
const QList<cOrphanMode> D1Modes = {omForward, omSkip, omOnly};
// Builds the Scope, Directories, "Age, Size", Orphans and Sorting tabs and moves their values
// between cParameters and the controls. setupScope and setdownScope cover the first two tabs;
// setupAgeSize and setdownAgeSize cover the other three. The orphan combos map item index to
// cOrphanMode through fixed lists, and the age radios and the invert box share the bits of
// AgeMode. The touch radios stand for the flag pair TouchSrc and TouchDest. Signal handlers keep
// dependent controls in step: EnableOrphans follows the touch radios, while AgeRdoClick,
// InvertAgeChkClick and RelativeEdtChange keep the age wording and the invert box right.
const QList<cOrphanMode> D2Modes = {omSkip, omDelete};
// Item i of BCbo stands for BModes[i]; for example, "Look up in snapshot", item 3, is omLookup.
// Each list must keep the item order of its combo in buildOrphansTab.
const QList<cOrphanMode> BModes = {omForwardBackward, omSkip, omDelete, omLookup, omOnly};
const QList<cOrphanMode> S1Modes = {omBackward, omSkip, omOnly};
const QList<cOrphanMode> S2Modes = {omSkip, omDelete};

// The combo index is the stored unit: setupAgeSize shows Size1Unit as that index, and index 2 is
// MB.
const QStringList Units = {QStringLiteral("B"), QStringLiteral("kB"), QStringLiteral("MB"), QStringLiteral("GB"),
                           QStringLiteral("TB")};

// Day numbers count from 30 December 1899.
const QDate DayZero(1899, 12, 30);

// Leaves the combo as it was when mode is not in the list, for example omDelete with D1Modes.
void showOrphanMode(QComboBox* combo, const QList<cOrphanMode>& modes, cOrphanMode mode)
{
    const qsizetype i = modes.indexOf(mode);
    if (i >= 0)
        combo->setCurrentIndex(static_cast<int>(i));
}

// Leaves mode as it was when nothing is selected (index -1) or the index runs past the list.
void storeOrphanMode(const QComboBox* combo, const QList<cOrphanMode>& modes, cOrphanMode& mode)
{
    if (combo->currentIndex() >= 0 && combo->currentIndex() < modes.size())
        mode = modes[combo->currentIndex()];
}

} // namespace

void TOptionsDlg::buildScopeTab()
{
    QWidget* sheet = addTab(QStringLiteral("Scope"));
    auto* layout = new QVBoxLayout(sheet);
    QGroupBox* touch = group(sheet, "TouchGrp", QStringLiteral(" Touch "));
    auto* touchLayout = new QVBoxLayout(touch);
    DestOnlyRdo = radio(touch, "DestOnlyRdo", QStringLiteral("Destination only\n(forward)"));
    BothAndRdo = radio(touch, "BothAndRdo", QStringLiteral("Destination and source\n(in both directions)"));
    SrcOnlyRdo = radio(touch, "SrcOnlyRdo", QStringLiteral("Source only\n(backward)"));
    for (QRadioButton* r : {DestOnlyRdo, BothAndRdo, SrcOnlyRdo}) {
        touchLayout->addWidget(r);
        // Each touch radio's toggled signal runs EnableOrphans, so the Orphans tab follows the
        // choice made here.
        connect(r, &QRadioButton::toggled, this, [this] { EnableOrphans(); });
    }
    // setupScope and setdownScope treat positions 0, 1 and 2 of this list as destination only,
    // both, and source only.
    TouchGrp = radioGroup(this, {DestOnlyRdo, BothAndRdo, SrcOnlyRdo});
    layout->addWidget(touch);

    QGroupBox* attributes = group(sheet, "AttributesGrp", QStringLiteral(" Attributes "));
    auto* attributesLayout = new QVBoxLayout(attributes);
    // In this order the three boxes stand for bits 1, 2 and 4 of Attributes in setupScope and
    // setdownScope.
    ReadOnlyChk = check(attributes, "ReadOnlyChk", QStringLiteral("Overwrite/delete read-only files"));
    HiddenChk = check(attributes, "HiddenChk", QStringLiteral("Find/overwrite hidden files"));
    SystemChk = check(attributes, "SystemChk", QStringLiteral("Find/overwrite system files"));
    for (QCheckBox* c : {ReadOnlyChk, HiddenChk, SystemChk})
        attributesLayout->addWidget(c);
    layout->addWidget(attributes);
    layout->addStretch();
}

void TOptionsDlg::buildDirectoriesTab()
{
    QWidget* sheet = addTab(QStringLiteral("Directories"));
    auto* layout = new QVBoxLayout(sheet);
    auto* grid = new ReflowGrid;
    layout->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Shorten paths:"), sheet), 0, 0);
    ShortenPaths1Rdo = radio(sheet, "ShortenPaths1Rdo", QStringLiteral("No"));
    ShortenPaths2Rdo = radio(sheet, "ShortenPaths2Rdo", QStringLiteral("Automatically"));
    ShortenPaths3Rdo = radio(sheet, "ShortenPaths3Rdo", QStringLiteral("By this part:"));
    ShortenPathsGrp = radioGroup(this, {ShortenPaths1Rdo, ShortenPaths2Rdo, ShortenPaths3Rdo});
    ShortenPathsEdt = edit(sheet, "ShortenPathsEdt");
    nameControl(ShortenPathsEdt, QStringLiteral("Shorten paths by this part"));
    ShortenPathsBtn = button(sheet, "ShortenPathsBtn", QStringLiteral("Determine"));
    grid->addWidget(ShortenPaths1Rdo, 0, 1);
    grid->addWidget(ShortenPaths2Rdo, 1, 1);
    grid->addWidget(ShortenPaths3Rdo, 2, 1);
    grid->addWidget(ShortenPathsEdt, 2, 2);
    grid->addWidget(ShortenPathsBtn, 2, 3);
    // The edit and Determine are usable only with "By this part:". The lambda is run once below so
    // their state matches the radios before any signal arrives.
    const auto shortenChanged = [this] {
        const bool byPart = ShortenPaths3Rdo->isChecked();
        ShortenPathsEdt->setEnabled(byPart);
        ShortenPathsBtn->setEnabled(byPart);
    };
    for (QRadioButton* r : {ShortenPaths1Rdo, ShortenPaths2Rdo, ShortenPaths3Rdo})
        connect(r, &QRadioButton::toggled, this, shortenChanged);
    shortenChanged();
    connect(ShortenPathsBtn, &QPushButton::clicked, this, [this] { ShortenPathsBtnClick(); });

    // Each entry holds a caption and, for each side, the address of the member to fill and its
    // object name; the loop creates both boxes through those addresses.
    const std::tuple<QString, QCheckBox**, const char*, QCheckBox**, const char*> pairs[] = {
        {QStringLiteral("Create directories as needed:"), &CreateSrcDirsChk, "CreateSrcDirsChk", &CreateDestDirsChk,
         "CreateDestDirsChk"},
        {QStringLiteral("Delete empty directories:"), &DeleteEmptySrcDirsChk, "DeleteEmptySrcDirsChk",
         &DeleteEmptyDestDirsChk, "DeleteEmptyDestDirsChk"},
        {QStringLiteral("Create all directories:"), &CreateAllSrcDirsChk, "CreateAllSrcDirsChk", &CreateAllDestDirsChk,
         "CreateAllDestDirsChk"},
    };
    // Rows 0 to 2 hold the shorten-path radios, so the pairs take rows 3, 4 and 5, and the
    // properties box takes row 6.
    int row = 3;
    for (const auto& [caption, src, srcName, dest, destName] : pairs) {
        grid->addWidget(new QLabel(caption, sheet), row, 0);
        *src = check(sheet, srcName, QStringLiteral("In the source"));
        *dest = check(sheet, destName, QStringLiteral("In the destination"));
        grid->addWidget(*src, row, 1);
        grid->addWidget(*dest, row, 2);
        ++row;
    }
    TransferDirPropertiesChk =
        check(sheet, "TransferDirPropertiesChk", QStringLiteral("Transfer directory properties"));
    grid->addWidget(TransferDirPropertiesChk, row, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    layout->addStretch();
}

void TOptionsDlg::buildAgeSizeTab()
{
    QWidget* sheet = addTab(QStringLiteral("Age, Size"));
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(wrapped(sheet, QStringLiteral("Only process files that meet the following conditions:")));
    QGroupBox* age = group(sheet, "AgeGrp", QStringLiteral(" Age "));
    auto* grid = new ReflowGrid(age);
    NoLimitRdo = radio(age, "NoLimitRdo", QStringLiteral("No limit"));
    RelativeRdo = radio(age, "RelativeRdo", QStringLiteral("Not more than"));
    AbsoluteRdo = radio(age, "AbsoluteRdo", QStringLiteral("Since"));
    LastRunRdo = radio(age, "LastRunRdo", QStringLiteral("Since the last successful run"));
    AgeGrp = radioGroup(this, {NoLimitRdo, RelativeRdo, AbsoluteRdo, LastRunRdo});
    RelativeEdt = spin(age, "RelativeEdt", 0, 999, 3);
    nameControl(RelativeEdt, QStringLiteral("Not more than days old"));
    RelativeLbl = label(age, "RelativeLbl", QStringLiteral("days old"));
    Relative2Lbl = label(age, "Relative2Lbl", QString());
    AbsoluteDtp = named(new QDateEdit(age), "AbsoluteDtp");
    AbsoluteDtp->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    AbsoluteDtp->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    AbsoluteDtp->setCalendarPopup(true);
    nameControl(AbsoluteDtp, QStringLiteral("Since"));
    // Wide enough for the longest date of the long format (the widest weekday and month name,
    // a day of two digits, a year of four): the edit's own size follows only the date shown.
    {
        const QFontMetrics metrics(AbsoluteDtp->font());
        const QLocale locale;
        int widest = 0;
        // Days 22 to 28 are seven days in a row, so each weekday name is measured with each month
        // name, always with a two-digit day and a four-digit year.
        for (int month = 1; month <= 12; ++month)
            for (int day = 22; day <= 28; ++day)
                widest = qMax(widest, metrics.horizontalAdvance(
                                          locale.toString(QDate(2000, month, day), AbsoluteDtp->displayFormat())));
        QStyleOptionSpinBox option;
        option.initFrom(AbsoluteDtp);
        option.frame = true;
        // One average character is added as margin; sizeFromContents then adds the spin box's
        // frame and buttons, since option.frame is set.
        const QSize contents(widest + metrics.averageCharWidth(), metrics.height());
        AbsoluteDtp->setMinimumWidth(
            AbsoluteDtp->style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, AbsoluteDtp).width());
    }
    LastRunLbl = label(age, "LastRunLbl", QString());
    InvertAgeChk = check(age, "InvertAgeChk", QStringLiteral("Invert age"));
    grid->addWidget(NoLimitRdo, 0, 0);
    grid->addWidget(RelativeRdo, 1, 0);
    // The date the age reaches back to goes below the number of days where the group is narrow.
    auto* days = new QHBoxLayout;
    days->addWidget(RelativeEdt);
    days->addWidget(RelativeLbl);
    auto* relative = new ReflowGrid;
    relative->setIndent(0);
    relative->addLayout(days, 0, 0);
    relative->addWidget(Relative2Lbl, 0, 1);
    grid->addLayout(relative, 1, 1);
    grid->addWidget(AbsoluteRdo, 2, 0);
    grid->addWidget(AbsoluteDtp, 2, 1, Qt::AlignLeft);
    grid->addWidget(LastRunRdo, 3, 0);
    grid->addWidget(LastRunLbl, 3, 1);
    grid->addWidget(InvertAgeChk, 4, 0);
    grid->setColumnStretch(1, 1);
    layout->addWidget(age);
    for (QRadioButton* r : {NoLimitRdo, RelativeRdo, AbsoluteRdo, LastRunRdo})
        connect(r, &QRadioButton::toggled, this, [this] { AgeRdoClick(); });
    connect(InvertAgeChk, &QCheckBox::toggled, this, [this] { InvertAgeChkClick(); });
    connect(RelativeEdt, &TSpinEdit::textChanged, this, [this] { RelativeEdtChange(); });

    QGroupBox* size = group(sheet, "SizeGrp", QStringLiteral(" Size "));
    auto* sizeRow = new QVBoxLayout(size);
    SizeChk = check(size, "SizeChk", QStringLiteral("From"));
    Size1Edt = spin(size, "Size1Edt", 0, 999, 3);
    Size1Cbo = combo(size, "Size1Cbo", Units);
    Size2Edt = spin(size, "Size2Edt", 0, 999, 3);
    Size2Cbo = combo(size, "Size2Cbo", Units);
    nameControl(Size1Edt, QStringLiteral("Size from"));
    nameControl(Size1Cbo, QStringLiteral("Size from unit"));
    nameControl(Size2Edt, QStringLiteral("Size to"));
    nameControl(Size2Cbo, QStringLiteral("Size to unit"));
    // "From ... to ...": the bound "to" goes below where the page is narrow.
    auto* from = new QHBoxLayout;
    from->addWidget(SizeChk);
    from->addWidget(Size1Edt);
    from->addWidget(Size1Cbo);
    auto* to = new QHBoxLayout;
    to->addWidget(new QLabel(QStringLiteral("to"), size));
    to->addWidget(Size2Edt);
    to->addWidget(Size2Cbo);
    auto* bounds = new ReflowGrid;
    bounds->addLayout(from, 0, 0);
    bounds->addLayout(to, 0, 1);
    sizeRow->addLayout(bounds);
    layout->addWidget(size);
    layout->addStretch();
    // All four bound controls follow SizeChk; the lambda is called once below so they match its
    // initial state.
    const auto sizeChanged = [this] {
        for (QWidget* w : std::initializer_list<QWidget*>{Size1Edt, Size1Cbo, Size2Edt, Size2Cbo})
            w->setEnabled(SizeChk->isChecked());
    };
    connect(SizeChk, &QCheckBox::toggled, this, sizeChanged);
    sizeChanged();
    // Run once so the invert box and the day wording and date start out consistent before
    // setupAgeSize loads values.
    AgeRdoClick();
    RelativeEdtChange();
}

void TOptionsDlg::buildOrphansTab()
{
    QWidget* sheet = addTab(QStringLiteral("Orphans"));
    auto* grid = new QGridLayout(sheet);
    DLbl = label(sheet, "DLbl", QStringLiteral("Touch destination only"));
    D1Lbl = label(sheet, "D1Lbl", QStringLiteral("Source"));
    // The item order of each combo must match D1Modes, D2Modes, BModes, S1Modes and S2Modes, which
    // turn an index into a cOrphanMode.
    D1Cbo = combo(sheet, "D1Cbo", {QStringLiteral("Forward"), QStringLiteral("Skip"), QStringLiteral("Orphans only")});
    D2Lbl = label(sheet, "D2Lbl", QStringLiteral("Destination"));
    D2Cbo = combo(sheet, "D2Cbo", {QStringLiteral("Skip"), QStringLiteral("Delete")});
    BLbl = label(sheet, "BLbl", QStringLiteral("Touch destination and source"));
    BCbo = combo(sheet, "BCbo",
                 {QStringLiteral("Forward/backward"), QStringLiteral("Skip"), QStringLiteral("Delete"),
                  QStringLiteral("Look up in snapshot"), QStringLiteral("Orphans only")});
    SLbl = label(sheet, "SLbl", QStringLiteral("Touch source only"));
    S1Lbl = label(sheet, "S1Lbl", QStringLiteral("Destination"));
    S1Cbo = combo(sheet, "S1Cbo", {QStringLiteral("Backward"), QStringLiteral("Skip"), QStringLiteral("Orphans only")});
    S2Lbl = label(sheet, "S2Lbl", QStringLiteral("Source"));
    S2Cbo = combo(sheet, "S2Cbo", {QStringLiteral("Skip"), QStringLiteral("Delete")});
    // Each box is named after both its heading and the label beside it.
    nameControl(D1Cbo, QStringLiteral("Source orphans when touching destination only"));
    nameControl(D2Cbo, QStringLiteral("Destination orphans when touching destination only"));
    nameControl(BCbo, QStringLiteral("Orphans when touching destination and source"));
    nameControl(S1Cbo, QStringLiteral("Destination orphans when touching source only"));
    nameControl(S2Cbo, QStringLiteral("Source orphans when touching source only"));
    QFont bold = DLbl->font();
    bold.setBold(true);
    for (QLabel* l : {DLbl, BLbl, SLbl})
        l->setFont(bold);
    grid->addWidget(DLbl, 0, 0, 1, 2);
    grid->addWidget(D1Lbl, 1, 0);
    grid->addWidget(D1Cbo, 1, 1);
    grid->addWidget(D2Lbl, 2, 0);
    grid->addWidget(D2Cbo, 2, 1);
    grid->addWidget(BLbl, 3, 0, 1, 2);
    // BCbo has no label in column 0; the bold heading in row 3 stands for it.
    grid->addWidget(BCbo, 4, 1);
    grid->addWidget(SLbl, 5, 0, 1, 2);
    grid->addWidget(S1Lbl, 6, 0);
    grid->addWidget(S1Cbo, 6, 1);
    grid->addWidget(S2Lbl, 7, 0);
    grid->addWidget(S2Cbo, 7, 1);
    ListSkipChk = check(sheet, "ListSkipChk", QStringLiteral("List files to be skipped"));
    EnforceBackwardChk = check(sheet, "EnforceBackwardChk", QStringLiteral("Delete when enforcing"));
    grid->addWidget(ListSkipChk, 8, 0, 1, 2);
    grid->addWidget(EnforceBackwardChk, 9, 0, 1, 2);
    // Column 2 and row 10 are empty and take the extra space, so the labels and combos keep their
    // size at the top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(10, 1);
}

void TOptionsDlg::buildSortingTab()
{
    QWidget* sheet = addTab(QStringLiteral("Sorting"));
    auto* layout = new QVBoxLayout(sheet);
    PathRdo = radio(sheet, "PathRdo", QStringLiteral("By path"));
    NameRdo = radio(sheet, "NameRdo", QStringLiteral("By name"));
    TypeRdo = radio(sheet, "TypeRdo", QStringLiteral("By type"));
    SizeRdo = radio(sheet, "SizeRdo", QStringLiteral("By size"));
    StampRdo = radio(sheet, "StampRdo", QStringLiteral("By date/time"));
    CategoryRdo = radio(sheet, "CategoryRdo", QStringLiteral("By category"));
    SortGrp = radioGroup(this, {PathRdo, NameRdo, TypeRdo, SizeRdo, StampRdo, CategoryRdo});
    for (QAbstractButton* b : SortGrp->buttons())
        layout->addWidget(b);
    ReverseOrderChk = check(sheet, "ReverseOrderChk", QStringLiteral("Reverse order"));
    layout->addSpacing(12);
    layout->addWidget(ReverseOrderChk);
    layout->addStretch();
}

// Enables only the orphan controls of the checked touch mode. With no touch radio checked, as
// setupScope leaves it when both flags are false, all three groups are disabled.
void TOptionsDlg::EnableOrphans()
{
    const bool dest = DestOnlyRdo->isChecked();
    const bool both = BothAndRdo->isChecked();
    const bool src = SrcOnlyRdo->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{DLbl, D1Lbl, D1Cbo, D2Lbl, D2Cbo})
        w->setEnabled(dest);
    for (QWidget* w : std::initializer_list<QWidget*>{BLbl, BCbo})
        w->setEnabled(both);
    for (QWidget* w : std::initializer_list<QWidget*>{SLbl, S1Lbl, S1Cbo, S2Lbl, S2Cbo})
        w->setEnabled(src);
}

void TOptionsDlg::ShortenPathsBtnClick()
{
    QString common;
    // Fills the edit with what FindCommonDirectory finds in the dialog's Parameters, replacing
    // whatever was typed.
    FindCommonDirectory(Parameters, common);
    ShortenPathsEdt->setText(common);
}

// Invert only means something with a limit, so "No limit" or no checked radio both disables and
// clears it. Clearing a checked box runs InvertAgeChkClick through toggled and brings back the
// plain wording.
void TOptionsDlg::AgeRdoClick()
{
    const bool limited = RelativeRdo->isChecked() || AbsoluteRdo->isChecked() || LastRunRdo->isChecked();
    InvertAgeChk->setEnabled(limited);
    if (!limited)
        InvertAgeChk->setChecked(false);
}

// Swaps the wording of the three limited radios, then refreshes the date beside the day count,
// whose prefix also depends on invert.
void TOptionsDlg::InvertAgeChkClick()
{
    const bool inverted = InvertAgeChk->isChecked();
    RelativeRdo->setText(inverted ? QStringLiteral("More than") : QStringLiteral("Not more than"));
    AbsoluteRdo->setText(inverted ? QStringLiteral("Before") : QStringLiteral("Since"));
    LastRunRdo->setText(inverted ? QStringLiteral("Before the last successful run")
                                 : QStringLiteral("Since the last successful run"));
    RelativeEdtChange();
}

// For example, n = 7 gives "days old" and "(Since " plus the long date seven days before today, or
// "(Before " when inverted, while n = 1 gives "day old". The date is counted from today on each
// call.
void TOptionsDlg::RelativeEdtChange()
{
    const int n = RelativeEdt->value();
    RelativeLbl->setText(n == 1 ? QStringLiteral("day old") : QStringLiteral("days old"));
    const QDate day = QDate::currentDate().addDays(-n);
    Relative2Lbl->setText((InvertAgeChk->isChecked() ? QStringLiteral("(Before ") : QStringLiteral("(Since ")) +
                          QLocale().toString(day, QLocale::LongFormat) + QLatin1Char(')'));
}

void TOptionsDlg::setupScope(const cParameters& p)
{
    // Both flags false is shown as no radio checked. Otherwise !TouchSrc means destination only
    // (0), both flags mean 1, and source only means 2; for example, TouchSrc true with TouchDest
    // false checks index 2.
    if (!p.TouchSrc && !p.TouchDest)
        checkNone(TouchGrp);
    else
        checkOnly(TouchGrp, !p.TouchSrc ? 0 : (p.TouchDest ? 1 : 2));
    ReadOnlyChk->setChecked(p.Attributes & 1);
    HiddenChk->setChecked(p.Attributes & 2);
    SystemChk->setChecked(p.Attributes & 4);
    checkOnly(ShortenPathsGrp, p.ShortenPaths);
    ShortenPathsEdt->setText(p.PathOffset);
    CreateSrcDirsChk->setChecked(p.CreateSrcDirs);
    CreateDestDirsChk->setChecked(p.CreateDestDirs);
    DeleteEmptySrcDirsChk->setChecked(p.DeleteEmptySrcDirs);
    DeleteEmptyDestDirsChk->setChecked(p.DeleteEmptyDestDirs);
    CreateAllSrcDirsChk->setChecked(p.CreateAllSrcDirs);
    CreateAllDestDirsChk->setChecked(p.CreateAllDestDirs);
    TransferDirPropertiesChk->setChecked(p.TransferDirProperties);
}

void TOptionsDlg::setdownScope(cParameters& p)
{
    // With no radio checked neither flag changes, so a loaded pair that is false on both sides
    // stays that way.
    switch (TouchGrp->checkedId()) {
    case 0:
        p.TouchSrc = false;
        p.TouchDest = true;
        break;
    case 1:
        p.TouchSrc = true;
        p.TouchDest = true;
        break;
    case 2:
        p.TouchSrc = true;
        p.TouchDest = false;
        break;
    default:
        break;
    }
    // For example, read-only and system checked give 1 | 4 = 5.
    p.Attributes =
        (ReadOnlyChk->isChecked() ? 1 : 0) | (HiddenChk->isChecked() ? 2 : 0) | (SystemChk->isChecked() ? 4 : 0);
    // ShortenPaths keeps its old value when no radio is checked.
    if (ShortenPathsGrp->checkedId() >= 0)
        p.ShortenPaths = ShortenPathsGrp->checkedId();
    p.PathOffset = StoredPathOffset(ShortenPathsEdt->text());
    p.CreateSrcDirs = CreateSrcDirsChk->isChecked();
    p.CreateDestDirs = CreateDestDirsChk->isChecked();
    p.DeleteEmptySrcDirs = DeleteEmptySrcDirsChk->isChecked();
    p.DeleteEmptyDestDirs = DeleteEmptyDestDirsChk->isChecked();
    p.CreateAllSrcDirs = CreateAllSrcDirsChk->isChecked();
    p.CreateAllDestDirs = CreateAllDestDirsChk->isChecked();
    p.TransferDirProperties = TransferDirPropertiesChk->isChecked();
}

void TOptionsDlg::setupAgeSize(const cParameters& p)
{
    // The low two bits pick the age radio and bit 4 sets the invert box: AgeMode 6 checks "Since"
    // (2) inverted, and AgeMode 1 checks "Not more than".
    checkOnly(AgeGrp, p.AgeMode & 3);
    // AgeRdoClick is called directly, so the invert box's enabled state doesn't rest on a toggled
    // signal; the stored invert bit is applied after it.
    AgeRdoClick();
    InvertAgeChk->setChecked(p.AgeMode & 4);
    RelativeEdt->setValue(p.RelativeAge);
    // AbsoluteAge counts days from DayZero: 0 is 30 December 1899 and 1 is the next day;
    // setdownAgeSize reverses this with daysTo.
    AbsoluteDtp->setDate(DayZero.addDays(p.AbsoluteAge));
    LastRunLbl->setText(PrintLastRun(p.LastRun, true));
    SizeChk->setChecked(p.SizeMode);
    Size1Edt->setValue(p.Size1Value);
    // MB (index 2) is selected before showIndex applies the stored unit.
    Size1Cbo->setCurrentIndex(2);
    showIndex(Size1Cbo, p.Size1Unit);
    Size2Edt->setValue(p.Size2Value);
    Size2Cbo->setCurrentIndex(2);
    showIndex(Size2Cbo, p.Size2Unit);
    // From here on, the method fills the Orphans and Sorting tabs as well.
    showOrphanMode(D1Cbo, D1Modes, p.OrphanModeD1);
    showOrphanMode(D2Cbo, D2Modes, p.OrphanModeD2);
    showOrphanMode(BCbo, BModes, p.OrphanModeB);
    showOrphanMode(S1Cbo, S1Modes, p.OrphanModeS1);
    showOrphanMode(S2Cbo, S2Modes, p.OrphanModeS2);
    ListSkipChk->setChecked(p.ListSkip);
    EnforceBackwardChk->setChecked(p.EnforceBackward);
    checkOnly(SortGrp, p.SortMode);
    ReverseOrderChk->setChecked(p.ReverseOrder);
}

void TOptionsDlg::setdownAgeSize(cParameters& p)
{
    // Stored back as the radio index plus 4 when inverted, so "Since" with invert gives 2 + 4 = 6.
    // AgeMode stays unchanged when no radio is checked.
    if (AgeGrp->checkedId() >= 0)
        p.AgeMode = AgeGrp->checkedId() + (InvertAgeChk->isChecked() ? 4 : 0);
    p.RelativeAge = RelativeEdt->value();
    p.AbsoluteAge = static_cast<qint32>(DayZero.daysTo(AbsoluteDtp->date()));
    p.SizeMode = SizeChk->isChecked();
    p.Size1Value = Size1Edt->value();
    p.Size1Unit = Size1Cbo->currentIndex();
    p.Size2Value = Size2Edt->value();
    p.Size2Unit = Size2Cbo->currentIndex();
    OrderSizes(p.Size1Value, p.Size1Unit, p.Size2Value, p.Size2Unit);
    storeOrphanMode(D1Cbo, D1Modes, p.OrphanModeD1);
    storeOrphanMode(D2Cbo, D2Modes, p.OrphanModeD2);
    storeOrphanMode(BCbo, BModes, p.OrphanModeB);
    storeOrphanMode(S1Cbo, S1Modes, p.OrphanModeS1);
    storeOrphanMode(S2Cbo, S2Modes, p.OrphanModeS2);
    p.ListSkip = ListSkipChk->isChecked();
    p.EnforceBackward = EnforceBackwardChk->isChecked();
    // The checked radio's id becomes the cSortMode, mirroring setupAgeSize, which shows SortMode
    // through checkOnly; with no radio checked, SortMode is kept.
    if (SortGrp->checkedId() >= 0)
        p.SortMode = static_cast<cSortMode>(SortGrp->checkedId());
    p.ReverseOrder = ReverseOrderChk->isChecked();
}
