/*
 * Asks for a new file name and shows, while it is typed, how long the name makes the full path on
 * the source side and on the destination side. The caller sets SrcLength and DestLength, then
 * calls SetName. Every text change runs InputEdtChange, which adds the name's length to each
 * directory length and enables OK only for a non-empty name. The window has a fixed size taken
 * from its layout.
 */
#include "preview/windows/FileNameInputDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "preview/windows/DialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFileNameInputDlg::TFileNameInputDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FileNameInputDlg"));
    // No system menu: OK and Cancel close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Rename - ") + RunCaption());
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    PromptLbl = named(new QLabel(QStringLiteral("New name:"), this), "PromptLbl");
    InputEdt = named(new QLineEdit(this), "InputEdt");
    InputEdt->setMinimumWidth(420);
    PromptLbl->setBuddy(InputEdt);
    Count1aLbl = named(new QLabel(QStringLiteral("Characters in the source:"), this), "Count1aLbl");
    Count1bLbl = named(new QLabel(QStringLiteral("0"), this), "Count1bLbl");
    Count2aLbl = named(new QLabel(QStringLiteral("Characters in the destination:"), this), "Count2aLbl");
    Count2bLbl = named(new QLabel(QStringLiteral("0"), this), "Count2bLbl");
    NameValueLabel(Count1bLbl, QStringLiteral("Characters in the source"));
    NameValueLabel(Count2bLbl, QStringLiteral("Characters in the destination"));
    // Right alignment keeps the digits of both counts lined up under each other.
    for (QLabel* l : {Count1bLbl, Count2bLbl})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const cDialogButtons buttons = MakeDialogButtons(this, this, [this] { HelpBtnClick(); });
    OKBtn = buttons.OK;
    CancelBtn = buttons.Cancel;
    HelpBtn = buttons.Help;
    connect(InputEdt, &QLineEdit::textChanged, this, &TFileNameInputDlg::InputEdtChange);

    auto* counts = new QGridLayout;
    counts->addWidget(Count1aLbl, 0, 0);
    counts->addWidget(Count1bLbl, 0, 1);
    counts->addWidget(Count2aLbl, 1, 0);
    counts->addWidget(Count2bLbl, 1, 1);
    // Column 2 takes all spare width, so the captions and counts stay packed at the left.
    counts->setColumnStretch(2, 1);
    counts->setColumnMinimumWidth(1, 48);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PromptLbl);
    layout->addWidget(InputEdt);
    layout->addLayout(counts);
    layout->addSpacing(8);
    layout->addLayout(buttons.Row);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Runs before the caller sets anything, so with empty text and zero lengths it shows 0 and 0
    // and leaves OK disabled.
    InputEdtChange();
    FixWindowSize(this);
}

void TFileNameInputDlg::SetName(const QString& name)
{
    InputEdt->setText(name);
    // (size + 1) / 2 puts the caret in the middle, rounding up: 5 characters give position 3 and 4
    // characters give position 2.
    InputEdt->setCursorPosition(int((name.size() + 1) / 2));
    InputEdt->deselect();
    // setText signals only a real change of text; this direct call keeps the counts in step with
    // lengths set since, even for the same name.
    InputEdtChange();
}

void TFileNameInputDlg::InputEdtChange()
{
    // Example: SrcLength 20, DestLength 25 and a 10-character name show 30 and 35.
    const qsizetype L = InputEdt->text().size();
    Count1bLbl->setText(QString::number(SrcLength + L));
    Count2bLbl->setText(QString::number(DestLength + L));
    // An empty name cannot be accepted, so OK stays disabled until a character is typed.
    OKBtn->setEnabled(L > 0);
}

void TFileNameInputDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}
