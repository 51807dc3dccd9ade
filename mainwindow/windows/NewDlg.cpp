/*
 * Builds the three-button New File dialog. Each button gets an icon drawn by Pictures and ends the
 * dialog with its own result code, and F1 opens the help topic stored in MyHelpContext.
 */
#include "mainwindow/windows/NewDlg.h"

#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/Pictures.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace {

QPushButton* makeButton(QDialog* dlg, const QString& text, Pictures::ButtonKind picture, const char* name)
{
    auto* b = new QPushButton(text, dlg);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QIcon(Pictures::Button(picture, false)));
    b->setIconSize(QSize(24, 24));
    // With auto-default off, the focused button does not become the Enter target, so Enter keeps
    // going to the one button made default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TNewDlg::TNewDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewDlg"));
    setWindowTitle(QStringLiteral("New File"));
    MyHelpContext = QStringLiteral("Profile");
    ProfileBtn = makeButton(this, QStringLiteral("  &Profile"), Pictures::ButtonKind::File, "ProfileBtn");
    BatchFileBtn = makeButton(this, QStringLiteral("  &Batch file"), Pictures::ButtonKind::Configure, "BatchFileBtn");
    CancelBtn = makeButton(this, QStringLiteral("  &Cancel"), Pictures::ButtonKind::Exit, "CancelBtn");
    auto* row = new QHBoxLayout(this);
    row->addWidget(ProfileBtn);
    row->addWidget(BatchFileBtn);
    row->addWidget(CancelBtn);
    connect(ProfileBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(BatchFileBtn, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(CancelBtn, &QPushButton::clicked, this, &TNewDlg::reject);
    // The keyboard starts on the first choice, which Enter takes; Esc cancels.
    ProfileBtn->setDefault(true);
    ProfileBtn->setFocus();
    FixWindowSize(this);
}

void TNewDlg::reject()
{
    // Esc and the window's close button both come through reject(), so both end with mrCancel
    // rather than QDialog::Rejected.
    done(mrCancel);
}

void TNewDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 is caught before QDialog sees it; every other key, Enter and Esc included, goes on to
    // QDialog's own handling.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
