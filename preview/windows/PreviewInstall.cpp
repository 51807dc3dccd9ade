#include "preview/windows/PreviewInstall.h"

#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MainFrm.h"
#include "preview/windows/ListDlg.h"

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
}
