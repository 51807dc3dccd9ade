/*
 * Couples the options dialog's drive and directory controls and supplies small layout and icon
 * builders. SetUpDrivePicker configures a drive list from program settings and then initialises
 * it. TDriveTreeCoupling keeps a drive edit, drive list, read button, directory edit and directory
 * tree in step: reading a drive fills the tree, and the typed directory is then looked up and
 * selected in it. While it drives these controls itself, it raises TreeChangeOff or
 * DriveChangeOff. The remaining functions lay out picker columns and button rows and draw triangle
 * icons that follow the widget's palette.
 */
#include "config/windows/PickerSetup.h"

#include "config/windows/DirectoryTree.h"
#include "config/windows/DrivePicker.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/VariableMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QToolButton>

#include <type_traits>

namespace {

// Puts the normal form of the edit's text into it, lets pending events run, and returns the
// text with its variables resolved.
QString normaliseEdit(QLineEdit* edit, QString (*enhance)(const QString&))
{
    const QString typed = edit->text();
    const QString enhanced = enhance(typed);
    // The edit is rewritten only when normalising changed the text, so an unchanged entry keeps
    // its cursor position.
    if (enhanced != typed)
        edit->setText(enhanced);
    // Pending events run before the text is read back, so anything reacting to the new text has
    // finished and the resolved value reflects its final state.
    UserInterface::instance().processEvents();
    return ResolveVariables(edit->text());
}

} // namespace

// Every setting is assigned before Init, which is called last; network browsing turns on a drill
// depth of 3, and without it the depth is 0.
void SetUpDrivePicker(TDrivePicker* picker, const QString& prefix)
{
    picker->IniFileName = IniFileName;
    picker->IniSection = QStringLiteral("Drive Lists");
    picker->IniPrefix = prefix;
    picker->Language = llEnglish;
    picker->DrillDepth = Parameters.BrowseNetwork ? 3 : 0;
    picker->ShowVolumeInformation = Parameters.DiskInfo;
    picker->Init();
}

// The connections use the tree as their context object, so they end when the tree is destroyed.
TDriveTreeCoupling::TDriveTreeCoupling(QLineEdit* driveEdt, TDrivePicker* driveLst, QAbstractButton* readDriveBtn,
                                       QLineEdit* directoryEdt, TDirectoryTree* directoryTvw)
    : m_driveEdt(driveEdt), m_driveLst(driveLst), m_readDriveBtn(readDriveBtn), m_directoryEdt(directoryEdt),
      m_directoryTvw(directoryTvw)
{
    // Opening or closing a node selects it (the tree reports the change).
    const auto select = [directoryTvw](const QModelIndex& i) { directoryTvw->setCurrentIndex(i); };
    QObject::connect(directoryTvw, &QTreeView::expanded, directoryTvw, select);
    QObject::connect(directoryTvw, &QTreeView::collapsed, directoryTvw, select);
}

// An edit that resolves to nothing does nothing. Otherwise the button is disabled and a wait
// cursor shown for the whole read, and DriveChangeOff stays raised until both the tree and the
// directory lookup are done.
void TDriveTreeCoupling::ReadDriveBtnClick()
{
    const QString resolved = normaliseEdit(m_driveEdt, EnhanceDrive);
    if (resolved.isEmpty())
        return;
    const QString before = m_driveEdt->text();
    DriveChangeOff = true;
    m_readDriveBtn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_driveLst->AddDrive(resolved);
    // The directory typed stays: it is looked for on the drive just read.
    TreeChangeOff = true;
    m_directoryTvw->Read(resolved);
    // TreeChangeOff is lowered before ShowDirectoryBtnClick, so that method's own lookup runs with
    // the flag it saves and restores being false.
    TreeChangeOff = false;
    ShowDirectoryBtnClick();
    QApplication::restoreOverrideCursor();
    m_readDriveBtn->setEnabled(true);
    DriveChangeOff = false;
    // If reading the drive replaced the edit's text, the normalised text that was read is put
    // back.
    if (m_driveEdt->text() != before)
        m_driveEdt->setText(before);
}

