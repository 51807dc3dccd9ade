/*
 * Opens the shortcut dialog through MainFrm's Configure under the key SHORTCUT, once a main window
 * exists and may open it; the factory disables the Automation label and button before handing the
 * dialog over.
 */
#include "config/windows/ShortcutFromOptions.h"

#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/ShortcutDlg.h"

#include <QLabel>
#include <QPushButton>

void OpenShortcutFromOptions()
{
    if (!MainFrm || !MainFrm->CanOpen(TMainFrm::ConfigDialog::Shortcut))
        return;
    MainFrm->Configure(QStringLiteral("SHORTCUT"), false,
                       [](QWidget* parent) {
                           auto dlg = std::make_unique<TShortcutDlg>(parent);
                           dlg->AutomationLbl->setEnabled(false);
                           dlg->AutomationBtn->setEnabled(false);
                           return std::unique_ptr<QDialog>(dlg.release());
                       },
                       {});
}
