/*
 * Holds the logic shared by the list and combo drive pickers, together with the delegate that
 * draws their rows. The rows live in a TDriveRows. Local rows come first, then remote rows from
 * nRemote on, and then the browse row at nBrowse, so every row below nBrowse stands for a drive.
 * Init reads the drives added by hand from the ini file, builds the context menu once and rebuilds
 * the list as RefreshMode asks. Each selection change goes through DoChange. It either opens the
 * network browser, for the browse row, or stores the row's drive and raises the control's Change.
 */
#include "config/windows/DrivePicker.h"

#include "foundation/PathServices.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/FolderBrowser.h"
#include "platform/DriveTable.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace {

// The texts of the pickers by number, English and German.
QString pickerText(int n, TListLanguage language)
{
    const bool en = language == llEnglish;
    // Unknown numbers give an empty text.
    switch (n) {
    case 101:
        return en ? QStringLiteral("Right-click for commands") : QStringLiteral("Rechtsklicken für Befehle");
    case 111:
        return en ? QStringLiteral("Network") : QStringLiteral("Netzwerk");
    case 112:
        return en ? QStringLiteral("Added by hand") : QStringLiteral("Von Hand hinzugefügt");
    case 121:
        return en ? QStringLiteral("Refresh list") : QStringLiteral("Liste auffrischen");
    case 122:
        return en ? QStringLiteral("Browse network...") : QStringLiteral("Netzwerk durchsuchen...");
    case 123:
        return en ? QStringLiteral("Remove added by hand") : QStringLiteral("Von Hand hinzugefügte entfernen");
    case 131: // an unplugged volume, in place of its file system
        return en ? QStringLiteral("not ready") : QStringLiteral("nicht bereit");
    default:
        return {};
    }
}

QIcon driveIcon(int type)
{
    const QStyle* style = QApplication::style();
    // Each icon comes from the desktop theme, with the style's standard drive icon as the
    // fallback. An unknown type gives a null icon, which paints nothing.
    switch (type) {
    case dtRemovable:
        return QIcon::fromTheme(QStringLiteral("drive-removable-media"), style->standardIcon(QStyle::SP_DriveFDIcon));
    case dtFixed:
        return QIcon::fromTheme(QStringLiteral("drive-harddisk"), style->standardIcon(QStyle::SP_DriveHDIcon));
    case dtRemote:
        return QIcon::fromTheme(QStringLiteral("folder-remote"), style->standardIcon(QStyle::SP_DriveNetIcon));
    case dtCdRom:
        return QIcon::fromTheme(QStringLiteral("drive-optical"), style->standardIcon(QStyle::SP_DriveCDIcon));
    case dtRamDisk:
        return QIcon::fromTheme(QStringLiteral("media-flash"), style->standardIcon(QStyle::SP_DriveHDIcon));
    default:
        return {};
    }
}

// Where the network browser opens: the desktop's network mounts, else the first share.
QString networkStart()
{
    const QString gvfs = DriveTable::instance().systemPaths().gvfs;
    // The desktop's mount folder is used only if it exists and converts to a Windows-style path.
    // Otherwise the search goes on to the shares.
    if (!gvfs.isEmpty() && QDir(gvfs).exists()) {
        const QString win = DriveTable::instance().toWindows(gvfs);
        if (!win.isEmpty())
            return win;
    }
    // The first table entry whose drive starts with two backslashes is returned with a trailing
    // backslash.
    for (const DriveEntry& e : DriveTable::instance().entries())
        if (e.drive.startsWith(QLatin1StringView("\\\\")))
            return e.drive + u'\\';
    // The last resort is /mnt in its Windows-style form.
    return DriveTable::instance().toWindows(QStringLiteral("/mnt"));
}

} // namespace

