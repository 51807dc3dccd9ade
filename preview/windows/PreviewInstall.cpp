/*
 * Connects the preview to the main window and lists the preview's windows in the window catalogue
 * with sample contents. InstallPreviewWindow points the user-interface seam's preview request at
 * ExecPreview, gives the main frame a factory for its preview configuration dialog, adds the
 * catalogue entry for the list itself and then calls listPreviewWindows for the dialogs opened
 * from inside it. Each catalogue entry is a callback that builds its window for an owner widget
 * when asked. The two printing entries also pass a second callback that closes the window again.
 */
#include "preview/windows/PreviewInstall.h"

#include "foundation/Parameters.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "foundation/windows/WindowCatalogue.h"
#include "mainwindow/windows/MainFrm.h"
#include "preview/PreviewModel.h"
#include "preview/windows/CompareNamesDlg.h"
#include "preview/windows/CurrentListDlg.h"
#include "preview/windows/FileNameInputDlg.h"
#include "preview/windows/HardcopyDlg.h"
#include "preview/windows/InfoWnd.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/ListRemoveDlg.h"
#include "preview/windows/MultiRenameDlg.h"
#include "preview/windows/PreviewDlg.h"
#include "preview/windows/ShowLinkDlg.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>

#include <memory>

namespace {

// The windows the preview opens from within its own, as it sets them up.
void listPreviewWindows()
{
    // Each modal entry builds its dialog on request and runs it with exec. The unique_ptr deletes
    // it when exec returns, so nothing stays behind between two openings.
    const auto modal = [](const QString& name, std::function<QDialog*(QWidget * owner)> make) {
        WindowCatalogue::add(name, [make](QWidget* owner) {
            std::unique_ptr<QDialog> dlg(make(owner));
            dlg->exec();
        });
    };
    modal(QStringLiteral("Rename"), [](QWidget* o) {
        auto* dlg = new TFileNameInputDlg(o);
        dlg->SrcLength = 24;
        dlg->DestLength = 24;
        dlg->SetName(QStringLiteral("Quarterly report of the accounts department.xlsx"));
        return dlg;
    });
    modal(QStringLiteral("Rename Several"), [](QWidget* o) {
        auto* dlg = new TMultiRenameDlg(o);
        dlg->SetRenameSource(true);
        dlg->AddMatch(nullptr, QStringLiteral("Holiday photos 2026\\IMG_0001.JPG"),
                      QStringLiteral("Holiday photos 2026\\img_0001.jpg"));
        dlg->AddMismatch(nullptr, QStringLiteral("Letters\\Application.docx"), QString());
        dlg->SetMatchLbl();
        dlg->SetMismatchLbl();
        return dlg;
    });
    // The actions are parented to the owner widget, so Qt deletes them with it.
    const auto compare = [](QWidget* o, const char* text) { return new QAction(QString::fromLatin1(text), o); };
    modal(QStringLiteral("Remove from List"), [compare](QWidget* o) {
        return new TListRemoveDlg(compare(o, "Compare externally"), compare(o, "Compare internally"), o);
    });
    modal(QStringLiteral("Do Not Copy"), [compare](QWidget* o) {
        return new TListUncopyDlg(compare(o, "Compare externally"), compare(o, "Compare internally"), o);
    });
    modal(QStringLiteral("Current List"), [](QWidget* o) {
        auto* dlg = new TCurrentListDlg(o);
        dlg->CountLbl->setText(QStringLiteral("2 files added."));
        dlg->NameLbl->setText(QStringLiteral("Current list of files to be excluded:"));
        dlg->SetEntries({QStringLiteral("*.tmp"), QStringLiteral("Documents\\Old drafts\\*.bak")});
        return dlg;
    });
    modal(QStringLiteral("Compare Names"), [](QWidget* o) {
        auto* dlg = new TCompareNamesDlg(o);
        dlg->Type1Lbl->setText(QStringLiteral("Source:"));
        dlg->Name1Lbl->setText(QStringLiteral("S:\\Documents\\Reports\\Quarterly Report.txt"));
        dlg->Type2Lbl->setText(QStringLiteral("Destination:"));
        dlg->Name2Lbl->setText(QStringLiteral("D:\\Backup\\Documents\\Reports\\quarterly report.txt"));
        dlg->ShowDiff = true;
        dlg->n3 = 41;
        dlg->n4 = 48;
        return dlg;
    });
    modal(QStringLiteral("File Type Question"), [](QWidget* o) { return new TShowLinkDlg(o); });
    modal(QStringLiteral("File Type"), [](QWidget* o) {
        auto* dlg = new TShowLinkDlg(o);
        dlg->InfoOnly = true;
        return dlg;
    });
    modal(QStringLiteral("Print"), [](QWidget* o) {
        // Static, so every opening reuses the same model and printer, and they outlive the dialog
        // that is given a reference and a pointer to them.
        static const cPreviewModel model;
        static QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        return new THardcopyDlg(model, o, &printer);
    });
    // The print progress, with the line of page details where the preview's settings ask for it.
    static QPointer<TInfoWnd> printing;
    for (const bool details : {false, true}) {
        WindowCatalogue::add(
            details ? QStringLiteral("Printing with Details") : QStringLiteral("Printing"),
            [details](QWidget* owner) {
                // Opening either entry first closes any printing window already shown, with or
                // without details.
                delete printing;
                // ShowExtra is changed only around the constructor and restored at once. The
                // window is built with or without the details line, while the stored setting keeps
                // its value.
                const bool shown = Parameters.ShowExtra;
                Parameters.ShowExtra = details;
                printing = new TInfoWnd(owner);
                Parameters.ShowExtra = shown;
                printing->TextLbl->setText(QStringLiteral("Printing preview on Office printer on the second floor"));
                printing->ExtraLbl->setText(QStringLiteral("Page 3 of 12"));
                // A range of 0 to 12 with the value 3 matches the sample line's page 3 of 12.
                printing->ProgressGge->setRange(0, 12);
                printing->ProgressGge->setValue(3);
                printing->show();
            },
            [] { delete printing; });
    }
}

} // namespace

bool ExecPreview(QWidget* owner)
{
    // The list dialog lives on the stack while exec runs. Only Accepted counts as OK, so closing
    // the window any other way returns false.
    TListDlg dlg(owner);
    return dlg.exec() == QDialog::Accepted;
}

void InstallPreviewWindow(TMainFrm& frm, WidgetUserInterface& ui)
{
    // Held in a QPointer, so if the frame is destroyed before a run asks for the preview, the
    // handler passes a null owner rather than a dangling one.
    QPointer<QWidget> owner(&frm);
    ui.handlers().showPreview = [owner] { return ExecPreview(owner.data()); };
    frm.setDialogFactory(TMainFrm::ConfigDialog::Preview, [](QWidget* p) { return std::make_unique<TPreviewDlg>(p); });
    // Goes through the user-interface seam rather than calling ExecPreview directly, so the
    // catalogue opens the list by the same request a run makes.
    WindowCatalogue::add(QStringLiteral("Preview List"), [](QWidget*) { UserInterface::instance().showPreview(); });
    listPreviewWindows();
}
