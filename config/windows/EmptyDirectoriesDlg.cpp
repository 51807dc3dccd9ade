#include "config/windows/EmptyDirectoriesDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/WindowPlacement.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

TEmptyDirectoriesDlg::TEmptyDirectoriesDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("EmptyDirectoriesDlg"));
    setWindowTitle(QStringLiteral("Source - ") + ApplicationTitle());
    setFixedSize(380, 196);
    Image = new QLabel(this);
    Image->setGeometry(16, 16, 32, 32);
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto label = [this](const char* name, const QString& text, int x, int y, int w, int h) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y, w, h);
        return l;
    };
    SituationLbl =
        label("SituationLbl", QStringLiteral("The list of directories to be searched is empty."), 64, 16, 300, 20);
    HintLbl =
        label("HintLbl", QStringLiteral("As long as the list is empty you can leave the configuration only by Cancel."),
              64, 40, 300, 33);
    HintLbl->setWordWrap(true);
    SelectedLbl = label("SelectedLbl", QStringLiteral("This is your current selection:"), 64, 80, 300, 20);
    DirectoryLbl = label("DirectoryLbl", QString(), 72, 104, 292, 20);
    DirectoryLbl->setTextFormat(Qt::PlainText);
    QFont bold = DirectoryLbl->font();
    bold.setBold(true);
    DirectoryLbl->setFont(bold);
    QuestionLbl =
        label("QuestionLbl", QStringLiteral("Do you want to add this selection to the list?"), 64, 128, 300, 20);
    auto button = [this](const char* name, const QString& text, int x, int w, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 156, w, 25);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    AllBtn = button("AllBtn", QStringLiteral("Yes, with subdirectories"), 64, 156, mrAll);
    YesBtn = button("YesBtn", QStringLiteral("Yes"), 224, 68, mrYes);
    NoBtn = button("NoBtn", QStringLiteral("No"), 296, 68, mrNo);
    AllBtn->setDefault(true);
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    FixWindowSize(this);
}

void TEmptyDirectoriesDlg::reject()
{
    done(mrNo);
}
