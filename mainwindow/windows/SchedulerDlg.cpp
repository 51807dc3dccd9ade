/*
 * Edits a schedule of qint32 entries, each holding a minute of the day, an on/off tick and seven
 * day flags. The dialog works on its own copy, `m_entries`, kept sorted by minute, and `accept`
 * writes it back. Two views show that copy. The list has one row per entry, painted by
 * `RowDelegate` through `DrawListElements`. `TClockList` shows two clock faces, one for each half
 * of the day, whose markers can be dragged. Any change that can reorder entries removes the entry,
 * puts it back with `insertSorted`, calls `refillList` and `setItemIndex` (both with list signals
 * blocked), and then calls `ListBoxClick` to update the Minus button and the clocks.
 */
#include "mainwindow/windows/SchedulerDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/ScheduleEntry.h"
#include "mainwindow/windows/FillDlg.h"

#include <QAccessibleWidget>
#include <QBitmap>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTime>

#include <cmath>

namespace {

// Bit 0 is the tick, bits 1 to 7 are Monday to Sunday, and bit 8 is the time; `DrawListElements`
// fills the row background only when it is given all nine bits.
constexpr int AllColumns = 0x1FF;
constexpr int TimeColumn = 8;
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Olive(0x80, 0x80, 0x00);

// Paints every row of the entry list through the dialog.
class RowDelegate : public QStyledItemDelegate
{
public:
    // Every row has the same fixed height; the width hint does not matter, because the list lays
    // its rows out across its own width.
    RowDelegate(TSchedulerDlg* dlg, int rowHeight) : QStyledItemDelegate(dlg), m_dlg(dlg), m_rowHeight(rowHeight) {}

    // The item's own text is ignored: the row is drawn from `m_entries` by row number, so list
    // rows and entries must stay in the same order.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_dlg->DrawListElements(*painter, index.row(), option.rect, AllColumns,
                                (option.state & QStyle::State_Selected) != 0);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(1, m_rowHeight); }

private:
    TSchedulerDlg* m_dlg;
    int m_rowHeight;
};

// The tick image: a box with a tick on the left half, an empty box on the right half, olive
// where it is transparent.
QPixmap makeCheckImage()
{
    // Two 14-pixel halves: `DrawListElements` takes x 0 for an entry that is on and x 14 for one
    // that is off.
    QImage img(28, 14, QImage::Format_RGB32);
    img.fill(Olive);
    QPainter p(&img);
    for (int half = 0; half < 2; ++half) {
        const QRect box(half * 14 + 1, 1, 12, 12);
        p.fillRect(box, Qt::white);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    p.setPen(QPen(Qt::black, 2));
    p.drawPolyline(QPolygon({QPoint(3, 7), QPoint(6, 10), QPoint(11, 4)}));
    p.end();
    QPixmap pm = QPixmap::fromImage(img);
    // The olive fill becomes transparent, so only the two boxes and the tick are drawn.
    pm.setMask(pm.createMaskFromColor(Olive));
    return pm;
}

// The locale's short time without seconds, which some locales' short format carries.
QString shortTime(int minute)
{
    // The format is computed once, from the locale in effect at the first call. The pattern
    // removes a separator followed by the seconds, so "HH:mm:ss" becomes "HH:mm".
    static const QString format = [] {
        QString f = QLocale().timeFormat(QLocale::ShortFormat);
        f.remove(QRegularExpression(QStringLiteral("[:.,]?s+")));
        return f;
    }();
    // For example, minute 605 gives hour 10 and minute 5. The argument is expected to lie within
    // one day.
    return QLocale().toString(QTime(minute / 60, minute % 60), format);
}

// What assistive technology sees of the clock faces: a slider whose value is the selected entry's
// time, moved by the arrow and Page keys.
class ClockAccessible : public QAccessibleWidget
{
public:
    explicit ClockAccessible(TClockList* clock) : QAccessibleWidget(clock, QAccessible::Slider) {}

    // The value is empty while no entry is selected, so a screen reader reads a time only for the
    // entry being edited.
    QString text(QAccessible::Text t) const override
    {
        const TSchedulerDlg* dlg = static_cast<const TClockList*>(widget())->owner();
        if (t == QAccessible::Name)
            return QStringLiteral("Time of the selected entry");
        if (t == QAccessible::Value)
            return dlg->ItemIndex() < 0 ? QString() : shortTime(ScheduleEntry::minuteOf(dlg->entry(dlg->ItemIndex())));
        return QAccessibleWidget::text(t);
    }
};

// Returning nullptr for any other object leaves it to the other factories and to Qt's defaults.
QAccessibleInterface* clockFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TClockList") && object && object->isWidgetType())
        return new ClockAccessible(static_cast<TClockList*>(object));
    return nullptr;
}

} // namespace

