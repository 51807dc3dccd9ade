/*
 * Builds the question shown when the compare, enforce and delete lists are all empty: a question
 * picture beside three wrapping texts and two centred buttons. Yes ends the dialog with mrYes and
 * No with mrNo. The close box and Escape go through `reject`, which also ends with mrNo, so `exec`
 * returns only those two values.
 */
#include "config/windows/EmptyFilesDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/WindowPlacement.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TEmptyFilesDlg::TEmptyFilesDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("EmptyFilesDlg"));
    setWindowTitle(QStringLiteral("Source - ") + ApplicationTitle());
    Image = new QLabel(this);
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Image->setAccessibleName(QStringLiteral("Question"));
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        return l;
    };
    SituationLbl = label("SituationLbl",
                         QStringLiteral("The three lists of files to be compared, enforced or deleted are empty."));
    HintLbl = label("HintLbl",
                    QStringLiteral("As long as the lists are empty you can leave the configuration only by Cancel."));
    QuestionLbl = label("QuestionLbl",
                        QStringLiteral("Do you want to add *.*, i.e. all files, to the list of files to be compared?"));
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Both buttons are at least 72 pixels wide, which gives Yes and No the same width unless a
        // caption needs more.
        b->setMinimumWidth(qMax(72, b->sizeHint().width())); // at least as wide as its caption needs
        return b;
    };
    YesBtn = button("YesBtn", QStringLiteral("Yes"));
    NoBtn = button("NoBtn", QStringLiteral("No"));
    // `done` ends the modal loop, and its value becomes the return value of `exec` in the caller.
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(mrNo); });
    // Enter answers Yes.
    YesBtn->setDefault(true);

    // The picture beside the texts, which wrap at the window's width; the buttons below them.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    for (QLabel* l : {SituationLbl, HintLbl, QuestionLbl})
        texts->addWidget(l);
    texts->addSpacing(4);
    auto* buttons = new QHBoxLayout;
    // Equal stretches on both sides centre the two buttons under the texts.
    buttons->addStretch(1);
    buttons->addWidget(YesBtn);
    buttons->addWidget(NoBtn);
    buttons->addStretch(1);
    texts->addLayout(buttons);
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    LayPictureBesideTexts(this, Image, texts, 380);
}

// Escape and the close box end with mrNo, as the No button does.
void TEmptyFilesDlg::reject()
{
    done(mrNo);
}