// A replaceable function, which BrowseForDrive calls only when it is set. An empty result, such as
// from a cancelled browser, adds nothing.
std::function<QString(QWidget* parent)> TDrivePicker::BrowseNetwork = [](QWidget* parent) {
    QString folder = BrowseForFolder(parent, networkStart(), QStringLiteral("Please select a network drive:"), false);
    // A drive's root stands for the drive; any other folder must lie in a share.
    if (folder.size() > 3 || (folder.size() == 3 && folder.endsWith(u'\\')))
        folder.chop(1);
    return AsciiUpper(folder);
};

TDrivePicker::TDrivePicker(QWidget* control) : m_control(control) {}

TDrivePicker::~TDrivePicker()
{
    // A picker that never read its drives must not erase the remembered ones.
    if (m_initialised)
        DriveRows::WriteIni(IniFileName, IniSection, IniPrefix, m_rows.ManualDrives);
}

QString TDrivePicker::Text(int n) const
{
    return pickerText(n, Language);
}

QStringList TDrivePicker::ItemTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_rows.count(); ++row)
        texts << (m_rows.IsBrowseRow(row) ? Text(122) : m_rows.Rows.at(row).text);
    return texts;
}

void TDrivePicker::Init()
{
    m_control->setToolTip(Text(101));
    // The menu is built on the first call only. On later calls just the tool tip follows Language,
    // and the menu keeps its first texts.
    if (!m_popup) {
        m_popup = new QMenu(m_control);
        m_popup->setObjectName(QStringLiteral("DrivePop"));
        RefreshItm = m_popup->addAction(Text(121), [this] { RefreshList(); });
        RefreshItm->setObjectName(QStringLiteral("RefreshItm"));
        BrowseItm = m_popup->addAction(Text(122), [this] { BrowseForDrive(); });
        BrowseItm->setObjectName(QStringLiteral("BrowseItm"));
        m_popup->addSeparator()->setObjectName(QStringLiteral("SeparatorItm"));
        ManualItm = m_popup->addAction(Text(123), [this] { RemoveManualDrives(); });
        ManualItm->setObjectName(QStringLiteral("ManualItm"));
        QObject::connect(m_popup, &QMenu::aboutToShow, m_popup,
                         [this] { ManualItm->setEnabled(!m_rows.ManualDrives.isEmpty()); });
        m_control->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(m_control, &QWidget::customContextMenuRequested, m_popup,
                         [this](const QPoint& pos) { m_popup->popup(m_control->mapToGlobal(pos)); });
    }
    // Cleared first, so calling Init again does not duplicate the drives added by hand.
    m_rows.ManualDrives.clear();
    // Empty entries of a hand-edited file name no drive: they are left out.
    for (const QString& d : DriveRows::ReadIni(IniFileName, IniSection, IniPrefix))
        if (!d.isEmpty())
            m_rows.ManualDrives.append(d);
    m_initialised = true;
    // With RefreshMode rmMinutes and RefreshTime 5, for example, the list is stale once more than
    // 300 seconds have passed since the last build. An invalid LastRefreshTime never counts as
    // stale; only NoList forces that first build.
    const bool stale = RefreshMode == rmMinutes && LastRefreshTime.isValid() &&
                       LastRefreshTime.secsTo(QDateTime::currentDateTime()) > qint64(RefreshTime) * 60;
    // Otherwise the rows already shown are kept as they are.
    if (NoList || RefreshMode == rmAlways || stale)
        BuildList();
    // OldItemIndex is the row the combo returns to when the browse row is chosen.
    OldItemIndex = CurrentRow();
}

void TDrivePicker::BuildList()
{
    // setOverrideCursor and restoreOverrideCursor are paired around the whole build, and nothing
    // returns between them.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The picker's settings are copied into the rows before each build, because the build reads
    // them from there.
    m_rows.ByHandCount = ByHandCount;
    m_rows.DrillDepth = DrillDepth;
    m_rows.ShowVolumeInformation = ShowVolumeInformation;
    m_rows.BuildList();
    ShowRows();
    NoList = false;
    LastRefreshTime = QDateTime::currentDateTime();
    QApplication::restoreOverrideCursor();
}

