#include "config/windows/EmptyFilesDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/WindowPlacement.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

TEmptyFilesDlg::TEmptyFilesDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("EmptyFilesDlg"));
    setWindowTitle(QStringLiteral("Source - ") + ApplicationTitle());
    setFixedSize(380, 177);
    Image = new QLabel(this);
    Image->setGeometry(16, 16, 32, 32);
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto label = [this](const char* name, const QString& text, int y, int h) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(64, y, 300, h);
        l->setWordWrap(true);
        return l;
    };
    SituationLbl =
        label("SituationLbl", QStringLiteral("The three lists of files to be compared, enforced or deleted are empty."),
              16, 36);
    HintLbl =
        label("HintLbl",
              QStringLiteral("As long as the lists are empty you can leave the configuration only by Cancel."), 56, 36);
    QuestionLbl =
        label("QuestionLbl",
              QStringLiteral("Do you want to add *.*, i.e. all files, to the list of files to be compared?"), 96, 36);
    YesBtn = new QPushButton(QStringLiteral("Yes"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    YesBtn->setGeometry(140, 137, 72, 25);
    NoBtn = new QPushButton(QStringLiteral("No"), this);
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    NoBtn->setGeometry(216, 137, 72, 25);
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(mrNo); });
    YesBtn->setDefault(true);
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    FixWindowSize(this);
}

void TEmptyFilesDlg::reject()
{
    done(mrNo);
}
