/*
 * Builds the question shown when the list of directories to search is empty: a question picture
 * beside texts that wrap, a bold one-line path that the caller fills in, and three buttons. Each
 * button ends the dialog with its own result, so `exec` returns mrAll, mrYes or mrNo. The close
 * box and Escape go through `reject`, which also ends with mrNo, so the caller never has to handle
 * a fourth answer.
 */
#include "config/windows/EmptyDirectoriesDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/WindowPlacement.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TEmptyDirectoriesDlg::TEmptyDirectoriesDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("EmptyDirectoriesDlg"));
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
    SituationLbl = label("SituationLbl", QStringLiteral("The list of directories to be searched is empty."));
    HintLbl = label("HintLbl",
                    QStringLiteral("As long as the list is empty you can leave the configuration only by Cancel."));
    SelectedLbl = label("SelectedLbl", QStringLiteral("This is your current selection:"));
    // A path on one line, shortened in its middle to the width there is (the caller fits it).
    DirectoryLbl = new QLabel(this);
    DirectoryLbl->setObjectName(QStringLiteral("DirectoryLbl"));
    DirectoryLbl->setTextFormat(Qt::PlainText);
    // An ignored horizontal size policy lets the label be narrower than its full text, so a long
    // path never widens the dialog.
    DirectoryLbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = DirectoryLbl->font();
    bold.setBold(true);
    DirectoryLbl->setFont(bold);
    QuestionLbl = label("QuestionLbl", QStringLiteral("Do you want to add this selection to the list?"));
    // Each button is at least `width` pixels wide (156 or 68 here) unless its caption needs more.
    // A click ends the dialog with `result`, which becomes the return value of `exec`.
    auto button = [this](const char* name, const QString& text, int width, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(qMax(width, b->sizeHint().width())); // at least as wide as its caption needs
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    AllBtn = button("AllBtn", QStringLiteral("Yes, with subdirectories"), 156, mrAll);
    YesBtn = button("YesBtn", QStringLiteral("Yes"), 68, mrYes);
    NoBtn = button("NoBtn", QStringLiteral("No"), 68, mrNo);
    // Enter chooses "with subdirectories".
    AllBtn->setDefault(true);

    // The picture beside the texts, which wrap at the window's width; the buttons below them.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(SituationLbl);
    texts->addWidget(HintLbl);
    texts->addSpacing(4);
    texts->addWidget(SelectedLbl);
    auto* directory = new QHBoxLayout;
    // The path is indented 8 pixels, and its stretch of 1 gives it all the rest of the row's
    // width.
    directory->addSpacing(8);
    directory->addWidget(DirectoryLbl, 1);
    texts->addLayout(directory);
    texts->addWidget(QuestionLbl);
    texts->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {AllBtn, YesBtn, NoBtn})
        buttons->addWidget(b);
    // The stretch after the buttons keeps them on the left.
    buttons->addStretch(1);
    texts->addLayout(buttons);
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    LayPictureBesideTexts(this, Image, texts, 380);
}

// Escape and the close box both arrive here.
void TEmptyDirectoriesDlg::reject()
{
    // Ending with mrNo rather than Rejected makes closing the window read as the "No" button.
    done(mrNo);
}