void TDrivePicker::SetSelection(const QString& Drive)
{
    if (NoList)
        BuildList();
    // FindRow may give -1 for an unknown drive. DoChange then stores an empty selection and still
    // raises Change.
    SetCurrentRow(m_rows.FindRow(Drive));
    DoChange();
}

void TDrivePicker::AddDrive(const QString& Drive)
{
    m_rows.ByHandCount = ByHandCount;
    const int row = m_rows.AddDrive(Drive);
    // A negative row means the rows did not take the drive. Nothing is shown or changed then.
    if (row < 0)
        return;
    ShowRows();
    SetCurrentRow(row);
    DoChange();
}

void TDrivePicker::Click()
{
    DoChange();
}

void TDrivePicker::DoChange()
{
    const int row = CurrentRow();
    // For the browse row the combo goes back to the previous row, so its closed box keeps showing
    // the previous drive, while the list leaves the browse row current. If the browser is
    // cancelled, the selection and OldItemIndex stay as they were and no Change is raised. An
    // added drive comes back through AddDrive into DoChange.
    if (row >= 0 && m_rows.IsBrowseRow(row)) {
        if (IsCombo())
            SetCurrentRow(OldItemIndex);
        BrowseForDrive();
        return;
    }
    // A row of -1, or one beyond the rows, gives an empty selection.
    m_selection = row >= 0 && row < m_rows.count() ? m_rows.Rows.at(row).drive : QString();
    OldItemIndex = row;
    RaiseChange();
}

void TDrivePicker::RefreshList()
{
    const int row = CurrentRow();
    // Only rows below nBrowse carry a drive. With the browse row current or no row at all, "C:" is
    // selected after the rebuild.
    const QString current = row >= 0 && row < m_rows.nBrowse ? m_rows.Rows.at(row).drive : QStringLiteral("C:");
    BuildList();
    SetSelection(current);
}

void TDrivePicker::BrowseForDrive()
{
    const QString drive = BrowseNetwork ? BrowseNetwork(m_control) : QString();
    if (!drive.isEmpty())
        AddDrive(drive);
}

void TDrivePicker::RemoveManualDrives()
{
    const int row = CurrentRow();
    const QString current = row >= 0 && row < m_rows.nBrowse ? m_rows.Rows.at(row).drive : QStringLiteral("C:");
    // Chosen before the removal, so a drive that survives keeps its selection. If the current
    // drive was removed, FindRow misses and the selection is empty.
    m_rows.RemoveManualDrives();
    ShowRows();
    SetSelection(current);
}

TDriveItemDelegate::TDriveItemDelegate(const TDrivePicker& picker, QObject* parent)
    : QStyledItemDelegate(parent), m_picker(picker)
{
}

int TDriveItemDelegate::RowHeight(const TDrivePicker& picker, int row)
{
    const TDriveRows& r = picker.rows();
    // A row is grouped if it is the first local row, when local rows exist before the browse row,
    // or if it is the first remote row or the browse row. A grouped row is 48 scaled pixels high:
    // a 16-pixel header above a 32-pixel drive row.
    const bool grouped = (row == r.nLocal && r.nLocal < r.nBrowse) || row == r.nRemote || row == r.nBrowse;
    return DpiScaled(grouped ? 48 : 32);
}

int TDriveItemDelegate::RowWidth(const TDrivePicker& picker, int row, const QFontMetrics& fm)
{
    const TDriveRows& rows = picker.rows();
    if (row < 0 || row >= rows.count())
        return 0;
    const int gap = DpiScaled(8);
    // The browse row shows only its text.
    if (row == rows.nBrowse)
        return fm.horizontalAdvance(picker.Text(122)) + gap;
    int width = 0;
    // A header's text can be wider than its drive row, and the wider of the two sets the row's
    // width.
    if (row == rows.nRemote || row == rows.nLocal)
        width = fm.horizontalAdvance(picker.Text(row == rows.nRemote ? 112 : 111)) + gap;
    // As PaintRow draws it: the picture, the drive and its label, and the file system at the right.
    const DriveRow& d = rows.Rows.at(row);
    const QString left = d.label.isEmpty() ? d.drive : d.drive + QStringLiteral("   ") + d.label;
    const QString right = d.notReady ? picker.Text(131) : d.system;
    // The 42 scaled pixels cover the icon column that PaintRow leaves to the left of the text box.
    return qMax(width, DpiScaled(42) + fm.horizontalAdvance(left) + gap + fm.horizontalAdvance(right));
}