// The flag covers ShowDirectoryBtnClick too; that method restores it to true on return, and only
// this line lowers it.
void TDriveTreeCoupling::DriveLstChange()
{
    TreeChangeOff = true;
    m_driveEdt->setText(m_driveLst->Selection());
    m_directoryTvw->Read(m_driveLst->Selection());
    ShowDirectoryBtnClick();
    TreeChangeOff = false;
}

void TDriveTreeCoupling::VerifyDriveBtnClick() const
{
    // The drive is checked without normalising the edit; the problem key depends on the result,
    // and the resolved drive is passed as its argument.
    const QString resolved = ResolveVariables(m_driveEdt->text());
    ShowProblem(VerifyDrive(resolved) ? QStringLiteral("GOODDRIVE") : QStringLiteral("BADDRIVE"), {resolved});
}

void TDriveTreeCoupling::ShowDirectoryBtnClick()
{
    const QString resolved = normaliseEdit(m_directoryEdt, EnhanceDirectory);
    if (resolved.isEmpty())
        return;
    // The previous value is saved so a caller that already raised the flag, such as
    // DriveLstChange, still has it raised afterwards.
    const bool wasOff = TreeChangeOff;
    TreeChangeOff = true;
    m_directoryTvw->SetSelection(resolved);
    const QString inTree = m_directoryTvw->GetSelection();
    TreeChangeOff = wasOff;
    if (DirectoryShown)
        DirectoryShown();
    // The tree's spelling of the name is the real one.
    const QString text = m_directoryEdt->text();
    // The edit takes the tree's text only when the two differ as strings yet MySameText counts
    // them the same, and never when the edit holds a variable, whose unresolved form would
    // otherwise be lost.
    if (!ContainsVariable(text) && text != inTree && MySameText(text, inTree))
        m_directoryEdt->setText(inTree);
}

// Unlike ShowDirectoryBtnClick, this does not normalise the edit, call DirectoryShown or adopt the
// tree's spelling, and it always leaves TreeChangeOff lowered.
void TDriveTreeCoupling::SelectTypedDirectory()
{
    TreeChangeOff = true;
    m_directoryTvw->SetSelection(ResolveVariables(m_directoryEdt->text()));
    TreeChangeOff = false;
}

// The actions and menu are parented to owner. The context menu lambda copies m, which holds only
// pointers.
TDriveTreeCoupling::DirectoryMenus TDriveTreeCoupling::InstallDirectoryMenus(QWidget* owner, const QString& showName)
{
    DirectoryMenus m;
    m.RootItm = new QAction(QStringLiteral("Set to \\"), owner);
    m.RootItm->setObjectName(QStringLiteral("RootItm"));
    InstallVariableMenu(m_directoryEdt, VariableField::Directory)->addLeadingAction(m.RootItm);
    QLineEdit* edit = m_directoryEdt;
    QObject::connect(m.RootItm, &QAction::triggered, edit, [edit] {
        edit->setText(QStringLiteral("\\"));
        edit->setCursorPosition(1);
    });
    m.DirectoriesPop = new QMenu(owner);
    m.DirectoriesPop->setObjectName(QStringLiteral("DirectoriesPop"));
    m.ShowItm = m.DirectoriesPop->addAction(QStringLiteral("Show directory in file manager"));
    m.ShowItm->setObjectName(showName);
    m_directoryTvw->setContextMenuPolicy(Qt::CustomContextMenu);
    TDirectoryTree* tree = m_directoryTvw;
    QObject::connect(tree, &QWidget::customContextMenuRequested, owner, [tree, m](const QPoint& pos) {
        // Showing in the file manager needs both a current tree node and a non-empty pShowA
        // setting.
        m.ShowItm->setEnabled(tree->currentIndex().isValid() && !Parameters.Programm.pShowA.isEmpty());
        m.DirectoriesPop->popup(tree->viewport()->mapToGlobal(pos));
    });
    QLineEdit* drive = m_driveEdt;
    QObject::connect(m.ShowItm, &QAction::triggered, owner, [owner, drive, tree] {
        // The path opened is the resolved drive text followed by the tree's selection.
        ShowDirectoryInFileManager(owner->windowTitle(), ResolveVariables(drive->text()) + tree->GetSelection(), false);
    });
    return m;
}

