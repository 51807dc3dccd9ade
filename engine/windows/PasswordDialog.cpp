/*
 * Builds and runs the modal login prompt for a network share. ExecPasswordDialog creates a fresh
 * dialog for each question, fills the remote label and both fields, runs it, and copies the texts
 * back only on OK. While the dialog runs, EdtChange keeps the Evaluate and OK buttons in step with
 * the fields, and OKBtnClick refuses either field that resolves to empty. An event filter on every
 * child sends key events to the Caps Lock hint and the F1 help. The global PasswordDlg points at
 * the live dialog, and the destructor clears it.
 */
#include "engine/windows/PasswordDialog.h"

#include "engine/windows/KeyDlg.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TPasswordDlg* PasswordDlg = nullptr;

namespace {

// Gives a widget its object name so that it can be found by name, and returns it so creation and
// naming fit in one expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// An error box of the prompt, captioned like the run's boxes, help topic "Variables".
void refuse(const QString& text)
{
    // The box goes through the user-interface seam rather than a QMessageBox, so it is shown the
    // same way as the run's other boxes.
    UserInterface::MessageRequest request;
    request.caption = RunCaption();
    request.text = text;
    request.kind = UserInterface::MessageKind::Error;
    request.buttons = UserInterface::Ok | UserInterface::Help;
    request.helpTopic = QStringLiteral("Variables");
    UserInterface::instance().messageBox(request);
}

} // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    // With CustomizeWindowHint and only WindowTitleHint, the window keeps a title bar but has no
    // close, minimise or maximise buttons, so the user leaves through OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Login - ") + RunCaption());
    InstructionsLbl =
        named(new QLabel(QStringLiteral("Please enter user name and password for:"), this), "InstructionsLbl");
    RemoteLbl = named(new QLabel(this), "RemoteLbl");
    QFont bold = RemoteLbl->font();
    bold.setBold(true);
    RemoteLbl->setFont(bold);
    UserNameLbl = named(new QLabel(QStringLiteral("User name:"), this), "UserNameLbl");
    PasswordLbl = named(new QLabel(QStringLiteral("Password:"), this), "PasswordLbl");
    CapsLockLbl = named(new QLabel(QStringLiteral("Caps Lock is on."), this), "CapsLockLbl");
    CapsLockLbl->setVisible(false);
    UserNameEdt = named(new QLineEdit(this), "UserNameEdt");
    PasswordEdt = named(new QLineEdit(this), "PasswordEdt");
    PasswordEdt->setEchoMode(QLineEdit::Password);
    UserNameBtn = named(new QPushButton(QStringLiteral("Evaluate"), this), "UserNameBtn");
    PasswordBtn = named(new QPushButton(QStringLiteral("Evaluate"), this), "PasswordBtn");
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    // With auto-default off on every button and OK as the default, Enter in either field presses
    // OK, and only while OK is enabled.
    for (QPushButton* b : {UserNameBtn, PasswordBtn, OKBtn, CancelBtn, HelpBtn})
        b->setAutoDefault(false);
    OKBtn->setDefault(true);
    SetLabelFor(UserNameLbl, UserNameEdt);
    SetLabelFor(PasswordLbl, PasswordEdt);
    NameValueLabel(RemoteLbl, QStringLiteral("Remote"));
    // The two Evaluate buttons, told apart by the field each one evaluates.
    UserNameBtn->setAccessibleName(QStringLiteral("Evaluate user name"));
    PasswordBtn->setAccessibleName(QStringLiteral("Evaluate password"));
    // These start disabled. ExecPasswordDialog's setText calls emit textChanged for non-empty
    // texts, which runs EdtChange. An empty preset emits nothing and leaves the buttons disabled,
    // which is the right state for it.
    UserNameBtn->setEnabled(false);
    PasswordBtn->setEnabled(false);
    OKBtn->setEnabled(false);
    if (Parameters.Programm.pTooltips) {
        UserNameBtn->setToolTip(QStringLiteral("Show what the user name evaluates to"));
        PasswordBtn->setToolTip(QStringLiteral("Show what the password evaluates to"));
    }

    connect(UserNameEdt, &QLineEdit::textChanged, this, &TPasswordDlg::EdtChange);
    connect(PasswordEdt, &QLineEdit::textChanged, this, &TPasswordDlg::EdtChange);
    connect(UserNameBtn, &QPushButton::clicked, this, [this] { Evaluate(RunCaption(), UserNameEdt->text()); });
    connect(PasswordBtn, &QPushButton::clicked, this, [this] { Evaluate(RunCaption(), PasswordEdt->text()); });
    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    // Only the children that exist at this point get the filter. Every widget is created above, so
    // all of them are covered; a widget added later would not see F1 or the Caps Lock update.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // Row by row: each field, then its Evaluate button.
    setTabOrder(UserNameEdt, UserNameBtn);
    setTabOrder(UserNameBtn, PasswordEdt);
    setTabOrder(PasswordEdt, PasswordBtn);

    auto* grid = new QGridLayout;
    grid->addWidget(UserNameLbl, 0, 0);
    grid->addWidget(UserNameEdt, 0, 1);
    grid->addWidget(UserNameBtn, 0, 2);
    grid->addWidget(PasswordLbl, 1, 0);
    grid->addWidget(PasswordEdt, 1, 1);
    grid->addWidget(PasswordBtn, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CapsLockLbl, 1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(InstructionsLbl);
    main->addWidget(RemoteLbl);
    main->addLayout(grid);
    main->addLayout(buttons);
    FixWindowSize(this);
}