// `xl` holds each column's left offset within a row and `xw` its width. Column 0 is the 14-pixel
// tick, 8 is the time, and 1 to 7 are the days after it. With a Gap of 4 at 100% scale: tick 0–18,
// time 18–102, Monday 102–138, and Sunday 318–354.
TSchedulerDlg::TSchedulerDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SchedulerDlg"));
    MyHelpContext = QStringLiteral("Scheduler");
    setWindowTitle(QStringLiteral("Scheduler") + QStringLiteral(" - ") + ApplicationTitle());
    Gap = scaled(4);
    Face.margin = scaled(16);
    Face.marker = scaled(15);
    xl[0] = 0;
    xw[0] = Gap + 14;
    xl[8] = Gap + 14;
    xw[8] = scaled(80) + Gap;
    for (int d = 0; d < 7; ++d) {
        xl[1 + d] = (Gap + 14) + (scaled(80) + Gap) + d * (scaled(32) + Gap);
        xw[1 + d] = scaled(32) + Gap;
    }
    CheckImg = makeCheckImage();
    // `FillBtnClick` runs the fill dialog through this function rather than calling exec itself,
    // so the call can be replaced.
    ExecFill = [](TFillDlg& dialog) { return dialog.exec(); };

    const QString lines[] = {QStringLiteral("Add an entry with the Plus button."),
                             QStringLiteral("Adjust the time on the clock faces."),
                             QStringLiteral("Select the days of the week directly in the list."),
                             QStringLiteral("Switch an entry on or off with the tick mark."),
                             QStringLiteral("Remove an entry with the Minus button.")};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(QStringLiteral("\u2022  ") + lines[i], this);
        l->setObjectName(QStringLiteral("Instruction%1Lbl").arg(i + 1));
        InstructionLbls[i] = l;
    }

    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    // The row height passed here is also the height that `DrawListElements` receives in its rect.
    ListBox->setItemDelegate(new RowDelegate(this, scaled(26)));
    ListBox->setUniformItemSizes(true);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    // The viewport is watched for clicks on cells, and the list itself for the keys Space and 1 to
    // 7; both go to `eventFilter`.
    ListBox->viewport()->installEventFilter(this);
    ListBox->installEventFilter(this);
    ListBox->setAccessibleName(QStringLiteral("Schedule entries"));
    // `refillList` and `setItemIndex` block this signal, so their callers call `ListBoxClick`
    // themselves.
    connect(ListBox, &QListWidget::currentRowChanged, this, [this] { ListBoxClick(); });

    ClockLst = new TClockList(this);
    ClockLst->setObjectName(QStringLiteral("ClockLst"));

    auto makeButton = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    PlusBtn = makeButton("PlusBtn", QStringLiteral("+"));
    MinusBtn = makeButton("MinusBtn", QStringLiteral("\u2212"));
    FillBtn = makeButton("FillBtn", QStringLiteral("Fill ..."));
    OKBtn = makeButton("OKBtn", QStringLiteral("OK"));
    CancelBtn = makeButton("CancelBtn", QStringLiteral("Cancel"));
    HelpBtn = makeButton("HelpBtn", QStringLiteral("Help"));
    OKBtn->setDefault(true);
    if (Parameters.Programm.pTooltips) {
        PlusBtn->setToolTip(QStringLiteral("Add an entry"));
        MinusBtn->setToolTip(QStringLiteral("Remove the selected entry"));
        FillBtn->setToolTip(QStringLiteral("Add a series of entries"));
    }
    connect(PlusBtn, &QPushButton::clicked, this, &TSchedulerDlg::PlusBtnClick);
    connect(MinusBtn, &QPushButton::clicked, this, &TSchedulerDlg::MinusBtnClick);
    connect(FillBtn, &QPushButton::clicked, this, &TSchedulerDlg::FillBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });

    // Only profiles and batches have a schedule to load here and to store in `accept`.
    if (Parameters.FileType == ftProfile)
        pScheduleds = &Parameters.Scheduleds;
    else if (Parameters.FileType == ftBatch)
        pScheduleds = &Parameters.Batch.bScheduleds;
    if (pScheduleds) {
        // Inserting one at a time sorts the copy whatever the stored order is; entries with the
        // same minute keep their stored order.
        for (qsizetype i = 0; i < pScheduleds->count(); ++i)
            insertSorted(pScheduleds->objects(i));
    }
    refillList();
    // The dialog opens with nothing selected and the Minus button disabled.
    ListBox->setCurrentRow(-1);
    OldItemIndex = -1;
    Pressed = false;
    MinusBtn->setEnabled(false);

    setMinimumSize(scaled(692), scaled(600));
    resize(minimumSize());
    // On a screen too small for that size (a large scale) the clock faces give up their room.
    KeepOnScreen(this);
}

