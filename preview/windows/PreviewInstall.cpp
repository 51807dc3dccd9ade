#include "preview/windows/PreviewInstall.h"

#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MainFrm.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/PreviewDlg.h"

#include <QPointer>

bool ExecPreview(QWidget* owner)
{
    TListDlg dlg(owner);
    return dlg.exec() == QDialog::Accepted;
}

void InstallPreviewWindow(TMainFrm& frm, WidgetUserInterface& ui)
{
    QPointer<QWidget> owner(&frm);
    ui.handlers().showPreview = [owner] { return ExecPreview(owner.data()); };
    frm.setDialogFactory(TMainFrm::ConfigDialog::Preview, [](QWidget* p) { return std::make_unique<TPreviewDlg>(p); });
}
