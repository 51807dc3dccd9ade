/*
 * Builds a fixed-width Yes/No question dialog with a question icon, the situation, a hint, two
 * compare buttons and the question. The compare buttons mirror two actions of the preview, taking
 * their captions and enabled states once at construction. Pressing one triggers its action while
 * the button is disabled. Yes and No end the dialog with mrYes or mrNo. The two subclasses only
 * supply the situation and question texts and an object name.
 */
#include "preview/windows/ListRemoveDlg.h"

#include "foundation/Problems.h"
#include "foundation/windows/WindowPlacement.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TListQuestionDlg::TListQuestionDlg(const QString& situation, const QString& question, QAction* compareExternally,
                                   QAction* compareInternally, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rename - ") + RunCaption());
    // A generic lambda, so each call returns the widget's own pointer type after naming it.
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    const auto label = [&](const char* name, const QString& text) {
        QLabel* l = named(new QLabel(text, this), name);
        l->setWordWrap(true);
        // Plain text, so the situation and question are never read as rich text.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    Image = named(new QLabel(this), "Image");
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Image->setFixedSize(32, 32);
    Image->setAccessibleName(QStringLiteral("Question"));
    SituationLbl = label("SituationLbl", situation);
    HintLbl = label("HintLbl", QStringLiteral("For additional certainty you can have this file pair's contents "
                                              "compared:"));
    QuestionLbl = label("QuestionLbl", question);
    const auto button = [&](const char* name, const QString& text) { return named(new QPushButton(text, this), name); };
    // Compare1Btn compares internally, Compare2Btn with the program of the options.
    Compare1Btn = button("Compare1Btn", compareInternally ? compareInternally->text() : QString());
    Compare2Btn = button("Compare2Btn", compareExternally ? compareExternally->text() : QString());
    Compare1Btn->setEnabled(compareInternally && compareInternally->isEnabled());
    Compare2Btn->setEnabled(compareExternally && compareExternally->isEnabled());
    // The action pointer is captured as given; compare returns at once when it is null.
    connect(Compare1Btn, &QPushButton::clicked, this,
            [this, compareInternally] { compare(Compare1Btn, compareInternally); });
    connect(Compare2Btn, &QPushButton::clicked, this,
            [this, compareExternally] { compare(Compare2Btn, compareExternally); });
    YesBtn = button("YesBtn", QStringLiteral("Yes"));
    NoBtn = button("NoBtn", QStringLiteral("No"));
    // Yes is both default and focused, so Enter answers Yes.
    YesBtn->setDefault(true);
    // Closing by Escape or the title bar ends through QDialog's reject instead, with neither mrYes
    // nor mrNo.
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(mrNo); });

    auto* compares = new QHBoxLayout;
    compares->addWidget(Compare1Btn);
    compares->addWidget(Compare2Btn);
    compares->addStretch(1);
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    answers->addWidget(YesBtn);
    answers->addWidget(NoBtn);
    auto* text = new QVBoxLayout;
    text->addWidget(SituationLbl);
    text->addSpacing(6);
    text->addWidget(HintLbl);
    text->addLayout(compares);
    text->addSpacing(6);
    text->addWidget(QuestionLbl);
    // The icon goes top-left, the texts to its right taking all extra width, and the answers in a
    // row spanning both columns.
    auto* grid = new QGridLayout(this);
    grid->addWidget(Image, 0, 0, Qt::AlignTop);
    grid->addLayout(text, 0, 1);
    grid->addLayout(answers, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setFixedWidth(400);
    // Tab runs from the compare buttons to Yes, then No.
    setTabOrder(Compare1Btn, Compare2Btn);
    setTabOrder(Compare2Btn, YesBtn);
    setTabOrder(YesBtn, NoBtn);
    YesBtn->setFocus();
    FixWindowSize(this);
}

void TListQuestionDlg::compare(QPushButton* button, QAction* item)
{
    if (!item)
        return;
    // The state is remembered and the button disabled, so it cannot be pressed again while its
    // comparison runs.
    const bool enabled = button->isEnabled();
    button->setEnabled(false);
    // The comparison may run its own event loop; the dialog may be gone when it returns.
    const QPointer<QPushButton> guard(button);
    item->trigger();
    // The earlier state is restored only if the button still exists.
    if (guard)
        guard->setEnabled(enabled);
}

TListRemoveDlg::TListRemoveDlg(QAction* compareExternally, QAction* compareInternally, QWidget* parent)
    : TListQuestionDlg(QStringLiteral("This file pair has identical sizes and date-time stamps."),
                       QStringLiteral("Do you want to remove this file pair from the preview?"), compareExternally,
                       compareInternally, parent)
{
    setObjectName(QStringLiteral("ListRemoveDlg"));
}

TListUncopyDlg::TListUncopyDlg(QAction* compareExternally, QAction* compareInternally, QWidget* parent)
    : TListQuestionDlg(QStringLiteral("This file pair has identical sizes and date-time stamps. It only differs in "
                                      "the properties (= attributes, permissions, owner)."),
                       QStringLiteral("Do you want to mark this file pair so that only the properties will be "
                                      "transferred but not the contents?"),
                       compareExternally, compareInternally, parent)
{
    setObjectName(QStringLiteral("ListUncopyDlg"));
}