int TSchedulerDlg::scaled(int pixels) const
{
    return DpiScaled(pixels, this);
}

// A linear scan places the value after every entry with the same or an earlier minute, and returns
// its index. For example, minutes [60, 120, 120, 300] plus 120 gives index 3.
int TSchedulerDlg::insertSorted(qint32 value)
{
    const int minute = ScheduleEntry::minuteOf(value);
    int i = 0;
    while (i < m_entries.size() && ScheduleEntry::minuteOf(m_entries[i]) <= minute)
        ++i;
    m_entries.insert(i, value);
    return i;
}

void TSchedulerDlg::refillList()
{
    // Clearing and refilling would otherwise fire `currentRowChanged` for each change. The
    // selection is lost here, and callers restore it.
    const QSignalBlocker block(ListBox);
    ListBox->clear();
    for (qint32 e : std::as_const(m_entries))
        ListBox->addItem(ScheduleEntry::text(e));
    // The accessible descriptions are set after all rows exist, because `RowDescription` reads
    // `m_entries` by row number.
    for (int i = 0; i < ListBox->count(); ++i)
        ListBox->item(i)->setData(Qt::AccessibleTextRole, RowDescription(i));
}

// Changes one row in place without reordering. It is used for toggled cells and for the minute
// during a drag, when the row can be out of order until the mouse button is released.
void TSchedulerDlg::updateRow(int index)
{
    if (QListWidgetItem* item = ListBox->item(index)) {
        item->setText(ScheduleEntry::text(m_entries[index]));
        item->setData(Qt::AccessibleTextRole, RowDescription(index));
        ListBox->viewport()->update(ListBox->visualItemRect(item));
    }
}

int TSchedulerDlg::ItemIndex() const
{
    return ListBox->currentRow();
}

// An index of -1 also clears the selection, so no row stays highlighted.
void TSchedulerDlg::setItemIndex(int index)
{
    const QSignalBlocker block(ListBox);
    ListBox->setCurrentRow(index);
    if (index < 0)
        ListBox->clearSelection();
}

