/*
 * Builds the applications dialog: a list of window titles and process names, a line edit holding
 * the search text, and buttons to verify, accept, cancel or get help. Clicking a list entry copies
 * it into the edit, and every change to the edit enables Verify only for a non-empty text. Verify
 * shows the text with its variables resolved. The caller reads AppText after the dialog returns.
 */
#include "mainwindow/windows/AppsDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/WatchedApplication.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Drops empty strings, sorts without regard to case, then removes exact duplicates, so names that
// differ only in case both stay.
QStringList sortedUnique(QStringList names)
{
    names.removeAll(QString());
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    return names;
}

} // namespace

TAppsDlg::TAppsDlg(const QString& appText, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AppsDlg"));
    MyHelpContext = QStringLiteral("Automation");
    setWindowTitle(QStringLiteral("Applications") + QStringLiteral(" - ") + ApplicationTitle());

    InstructionLbl = new QLabel(QStringLiteral("Here is a list of all currently running applications.\n\nSelect the "
                                               "desired application. Then remove the parts that do not belong to the "
                                               "name of the application from your selection."),
                                this);
    InstructionLbl->setWordWrap(true);
    AvailableLbl = new QLabel(QStringLiteral("Available applications:"), this);
    AvailableLst = new QListWidget(this);
    SelectedLbl = new QLabel(QStringLiteral("Selected application:"), this);
    SelectedEdt = new QLineEdit(this);
    VerifyBtn = new QPushButton(QStringLiteral("Verify"), this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    OKBtn->setDefault(true);
    const std::pair<QWidget*, const char*> names[] = {{InstructionLbl, "InstructionLbl"},
                                                      {AvailableLbl, "AvailableLbl"},
                                                      {AvailableLst, "AvailableLst"},
                                                      {SelectedLbl, "SelectedLbl"},
                                                      {SelectedEdt, "SelectedEdt"},
                                                      {VerifyBtn, "VerifyBtn"},
                                                      {OKBtn, "OKBtn"},
                                                      {CancelBtn, "CancelBtn"},
                                                      {HelpBtn, "HelpBtn"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));
    // The tooltip is set only when the program options ask for tooltips, and that option is read
    // once, at construction.
    if (Parameters.Programm.pTooltips)
        VerifyBtn->setToolTip(QStringLiteral("Verify search text"));
    SetLabelFor(AvailableLbl, AvailableLst);
    SetLabelFor(SelectedLbl, SelectedEdt);

    // Windows first, as the user sees them; then the processes, for programs without a window.
    AvailableLst->addItems(sortedUnique(WatchedApplication::windowTitles(true)));
    // Each group is sorted and deduplicated on its own, so a name that is both a window title and
    // a process name appears once in each group.
    AvailableLst->addItems(sortedUnique(WatchedApplication::processNames()));

    connect(AvailableLst, &QListWidget::itemClicked, this, &TAppsDlg::AvailableLstClick);
    connect(SelectedEdt, &QLineEdit::textChanged, this, &TAppsDlg::SelectedEdtChange);
    connect(VerifyBtn, &QPushButton::clicked, this, &TAppsDlg::VerifyBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    SelectedEdt->setText(appText);
    // setText emits textChanged only when the text actually changes, so with an empty appText
    // nothing fires; this call makes Verify start disabled in that case too.
    SelectedEdtChange();

    auto* top = new QVBoxLayout(this);
    top->addWidget(InstructionLbl);
    top->addWidget(AvailableLbl);
    top->addWidget(AvailableLst, 1);
    top->addWidget(SelectedLbl);
    auto* selected = new QHBoxLayout;
    selected->addWidget(SelectedEdt, 1);
    selected->addWidget(VerifyBtn);
    top->addLayout(selected);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    top->addLayout(buttons);
    resize(480, 420);
    FixWindowSize(this);
}

QString TAppsDlg::AppText() const
{
    return SelectedEdt->text();
}

// Takes the item the click made current, because this slot receives no argument from itemClicked.
void TAppsDlg::AvailableLstClick()
{
    if (QListWidgetItem* item = AvailableLst->currentItem())
        SelectedEdt->setText(item->text());
}

void TAppsDlg::SelectedEdtChange()
{
    // Verify is enabled exactly when the edit holds any text; text made only of spaces counts as
    // text.
    VerifyBtn->setEnabled(!SelectedEdt->text().isEmpty());
}

void TAppsDlg::VerifyBtnClick()
{
    UserInterface::MessageRequest r;
    r.caption = windowTitle();
    // Shows the text after ResolveVariables, which is the form the watch searches for; the edit
    // itself keeps the unresolved text.
    r.text = QStringLiteral("The text to be searched for is:\r\r") + ResolveVariables(SelectedEdt->text());
    r.kind = UserInterface::MessageKind::Information;
    r.buttons = UserInterface::Ok;
    UserInterface::instance().messageBox(r);
}

void TAppsDlg::keyPressEvent(QKeyEvent* event)
{
    // Plain F1 opens this dialog's help; F1 with a modifier, and every other key, go to QDialog,
    // which handles Escape and Enter.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
