#pragma once

#include "mainwindow/ClockFace.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPoint>

#include <array>
#include <functional>

class QLabel;
class QListWidget;
class QPainter;
class QPushButton;
class TClockList;
class TFillDlg;
class TMyStringList;

// The scheduler (global `SchedulerDlg`): the open file's schedule entries in a list whose rows
// switch an entry on or off and pick its weekdays, and two clock faces (morning and afternoon)
// on which an entry's time is set by dragging its marker. It edits a working copy; the file's
// list changes only when it closes with OK.
class TSchedulerDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSchedulerDlg(QWidget* parent = nullptr);

    // The list being edited: the profile's `Scheduleds`, the batch file's `bScheduleds`, or
    // none without a file.
    TMyStringList* pScheduleds = nullptr;

    QListWidget* ListBox = nullptr;
    TClockList* ClockLst = nullptr;
    QPushButton *PlusBtn, *MinusBtn, *FillBtn, *OKBtn, *CancelBtn, *HelpBtn;
    std::array<QLabel*, 5> InstructionLbls{};
    QString MyHelpContext;

    // Scaled sizes (see the constructor) and the row columns: 0 the on/off tick, 1 to 7 Monday
    // to Sunday, 8 the time.
    int Gap = 4;
    std::array<int, 9> xl{}, xw{};
    cClockFace Face;
    bool Pressed = false;
    QPoint pt1, pt2;
    int OldItemIndex = -1;
    QPixmap CheckImg;

    // Runs the fill dialog modally; tests replace it.
    std::function<int(TFillDlg& dialog)> ExecFill;

    // The working list, in list order.
    qsizetype count() const { return m_entries.size(); }
    qint32 entry(qsizetype i) const { return m_entries.at(i); }
    int ItemIndex() const;
    void setItemIndex(int index);

    void ListBoxClick();
    void PlusBtnClick();
    void MinusBtnClick();
    void FillBtnClick();
    // A left click on a row at `x` relative to the row's left edge.
    void RowClick(int row, int x);
    // The keyboard's way to the same: switches cell `column` (0 the tick, 1 to 7 Monday to
    // Sunday) of the current entry, and moves the current entry's time by `minutes` around the
    // clock, the entry going to its sorted place.
    void ToggleCell(int column);
    void StepTime(int minutes);
    // What a row shows, in words: its time, whether it is on, and its weekdays.
    QString RowDescription(int row) const;
    // The clock list's mouse: press, move and release in its client coordinates.
    void ClockMouseDown(QPoint p);
    void ClockMouseMove(QPoint p);
    void ClockMouseUp();

    void DrawListElements(QPainter& painter, int index, const QRect& rect, int columns, bool selected);
    void DrawClock(QPainter& painter, int item, const QRect& rect, bool focused);

    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int scaled(int pixels) const;
    // Puts the entry at its sorted place (after entries of the same minute); its index.
    int insertSorted(qint32 value);
    void refillList();
    void updateRow(int index);

    QList<qint32> m_entries;
};

// The clock list: two clock faces one above the other, drawn by the scheduler dialog.
class TClockList : public QWidget
{
    Q_OBJECT
public:
    explicit TClockList(TSchedulerDlg* owner);
    TSchedulerDlg* owner() const { return m_owner; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TSchedulerDlg* m_owner;
};