// The layout is computed by hand: instruction lines at the top, the list below them on the left,
// the clocks on the right, and the buttons along the bottom.
void TSchedulerDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int left = scaled(8);
    const int top = scaled(8);
    // The instructions take the room their font needs (a larger font than the list's columns
    // were drawn for widens the list below them and narrows the clock faces).
    int lineHeight = scaled(18);
    int lineWidth = xl[7] + xw[7] + scaled(24);
    for (const QLabel* l : InstructionLbls) {
        lineHeight = std::max(lineHeight, l->sizeHint().height());
        lineWidth = std::max(lineWidth, l->sizeHint().width());
    }
    for (int i = 0; i < 5; ++i)
        InstructionLbls[i]->setGeometry(left, top + i * lineHeight, lineWidth, lineHeight);
    const int buttonsTop = h - scaled(40);
    const int buttonHeight = scaled(26);
    // The list is at least as wide as the day columns plus both frame edges and a margin, and
    // never narrower than the instruction lines.
    const int listWidth = std::max(xl[7] + xw[7] + 2 * ListBox->frameWidth() + scaled(18), lineWidth);
    const int clockLeft = left + listWidth + scaled(8);
    // The clocks take the rest of the width, and their height leaves room for the button row; the
    // list's bottom is lined up with the clocks' bottom.
    ClockLst->setGeometry(clockLeft, top, w - clockLeft - left, h - scaled(68));
    const int listTop = top + 5 * lineHeight + scaled(6);
    ListBox->setGeometry(left, listTop, listWidth, ClockLst->geometry().bottom() + 1 - listTop);
    const int small = scaled(36);
    PlusBtn->setGeometry(left, buttonsTop, small, buttonHeight);
    MinusBtn->setGeometry(left + small + scaled(6), buttonsTop, small, buttonHeight);
    FillBtn->setGeometry(left + 2 * (small + scaled(6)), buttonsTop, scaled(80), buttonHeight);
    const int wide = scaled(80);
    int x = w - left - wide;
    // Placed from the right edge leftwards, so OK, Cancel and Help end up in that order from left
    // to right.
    for (QPushButton* b : {HelpBtn, CancelBtn, OKBtn}) {
        b->setGeometry(x, buttonsTop, wide, buttonHeight);
        x -= wide + scaled(6);
    }
    // R := min(width - 2M, (height - 4M) div 2) div 2.
    const int cw = ClockLst->width();
    const int ch = ClockLst->height();
    // Two faces are stacked vertically. For example, with width 300, height 500 and M 16: min(268,
    // 436 / 2 = 218) / 2 = 109. The result is at least 1.
    Face.radius = std::max(1, std::min(cw - 2 * Face.margin, (ch - 4 * Face.margin) / 2) / 2);
    ClockLst->update();
}

void TSchedulerDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The list would make its first entry current when it took the focus: nothing is
    // selected until the user picks an entry.
    PlusBtn->setFocus();
}

void TSchedulerDlg::ListBoxClick()
{
    OldItemIndex = ItemIndex();
    // Minus is enabled only while an entry is selected; the clock repaint changes which marker is
    // highlighted.
    MinusBtn->setEnabled(ItemIndex() >= 0);
    ClockLst->update();
}

void TSchedulerDlg::PlusBtnClick()
{
    // The new entry goes to its sorted place, and the selection follows it.
    const int index = insertSorted(ScheduleEntry::NewEntry);
    refillList();
    setItemIndex(index);
    ListBoxClick();
}

void TSchedulerDlg::MinusBtnClick()
{
    const int index = ItemIndex();
    if (index < 0)
        return;
    m_entries.removeAt(index);
    refillList();
    // The row after the removed one takes its place. If the last row was removed, the new last row
    // is selected. For example, removing index 2 of 3 selects index 1. An empty list selects
    // nothing.
    setItemIndex(m_entries.isEmpty() ? -1 : std::min(index, int(m_entries.size()) - 1));
    OldItemIndex = -1;
    ListBoxClick();
    ClockLst->update();
    ListBox->setFocus();
}

void TSchedulerDlg::FillBtnClick()
{
    const int selected = ItemIndex();
    TFillDlg fill(this);
    if (ExecFill(fill) == QDialog::Accepted) {
        for (qint32 e : fill.Series())
            insertSorted(e);
        refillList();
    }
    // The selection is restored by row number, not by entry; -1 stays -1.
    setItemIndex(selected < int(m_entries.size()) ? selected : -1);
    ListBoxClick();
}

// `x` is relative to the row's left edge. Only columns 0 to 7 respond; a click on the time does
// nothing. With the example widths above, x = 110 toggles Monday.
void TSchedulerDlg::RowClick(int row, int x)
{
    if (row < 0 || row >= m_entries.size())
        return;
    for (int column = 0; column <= 7; ++column) {
        if (x >= xl[column] && x < xl[column] + xw[column]) {
            m_entries[row] = ScheduleEntry::toggled(m_entries[row], column);
            updateRow(row);
            break;
        }
    }
    ClockLst->update();
}

// The keyboard counterpart of `RowClick`, acting on the selected row; the column must be between 0
// and 7.
void TSchedulerDlg::ToggleCell(int column)
{
    const int row = ItemIndex();
    if (row < 0 || column < 0 || column > 7)
        return;
    m_entries[row] = ScheduleEntry::toggled(m_entries[row], column);
    updateRow(row);
    ClockLst->update();
}