// The button starts disabled and sized 25 by 25; the caller enables it.
QToolButton* glyphButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->resize(25, 25);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAccessibleName(hint); // a picture alone names nothing
    b->setEnabled(false);
    return b;
}

// The list takes all spare height and never shrinks below least; the two buttons sit after a
// 3-pixel gap, fixed at 25 by 25.
QVBoxLayout* pickerColumn(QLabel* selected, QLineEdit* field, QToolButton* first, QToolButton* second,
                          QLabel* available, QWidget* list, QSize least)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(selected);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(field, 1);
    row->addSpacing(3);
    for (QToolButton* b : {first, second}) {
        b->setFixedSize(25, 25);
        row->addWidget(b);
    }
    column->addLayout(row);
    column->addWidget(available);
    list->setMinimumSize(least);
    column->addWidget(list, 1);
    return column;
}

// Equal stretches on both sides centre the buttons. Each is as wide as least or its own size hint,
// whichever is larger: with least 75 and a hint of 90, the button is 90 wide.
QHBoxLayout* centredButtons(std::initializer_list<QPushButton*> buttons, int least)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setMinimumWidth(qMax(least, b->sizeHint().width()));
        row->addWidget(b);
    }
    row->addStretch(1);
    return row;
}

namespace {

// Each part gets stretch 1, so all parts share the row's width equally; the compile-time test
// picks addLayout for layouts and addWidget for widgets.
template <typename Part>
QBoxLayout* equalRow(std::initializer_list<Part*> parts, int spacing)
{
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (Part* part : parts) {
        if constexpr (std::is_same_v<Part, QLayout>)
            row->addLayout(part, 1);
        else
            row->addWidget(part, 1);
    }
    return row;
}

} // namespace

QBoxLayout* sideBySide(std::initializer_list<QWidget*> parts, int spacing)
{
    return equalRow(parts, spacing);
}

QBoxLayout* sideBySide(std::initializer_list<QLayout*> parts, int spacing)
{
    return equalRow(parts, spacing);
}

QIcon glyphIcon(const QWidget* owner, QStyle::StandardPixmap icon)
{
    // Only play, up and down are drawn here, as triangles in a 16-unit square; any other icon
    // comes from the style.
    QPolygonF shape;
    if (icon == QStyle::SP_MediaPlay)
        shape << QPointF(4.5, 2.5) << QPointF(12.5, 8) << QPointF(4.5, 13.5);
    else if (icon == QStyle::SP_ArrowUp)
        shape << QPointF(2.5, 11) << QPointF(8, 4.5) << QPointF(13.5, 11);
    else if (icon == QStyle::SP_ArrowDown)
        shape << QPointF(2.5, 5) << QPointF(8, 11.5) << QPointF(13.5, 5);
    else
        return owner->style()->standardIcon(icon);
    const QPalette pal = owner->palette();
    QIcon result;
    // Each of the two modes gets a 16-pixel and a 32-pixel copy; scaling the painter by 2 keeps
    // the same points valid for the larger one.
    for (const auto& [mode, color] : {std::pair{QIcon::Normal, pal.color(QPalette::Active, QPalette::ButtonText)},
                                      std::pair{QIcon::Disabled, pal.color(QPalette::Disabled, QPalette::ButtonText)}})
        for (int scale : {1, 2}) {
            QPixmap pm(16 * scale, 16 * scale);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(shape);
            // Painting is ended before the pixmap is handed to the icon.
            p.end();
            result.addPixmap(pm, mode);
        }
    return result;
}