QSize TDriveItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // As wide as the row's texts need: a list stretches its rows across its view, and scrolls
    // sideways only for a row wider than that.
    return {RowWidth(m_picker, index.row(), option.fontMetrics), RowHeight(m_picker, index.row())};
}

void TDriveItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // List rows are painted with their group headers. Only the combo's closed box passes false.
    PaintRow(painter, option.rect, option.widget, m_picker, index.row(), option.state & QStyle::State_Selected, true);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.rect = option.rect;
        focus.state = option.state;
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
}

namespace {

// Black or white, whichever reads on `background` (the grey of the header and browse rows is
// light in light palettes and dark in dark ones).
QColor textOn(const QColor& background)
{
    // For example, a palette Mid colour of lightness 160 gets black text.
    return background.lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

void TDriveItemDelegate::PaintRow(QPainter* painter, const QRect& rect, const QWidget* widget,
                                  const TDrivePicker& picker, int row, bool selected, bool grouped)
{
    const TDriveRows& rows = picker.rows();
    if (row < 0 || row >= rows.count())
        return;
    const QPalette pal = widget ? widget->palette() : QApplication::palette();
    QRect r = rect;
    painter->save();
    // Headers and the browse band are drawn only when the row is tall enough for them, at least 40
    // scaled pixels.
    if (grouped && r.height() >= DpiScaled(40)) {
        if (row == rows.nBrowse) {
            // The browse row is a full band with centred text, highlighted when selected, and no
            // drive is drawn on it.
            painter->fillRect(r, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
            painter->setPen(selected ? pal.color(QPalette::HighlightedText) : textOn(pal.color(QPalette::Mid)));
            painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, picker.Text(122));
            painter->restore();
            return;
        }
        if (row == rows.nRemote || row == rows.nLocal) {
            const QRect header(r.left(), r.top(), r.width(), DpiScaled(16));
            painter->fillRect(header, pal.color(QPalette::Mid));
            painter->setPen(textOn(pal.color(QPalette::Mid)));
            painter->drawText(header, Qt::AlignCenter | Qt::TextSingleLine,
                              picker.Text(row == rows.nRemote ? 112 : 111));
            // The header takes the top 16 scaled pixels, and the drive is drawn in the rest.
            r.setTop(r.top() + DpiScaled(16));
        }
    }
    // Without room for its band, the browse row draws nothing.
    if (row == rows.nBrowse) {
        painter->restore();
        return;
    }
    const DriveRow& d = rows.Rows.at(row);
    painter->fillRect(r, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    const QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    const QColor grey = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::PlaceholderText);
    const int h = DpiScaled(32);
    // The icon sits in the bottom 32 scaled pixels of the row and is centred vertically within
    // them. It is drawn disabled for a drive that is not ready.
    const QRect iconRect(r.left() + DpiScaled(2), r.bottom() + 1 - h + (h - 28) / 2, 34, 28);
    driveIcon(d.type).paint(painter, iconRect, Qt::AlignCenter, d.notReady ? QIcon::Disabled : QIcon::Normal);
    // The text box runs from 40 scaled pixels in to 2 pixels short of the right edge. The drive
    // and label are left-aligned in it, and the file system is right-aligned.
    const QRect box(r.left() + DpiScaled(40), r.bottom() + 1 - h, r.width() - DpiScaled(42), h);
    painter->setPen(text);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      d.label.isEmpty() ? d.drive : d.drive + QStringLiteral("   ") + d.label);
    painter->setPen(grey);
    // An unplugged volume says so where its file system would stand.
    painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      d.notReady ? picker.Text(131) : d.system);
    painter->restore();
}