void TSchedulerDlg::StepTime(int minutes)
{
    const int index = ItemIndex();
    if (index < 0)
        return;
    const int minute = ScheduleEntry::minuteOf(m_entries[index]);
    // The double modulo wraps in both directions. For example, 0 − 1 gives −1, plus 1440 gives
    // 1439, which is 23:59; 1430 + 60 gives 1490 % 1440 = 50.
    const int moved = ((minute + minutes) % ScheduleEntry::MinutesPerDay + ScheduleEntry::MinutesPerDay) %
                      ScheduleEntry::MinutesPerDay;
    // The entry is taken out and inserted again, so the list stays sorted and the selection
    // follows the moved entry.
    const qint32 edited = ScheduleEntry::withMinute(m_entries.takeAt(index), moved);
    const int at = insertSorted(edited);
    refillList();
    setItemIndex(at);
    ListBoxClick();
    // The new time is announced as the clock slider's value.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(ClockLst, shortTime(moved));
        QAccessible::updateAccessibility(&event);
    }
}

QString TSchedulerDlg::RowDescription(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return {};
    const qint32 e = m_entries[row];
    // The description reads as "time, on/off, day names", for example "07:30, on, Mon, Fri".
    // `dayName(1)` is Monday, matching bit 1.
    QStringList parts{shortTime(ScheduleEntry::minuteOf(e)),
                      ScheduleEntry::isOn(e) ? QStringLiteral("on") : QStringLiteral("off")};
    for (int d = 0; d < 7; ++d) {
        if (ScheduleEntry::hasDay(e, d))
            parts << QLocale().dayName(d + 1, QLocale::ShortFormat);
    }
    return parts.join(QStringLiteral(", "));
}

void TSchedulerDlg::ClockMouseDown(QPoint p)
{
    int hit = -1;
    // The first entry in list order whose marker contains the point wins. A press that misses
    // every marker does not start a drag.
    for (int i = 0; i < m_entries.size() && hit < 0; ++i) {
        if (Face.markerContains(ScheduleEntry::minuteOf(m_entries[i]), p))
            hit = i;
    }
    if (hit < 0)
        return;
    setItemIndex(hit);
    ListBoxClick();
    // `pt1` (the centre of the face under the pointer) and `pt2` are the ends of the dotted line
    // that `paintEvent` draws while `Pressed` is set.
    pt1 = Face.centreAt(p.y());
    pt2 = Face.MinToPos(ScheduleEntry::minuteOf(m_entries[hit]));
    Pressed = true;
    ClockLst->update();
}

void TSchedulerDlg::ClockMouseMove(QPoint p)
{
    // Moves outside the clock widget are ignored, so the entry keeps its last minute.
    if (!Pressed || !ClockLst->rect().contains(p))
        return;
    const int index = ItemIndex();
    if (index < 0)
        return;
    pt1 = Face.centreAt(p.y());
    pt2 = p;
    // Only the minute changes, and the row is updated in place; the entry is re-sorted on release.
    m_entries[index] = ScheduleEntry::withMinute(m_entries[index], Face.PosToMin(p.x(), p.y()));
    updateRow(index);
    ClockLst->update();
}

void TSchedulerDlg::ClockMouseUp()
{
    if (!Pressed)
        return;
    Pressed = false;
    const int index = ItemIndex();
    if (index >= 0) {
        // The edited entry goes to its sorted place, after the entries of the same minute.
        const qint32 edited = m_entries.takeAt(index);
        const int at = insertSorted(edited);
        refillList();
        setItemIndex(at);
        ListBoxClick();
    }
    ClockLst->update();
}

void TSchedulerDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Insert) {
            PlusBtnClick();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            // Delete does nothing without a selection, since Minus is then disabled.
            if (MinusBtn->isEnabled())
                MinusBtnClick();
            return;
        }
        if (event->key() == Qt::Key_F1) {
            ShowHelp(MyHelpContext);
            return;
        }
    }
    // Other keys, such as Esc and Enter, keep the dialog's default handling.
    QDialog::keyPressEvent(event);
}