TPasswordDlg::~TPasswordDlg()
{
    if (PasswordDlg == this)
        PasswordDlg = nullptr;
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    // The window is centred before the base class shows it, and raised after, so it appears in
    // place and on top.
    CentreWindowOnScreen(this);
    QDialog::showEvent(event);
    BringToFront(this);
    // A preset user name sends the cursor straight to the password, as in the Login sample, which
    // presets only the user name.
    if (UserNameEdt->text().isEmpty())
        UserNameEdt->setFocus();
    else
        PasswordEdt->setFocus();
    UpdateCapsLock();
}

void TPasswordDlg::UpdateCapsLock()
{
    // The probe is optional. Without one the hint stays hidden rather than guessing the key state.
    CapsLockLbl->setVisible(TKeyDlg::CapsLockProbe && TKeyDlg::CapsLockProbe());
}

bool TPasswordDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The form sees every key first: Caps Lock is shown afresh and F1 opens the help.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        UpdateCapsLock();
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            ShowHelp(MyHelpContext);
            // Returning true consumes F1, so the focused field or button never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Covers keys that reach the dialog itself, either when no child has focus or when a child leaves
// the key unhandled. The same Caps Lock and F1 handling applies here.
void TPasswordDlg::keyPressEvent(QKeyEvent* event)
{
    UpdateCapsLock();
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPasswordDlg::EdtChange()
{
    // Evaluate is enabled only when its field holds a variable. OK needs both raw texts to be
    // non-empty. What they resolve to is checked only when OK is clicked.
    UserNameBtn->setEnabled(ContainsVariable(UserNameEdt->text()));
    PasswordBtn->setEnabled(ContainsVariable(PasswordEdt->text()));
    OKBtn->setEnabled(!UserNameEdt->text().isEmpty() && !PasswordEdt->text().isEmpty());
}

void TPasswordDlg::OKBtnClick()
{
    // A field holding only a variable that resolves to empty passes EdtChange but is refused here.
    // OK is then disabled until the next edit runs EdtChange again.
    if (ResolveVariables(UserNameEdt->text()).isEmpty()) {
        refuse(QStringLiteral("The user name must not be empty."));
        OKBtn->setEnabled(false);
        UserNameEdt->setFocus();
        return;
    }
    if (ResolveVariables(PasswordEdt->text()).isEmpty()) {
        refuse(QStringLiteral("The password must not be empty."));
        OKBtn->setEnabled(false);
        PasswordEdt->setFocus();
        return;
    }
    accept();
}

bool ExecPasswordDialog(const QString& remote, QString& userName, QString& password)
{
    // The unique_ptr deletes the dialog on every return path. Its destructor then resets
    // PasswordDlg, so the global is non-null only while exec runs.
    auto dialog = std::make_unique<TPasswordDlg>(QApplication::activeWindow());
    PasswordDlg = dialog.get();
    dialog->RemoteLbl->setText(remote);
    dialog->UserNameEdt->setText(userName);
    dialog->PasswordEdt->setText(password);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // The texts returned are as typed, with variables not yet resolved. On Cancel both references
    // keep their old values.
    userName = dialog->UserNameEdt->text();
    password = dialog->PasswordEdt->text();
    return true;
}
