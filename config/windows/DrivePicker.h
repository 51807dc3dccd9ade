#pragma once

#include "config/DriveRows.h"

#include <QDateTime>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QAction;
class QMenu;
class QWidget;

enum TListLanguage
{
    llGerman = 0,
    llEnglish = 1
};

enum TRefreshMode
{
    rmNever = 0,
    rmAlways = 1,
    rmMinutes = 2
};

// What both drive pickers (TDriveList, TDriveCombo) share: their settings, their rows, the
// pop-up menu and the rules for changing the chosen drive. Each form supplies how its control
// shows the rows and which row is current. Owners set the properties, then call Init, then
// SetSelection when their dialog is shown; the picker writes its drives added by hand back to
// the settings file when it is destroyed (also after Cancel).
class TDrivePicker
{
public:
    virtual ~TDrivePicker();

    QString IniFileName; // Windows path of the settings file
    QString IniSection;  // "Drive Lists"
    QString IniPrefix;   // "Src", "Dest" or "Profiles"
    TListLanguage Language = llGerman;
    int DrillDepth = 0; // 0 lists no network shares
    int ByHandCount = 5;
    TRefreshMode RefreshMode = rmNever;
    int RefreshTime = 15; // minutes
    bool ShowVolumeInformation = false;
    QString BrowserIniPrefix;
    bool BrowserReadAhead = false;

    // The drive of the last row chosen; empty when none.
    QString Selection() const { return m_selection; }
    void Init();
    // Makes current the row of `Drive` (without regard to case), else that of "C:", else none,
    // and reports the change.
    void SetSelection(const QString& Drive);
    // Adds a drive by hand and makes it current; a string that is no drive is ignored.
    void AddDrive(const QString& Drive);

    // The commands of the pop-up menu.
    void RefreshList();
    void BrowseForDrive();
    void RemoveManualDrives();

    const TDriveRows& rows() const { return m_rows; }
    QMenu* Popup() const { return m_popup; }
    // The texts of the current language (the hint, the two headers, the menu items).
    QString Text(int n) const;
    // The items' texts, one per row: each drive as given, and the browse row as it reads
    // ("Browse network..."), so that assistive technology reads every item.
    QStringList ItemTexts() const;
    // How the network is browsed: returns a drive string or empty. Tests replace it.
    static std::function<QString(QWidget* parent)> BrowseNetwork;

protected:
    explicit TDrivePicker(QWidget* control);

    // The form's side.
    virtual void ShowRows() = 0; // the control's items follow `rows()`
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int row) = 0; // from code: no change is reported
    virtual bool IsCombo() const = 0;
    virtual void RaiseChange() = 0;

    // The user changed the current row.
    void Click();
    void DoChange();
    void BuildList();

    TDriveRows m_rows;
    int OldItemIndex = -1;

private:
    QWidget* m_control;
    QMenu* m_popup = nullptr;
    QAction* RefreshItm = nullptr;
    QAction* BrowseItm = nullptr;
    QAction* ManualItm = nullptr;
    bool NoList = true;
    bool m_initialised = false;
    QDateTime LastRefreshTime;
    QString m_selection;
};

// Draws a picker's rows: the group headers, the drive picture, the drive string with its label
// and the file system; the browse row as a bar. `grouped` is false for the closed combo box.
class TDriveItemDelegate : public QStyledItemDelegate
{
public:
    TDriveItemDelegate(const TDrivePicker& picker, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Paints row `row` into `rect`; with `grouped` its header or browse bar as well.
    static void PaintRow(QPainter* painter, const QRect& rect, const QWidget* widget, const TDrivePicker& picker,
                         int row, bool selected, bool grouped);
    static int RowHeight(const TDrivePicker& picker, int row);
    // The width that row `row` needs for its texts in `fm`.
    static int RowWidth(const TDrivePicker& picker, int row, const QFontMetrics& fm);

private:
    const TDrivePicker& m_picker;
};
