/*
 * Builds the scheduler's fill dialog: a time range, an interval counted in minutes or hours, and a
 * set of weekdays, from which Series computes the schedule entries to add. The interval edit, its
 * up and down buttons and the unit box keep each other consistent. The unit sets the upper bound
 * EveryMax, the buttons step within EveryMin and EveryMax, and the unit texts follow the singular
 * or plural of the count. fOld records which wording is shown, so the texts are rewritten only
 * when the wording must change.
 */
#include "mainwindow/windows/FillDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/TypingLimit.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/ScheduleEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Object names of the seven day boxes, Monday first, matching DayChks[0] to DayChks[6].
const char* const DayNames[] = {"MondayChk", "TuesdayChk",  "WednesdayChk", "ThursdayChk",
                                "FridayChk", "SaturdayChk", "SundayChk"};

} // namespace

TFillDlg::TFillDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FillDlg"));
    MyHelpContext = QStringLiteral("Scheduler");
    setWindowTitle(QStringLiteral("Fill") + QStringLiteral(" - ") + ApplicationTitle());
    // A title bar without close, minimise or maximise buttons, so the dialog ends only through its
    // own buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    InfoLbl = new QLabel(QStringLiteral("Add the following entries to the scheduler:"), this);
    FromLbl = new QLabel(QStringLiteral("from"), this);
    ToLbl = new QLabel(QStringLiteral("until"), this);
    EveryLbl = new QLabel(QStringLiteral("every"), this);
    OnLbl = new QLabel(QStringLiteral("on"), this);
    FromDtp = new QTimeEdit(QTime(0, 0), this);
    ToDtp = new QTimeEdit(QTime(23, 59), this);
    for (QTimeEdit* t : {FromDtp, ToDtp})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    EveryEdt = new QLineEdit(QStringLiteral("1"), this);
    // Four characters are enough for the largest bound, 1439.
    SetTypingLimit(EveryEdt, 4);
    EveryEdt->setFixedWidth(56);
    EveryUpBtn = new QToolButton(this);
    EveryUpBtn->setArrowType(Qt::UpArrow);
    EveryDownBtn = new QToolButton(this);
    EveryDownBtn->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {EveryUpBtn, EveryDownBtn})
        b->setFixedSize(18, 13);
    EveryCbo = new QComboBox(this);
    EveryCbo->addItems({QStringLiteral("minute"), QStringLiteral("hour")});
    EveryCbo->setCurrentIndex(0);
    // Matches the initial singular texts for the count 1, so EveryEdtChange rewrites them only
    // once the count is no longer one.
    fOld = true;
    for (int d = 0; d < 7; ++d) {
        // QLocale::dayName counts from 1 for Monday to 7 for Sunday, so d + 1 pairs each box with
        // DayNames[d]; the captions follow the current locale.
        DayChks[d] = new QCheckBox(QLocale().dayName(d + 1, QLocale::LongFormat), this);
        DayChks[d]->setObjectName(QString::fromLatin1(DayNames[d]));
    }
    auto makeButton = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Not auto-default, so Enter triggers OK, the only default button, rather than whichever
        // button last had focus.
        b->setAutoDefault(false);
        return b;
    };
    EveryBtn = makeButton("EveryBtn", QStringLiteral("Every day"));
    OKBtn = makeButton("OKBtn", QStringLiteral("OK"));
    CancelBtn = makeButton("CancelBtn", QStringLiteral("Cancel"));
    HelpBtn = makeButton("HelpBtn", QStringLiteral("Help"));
    OKBtn->setDefault(true);
    const std::pair<QWidget*, const char*> names[] = {{InfoLbl, "InfoLbl"},
                                                      {FromLbl, "FromLbl"},
                                                      {ToLbl, "ToLbl"},
                                                      {EveryLbl, "EveryLbl"},
                                                      {OnLbl, "OnLbl"},
                                                      {FromDtp, "FromDtp"},
                                                      {ToDtp, "ToDtp"},
                                                      {EveryEdt, "EveryEdt"},
                                                      {EveryCbo, "EveryCbo"},
                                                      {EveryUpBtn, "EveryUpBtn"},
                                                      {EveryDownBtn, "EveryDownBtn"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));
    if (Parameters.Programm.pTooltips)
        EveryEdt->setToolTip(QStringLiteral("Interval"));
    SetLabelFor(FromLbl, FromDtp);
    SetLabelFor(ToLbl, ToDtp);
    SetLabelFor(EveryLbl, EveryEdt);
    EveryCbo->setAccessibleName(QStringLiteral("Interval unit"));
    EveryUpBtn->setAccessibleName(QStringLiteral("Up"));
    EveryDownBtn->setAccessibleName(QStringLiteral("Down"));

    connect(EveryEdt, &QLineEdit::textChanged, this, &TFillDlg::EveryEdtChange);
    connect(EveryCbo, &QComboBox::currentIndexChanged, this, &TFillDlg::EveryCboChange);
    connect(EveryUpBtn, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(EveryDownBtn, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(EveryBtn, &QPushButton::clicked, this, &TFillDlg::EveryBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });

    auto* grid = new QGridLayout;
    grid->addWidget(FromLbl, 0, 0);
    grid->addWidget(FromDtp, 0, 1);
    grid->addWidget(ToLbl, 1, 0);
    grid->addWidget(ToDtp, 1, 1);
    grid->addWidget(EveryLbl, 2, 0);
    auto* every = new QHBoxLayout;
    every->addWidget(EveryEdt);
    auto* updown = new QVBoxLayout;
    updown->setSpacing(0);
    updown->addWidget(EveryUpBtn);
    updown->addWidget(EveryDownBtn);
    every->addLayout(updown);
    every->addWidget(EveryCbo);
    every->addStretch();
    grid->addLayout(every, 2, 1);
    grid->addWidget(OnLbl, 3, 0, Qt::AlignTop);
    auto* days = new QGridLayout;
    // The days fill a grid column by column: Monday to Thursday in column 0, rows 0 to 3, and
    // Friday to Sunday in column 1, rows 0 to 2. This leaves row 3 of column 1 for the Every day
    // button.
    for (int d = 0; d < 7; ++d)
        days->addWidget(DayChks[d], d % 4, d / 4);
    days->addWidget(EveryBtn, 3, 1);
    grid->addLayout(days, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    auto* top = new QVBoxLayout(this);
    top->addWidget(InfoLbl);
    top->addLayout(grid);
    top->addLayout(buttons);
    // The layout holds the dialog at its size hint, so it cannot be resized.
    top->setSizeConstraint(QLayout::SetFixedSize);
    FixWindowSize(this);
}

void TFillDlg::EveryEdtChange()
{
    // Example: typing 1 after 5 switches the unit texts back to minute and hour; typing 12 after 5
    // changes nothing, since fOld is already false.
    const bool one = ScheduleEntry::countOf(EveryEdt->text()) == 1;
    if (one == fOld)
        return;
    const int selected = EveryCbo->currentIndex();
    // Blocks currentIndexChanged during the rewrite, so a change of wording does not run
    // EveryCboChange and clamp the count.
    const QSignalBlocker block(EveryCbo);
    EveryCbo->setItemText(0, one ? QStringLiteral("minute") : QStringLiteral("minutes"));
    EveryCbo->setItemText(1, one ? QStringLiteral("hour") : QStringLiteral("hours"));
    EveryCbo->setCurrentIndex(selected);
    fOld = one;
}

void TFillDlg::EveryCboChange()
{
    // Example: switching to hour with 90 in the edit sets EveryMax to 23 and rewrites the edit to
    // 23. Switching back to minute raises the bound to 1439 but keeps the count.
    EveryMax = EveryCbo->currentIndex() == 1 ? 23 : 1439;
    if (ScheduleEntry::countOf(EveryEdt->text()) > EveryMax)
        EveryEdt->setText(QString::number(EveryMax));
}

void TFillDlg::Step(int delta)
{
    // Example: at 23 hours, delta +1 gives 24, which is clamped to EveryMax, 23; a count below
    // EveryMin is raised to EveryMin.
    const int n = std::clamp(ScheduleEntry::countOf(EveryEdt->text()) + delta, EveryMin, EveryMax);
    EveryEdt->setText(QString::number(n));
}

void TFillDlg::EveryBtnClick()
{
    for (QCheckBox* c : DayChks)
        c->setChecked(true);
}

QList<qint32> TFillDlg::Series() const
{
    int step = ScheduleEntry::countOf(EveryEdt->text());
    // A count below 1 gives an empty list rather than a zero step.
    if (step < 1)
        return {};
    if (EveryCbo->currentIndex() == 1)
        step *= 60;
    quint32 days = 0;
    for (int d = 0; d < 7; ++d) {
        if (DayChks[d]->isChecked())
            days |= ScheduleEntry::dayBit(d);
    }
    // Both ends are passed as minutes of the day, and the weekdays as a bit set built with dayBit.
    return ScheduleEntry::fillSeries(ScheduleEntry::minuteOfTime(FromDtp->time()),
                                     ScheduleEntry::minuteOfTime(ToDtp->time()), step, days);
}

void TFillDlg::keyPressEvent(QKeyEvent* event)
{
    // Plain F1 shows the help; every other key goes to QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
