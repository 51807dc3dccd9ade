/*
 * Opens modal Qt file dialogs that are kept on screen. The folder picker turns a Windows-form
 * start folder into a host path and turns the host path it returns back into Windows form through
 * the drive table. The file picker takes and returns host paths as they are.
 */
#include "foundation/windows/FolderBrowser.h"

#include "foundation/PathServices.h"
#include "foundation/windows/WindowPlacement.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/WinError.h"

#include <QFileDialog>

QString BrowseForFolder(QWidget* Handle, const QString& StartFrom, const QString& Info, bool NewFolder)
{
    QString start;
    // When StartFrom is empty or cannot become a host path, the dialog opens at the host folder of
    // "C:\"; if that fails too, the start is cleared and Qt's default folder is used.
    if (StartFrom.isEmpty() || FileSystem::toHostPath(StartFrom, start) != WinError::Success) {
        if (DriveTable::instance().toHost(QStringLiteral("C:\\"), start) != WinError::Success)
            start.clear();
    }
    QFileDialog dialog(Handle, Info, start);
    KeepOnScreen(&dialog);
    dialog.setObjectName(QStringLiteral("BrowseForFolderDlg"));
    dialog.setFileMode(QFileDialog::Directory);
    // The dialog of our own, so that the new-folder button can be left out.
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
    if (!NewFolder)
        options |= QFileDialog::ReadOnly;
    dialog.setOptions(options);
    if (!NewFolder) {
        // The button is looked up by its object name among the dialog's children; if no child has
        // that name, nothing is hidden.
        if (QWidget* button = dialog.findChild<QWidget*>(QStringLiteral("newFolderButton")))
            button->hide();
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // A chosen host path that lies on no drive maps to empty text here, and the caller gets the
    // same empty result as for a cancel.
    const QString folder = DriveTable::instance().toWindows(dialog.selectedFiles().constFirst());
    if (folder.isEmpty())
        return QString();
    return EnhancePath(folder);
}

QString ChooseFileName(QWidget* parent, const QString& title, const QString& directory, const QStringList& filters,
                       const QString& fileName, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
                       const QString& defaultSuffix)
{
    QFileDialog dlg(parent, title, directory);
    KeepOnScreen(&dlg);
    dlg.setNameFilters(filters);
    dlg.setDefaultSuffix(defaultSuffix);
    dlg.setAcceptMode(accept);
    dlg.setFileMode(mode);
    if (!fileName.isEmpty())
        dlg.selectFile(fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}