bool TSchedulerDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The list's keys for the cells a click switches: Space the tick, 1 to 7 Monday to Sunday.
    if (watched == ListBox && event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        // The keypad modifier lets the number pad's digits work as well.
        if (ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::KeypadModifier) {
            if (ke->key() == Qt::Key_Space && ItemIndex() >= 0) {
                ToggleCell(0);
                return true;
            }
            if (ke->key() >= Qt::Key_1 && ke->key() <= Qt::Key_7 && ItemIndex() >= 0) {
                // `Key_1` to `Key_7` minus `Key_0` gives columns 1 to 7, Monday to Sunday.
                ToggleCell(ke->key() - Qt::Key_0);
                return true;
            }
        }
    }
    // The press is not consumed. The cell is toggled first, and the list then makes that row
    // current.
    if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            const QModelIndex index = ListBox->indexAt(me->position().toPoint());
            if (index.isValid()) {
                const QRect r = ListBox->visualRect(index);
                RowClick(index.row(), me->position().toPoint().x() - r.left());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSchedulerDlg::accept()
{
    // The stored list is replaced as a whole, in sorted order, each entry with an empty string.
    // The parameters are marked changed even if nothing was edited.
    if (pScheduleds) {
        pScheduleds->clear();
        for (qint32 e : std::as_const(m_entries))
            pScheduleds->add(QString(), e);
        Parameters.IsDirty = true;
    }
    QDialog::accept();
}

// `columns` is a bitmask over the column bits described above. Each day cell is inset by half a
// gap on both sides and shows the day name only when that day is set.
void TSchedulerDlg::DrawListElements(QPainter& painter, int index, const QRect& rect, int columns, bool selected)
{
    if (index < 0 || index >= m_entries.size())
        return;
    const qint32 e = m_entries[index];
    const QPalette& pal = palette();
    const QColor background = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    const QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    painter.save();
    if (columns == AllColumns)
        painter.fillRect(rect, background);
    const int s4 = scaled(4);
    for (int d = 0; d < 7; ++d) {
        if ((columns & (1 << (1 + d))) == 0)
            continue;
        const QRect cell(QPoint(rect.left() + xl[1 + d] + Gap / 2, rect.top() + s4),
                         QPoint(rect.left() + xl[1 + d] + xw[1 + d] - Gap / 2 - 1, rect.bottom() - s4));
        painter.setPen(Silver);
        painter.setBrush(background);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        if (ScheduleEntry::hasDay(e, d)) {
            painter.setPen(text);
            painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                             QLocale().dayName(d + 1, QLocale::ShortFormat));
        }
    }
    if (columns & 1) {
        // The 14-pixel image is centred vertically in the row.
        const int y = rect.top() + (rect.height() - 14) / 2;
        painter.drawPixmap(QPoint(rect.left() + Gap / 2, y), CheckImg,
                           QRect(ScheduleEntry::isOn(e) ? 0 : 14, 0, 14, 14));
    }
    if (columns & (1 << TimeColumn)) {
        const int s3 = scaled(3);
        const QRect box(QPoint(rect.left() + xl[8] + Gap / 2, rect.top() + s3),
                        QPoint(rect.left() + xl[8] + xw[8] - Gap / 2, rect.bottom() - s3));
        painter.setPen(Silver);
        painter.setBrush(Qt::black);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        QFont f(QStringLiteral("Courier New"), 10);
        f.setStyleHint(QFont::Monospace);
        f.setBold(true);
        painter.setFont(f);
        painter.setPen(Qt::white);
        // The time is right-aligned, with a trailing space as padding against the box's right
        // edge.
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         shortTime(ScheduleEntry::minuteOf(e)) + QLatin1Char(' '));
    }
    painter.restore();
}

