/*
 * Hands the main window a factory for each configuration dialog, so that it builds each dialog
 * only when it is opened. It also adds three catalogue entries that open the disk,
 * empty-directories and empty-files questions, and it installs the application picker that the
 * options dialog calls. The destination factory and the picker keep a reference to `frm`, so the
 * main window must outlive every use of them.
 */
#include "config/windows/ConfigInstall.h"

#include "config/windows/BatchOptionsDlg.h"
#include "config/windows/BatchProfilesDlg.h"
#include "config/windows/DestinationDlg.h"
#include "config/windows/DiskDlg.h"
#include "config/windows/EmptyDirectoriesDlg.h"
#include "config/windows/EmptyFilesDlg.h"
#include "config/windows/ExpressSetupDlg.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/ProgrammDlg.h"
#include "config/windows/SourceDlg.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/WindowCatalogue.h"
#include "mainwindow/windows/AppsDlg.h"
#include "mainwindow/windows/MainFrm.h"

void InstallConfigDialogs(TMainFrm& frm, WidgetUserInterface& /*ui*/)
{
    // Each dialog registers its factory here as it lands.
    frm.setDialogFactory(TMainFrm::ConfigDialog::ExpressSetup,
                         [](QWidget* p) { return std::make_unique<TExpressSetupDlg>(p); });
    frm.setDialogFactory(TMainFrm::ConfigDialog::Profiles,
                         [](QWidget* p) { return std::make_unique<TBatchProfilesDlg>(p); });
    frm.setDialogFactory(TMainFrm::ConfigDialog::Source, [](QWidget* p) { return std::make_unique<TSourceDlg>(p); });
    frm.setDialogFactory(TMainFrm::ConfigDialog::Destination,
                         [&frm](QWidget* p) { return TDestinationDlg::Create(frm, p); });
    frm.setDialogFactory(TMainFrm::ConfigDialog::Options, [](QWidget* p) { return std::make_unique<TOptionsDlg>(p); });
    frm.setDialogFactory(TMainFrm::ConfigDialog::BatchOptions,
                         [](QWidget* p) { return std::make_unique<TBatchOptionsDlg>(p); });
    frm.setDialogFactory(TMainFrm::ConfigDialog::Program, [](QWidget* p) { return std::make_unique<TProgrammDlg>(p); });
    // The questions the source, destination and express setup dialogs ask from within theirs.
    WindowCatalogue::add(QStringLiteral("Disk"), [](QWidget* owner) {
        TDiskDlg disk(QStringLiteral("E:"), owner);
        disk.exec();
    });
    WindowCatalogue::add(QStringLiteral("Empty Directories"), [](QWidget* owner) {
        TEmptyDirectoriesDlg question(owner);
        // The caption is set through SetFittedCaption rather than setText, so the long directory
        // path is fitted to the label.
        SetFittedCaption(question.DirectoryLbl, QStringLiteral("\\Documents\\Projects\\Archive 2026\\"));
        question.exec();
    });
    WindowCatalogue::add(QStringLiteral("Empty Files"), [](QWidget* owner) {
        TEmptyFilesDlg question(owner);
        question.exec();
    });
    // Runs the picker through the main window's ExecDialog. On cancel it returns false and leaves
    // `searchText` as it was; on OK it replaces `searchText` with the picked application's text
    // and returns true.
    TOptionsDlg::AppsPicker = [&frm](QWidget* parent, QString& searchText) {
        TAppsDlg picker(searchText, parent);
        if (frm.ExecDialog(picker) != QDialog::Accepted)
            return false;
        searchText = picker.AppText();
        return true;
    };
}