// Face 0 covers minutes 0 to 719 and face 1 covers minutes 720 to 1439. An angle of 0 points to
// the right, where the label for hour 3 is drawn.
void TSchedulerDlg::DrawClock(QPainter& painter, int item, const QRect& rect, bool focused)
{
    const QPalette& pal = palette();
    const int R = Face.radius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, pal.color(QPalette::Base));
    const QPoint c = Face.centreOfMinute(item * 720);
    const QRect circle(c.x() - R, c.y() - R, 2 * R, 2 * R);
    painter.setPen(pal.color(QPalette::Dark));
    painter.setBrush(pal.color(QPalette::Button));
    painter.drawEllipse(circle);
    // The rim's upper-left half catches the light.
    painter.setPen(pal.color(QPalette::Light));
    painter.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, counted anticlockwise from the right: the arc
    // runs from 45° to 225°.
    painter.drawArc(circle, 45 * 16, 180 * 16);

    painter.setPen(pal.color(QPalette::WindowText));
    // There are 48 ticks, 7.5° apart, each 15 minutes on a 12-hour face. Every fourth tick (each
    // hour) is longer, and every sixteenth (every 4 hours) is the longest.
    for (int i = 0; i < 48; ++i) {
        const int length = i % 16 == 0 ? 15 : (i % 4 == 0 ? 10 : 5);
        const double a = cClockFace::DegToRad(i * 7.5);
        painter.drawLine(QPointF(c.x() + (R - length) * std::cos(a), c.y() + (R - length) * std::sin(a)),
                         QPointF(c.x() + R * std::cos(a), c.y() + R * std::sin(a)));
    }
    QFont f = font();
    f.setPointSize(8);
    painter.setFont(f);
    const int base = item * 12;
    const int anchor = R - 18;
    // The labels go right, bottom, left and top, matching hours 3, 6, 9 and 12 (or 0) of the
    // face's half; `base` adds 12 hours on the second face.
    const QString labels[] = {shortTime((base + 3) * 60), shortTime((base + 6) * 60), shortTime((base + 9) * 60),
                              shortTime(base * 60)};
    const QFontMetrics fm(f);
    for (int k = 0; k < 4; ++k) {
        const QSize sz = fm.size(Qt::TextSingleLine, labels[k]);
        QRect r(QPoint(0, 0), sz);
        switch (k) {
        case 0:
            r.moveTopRight(QPoint(c.x() + anchor, c.y() - sz.height() / 2));
            break;
        case 1:
            r.moveBottomLeft(QPoint(c.x() - sz.width() / 2, c.y() + anchor));
            break;
        case 2:
            r.moveTopLeft(QPoint(c.x() - anchor, c.y() - sz.height() / 2));
            break;
        default:
            r.moveTopLeft(QPoint(c.x() - sz.width() / 2, c.y() - anchor));
            break;
        }
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, labels[k]);
    }

    const int selected = ItemIndex();
    for (int i = 0; i < m_entries.size(); ++i) {
        const int minute = ScheduleEntry::minuteOf(m_entries[i]);
        // Each face draws only the entries in its own half of the day.
        if ((minute >= 720) != (item == 1))
            continue;
        const QColor colour = pal.color(i == selected ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        // Only the selected entry's marker takes the highlight colour; the others are grey.
        const QColor markerColour = i == selected ? colour : QColor(0xA0, 0xA0, 0xA0);
        painter.setPen(markerColour);
        painter.setBrush(markerColour);
        const std::array<QPoint, 3> t = Face.CalculateMarker(minute);
        painter.drawPolygon(t.data(), 3);
    }
    // `paintEvent` passes this flag for the first face only, so a single focus frame is shown.
    if (focused) {
        painter.setPen(QPen(pal.color(QPalette::WindowText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

TClockList::TClockList(TSchedulerDlg* owner) : QWidget(owner), m_owner(owner)
{
    // The static local installs the factory once per process, before the first clock can be asked
    // for its accessible interface.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(clockFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
}

void TClockList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    // The two faces are stacked one above the other, each `itemHeight` high.
    const int h = m_owner->Face.itemHeight();
    for (int item = 0; item < 2; ++item)
        m_owner->DrawClock(p, item, QRect(0, item * h, width(), h), hasFocus() && item == 0);
    // The dotted line between `pt1` and `pt2` is drawn only during a drag.
    if (m_owner->Pressed) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawLine(m_owner->pt1, m_owner->pt2);
    }
}

void TClockList::mousePressEvent(QMouseEvent* event)
{
    m_owner->ClockMouseDown(event->position().toPoint());
}

void TClockList::mouseMoveEvent(QMouseEvent* event)
{
    m_owner->ClockMouseMove(event->position().toPoint());
}

void TClockList::mouseReleaseEvent(QMouseEvent*)
{
    m_owner->ClockMouseUp();
}

void TClockList::keyPressEvent(QKeyEvent* event)
{
    // The arrows move the selected entry's time by a minute, the Page keys by an hour.
    int step = 0;
    // Modifiers are not checked, so Shift or Ctrl with these keys steps the time the same way.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_PageUp:
        step = 60;
        break;
    case Qt::Key_PageDown:
        step = -60;
        break;
    default:
        // Keys other than these four pairs, such as Tab, keep the default handling.
        QWidget::keyPressEvent(event);
        return;
    }
    m_owner->StepTime(step);
    event->accept();
}
