#include "preview/windows/ShowLinkDlg.h"

#include "engine/Candidates.h"
#include "engine/CopyPipeline.h"
#include "foundation/DesktopIntegration.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TShowLinkDlg::TShowLinkDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShowLinkDlg"));
    setWindowTitle(QStringLiteral("File Type - ") + ExtractFileName(Parameters.ProfileName) +
                   QStringLiteral(" - Dorvan 7"));
    setFixedSize(744, 209);
    auto label = [this](const char* name, int x, int y, int w, bool bold) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y, w, 20);
        l->setTextFormat(Qt::PlainText);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(16, 16, 32, 32);
    Image->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32));
    Info1Lbl = label("Info1Lbl", 64, 16, 664, false);
    FriendlyNameLbl = label("FriendlyNameLbl", 72, 40, 656, true);
    Info2Lbl = label("Info2Lbl", 64, 64, 664, false);
    Info2Lbl->setText(QStringLiteral("The associated application is:"));
    ApplicationLbl = label("ApplicationLbl", 72, 88, 656, true);
    NameValueLabel(FriendlyNameLbl, QStringLiteral("File type"));
    NameValueLabel(ApplicationLbl, QStringLiteral("Associated application"));
    QuestionLbl = label("QuestionLbl", 64, 120, 664, false);
    QuestionLbl->setGeometry(64, 120, 664, 40);
    QuestionLbl->setWordWrap(true);
    QuestionLbl->setText(QStringLiteral("Do you want to add this file to the list of files to be excluded and set all "
                                        "files with this name to Skip?"));
    auto button = [this](const char* name, const QString& text, int x, int y, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, 80, 25);
        if (result)
            connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    AllBtn = button("AllBtn", QStringLiteral("Yes, as type"), 64, 169, mrAll);
    YesBtn = button("YesBtn", QStringLiteral("Yes"), 148, 169, mrYes);
    NoBtn = button("NoBtn", QStringLiteral("No"), 232, 169, mrNo);
    OKBtn = button("OKBtn", QStringLiteral("OK"), 64, 129, mrOk);
    OKBtn->hide();
    OpenBtn = button("OpenBtn", QStringLiteral("Open"), 648, 169, 0);
    connect(OpenBtn, &QPushButton::clicked, this, &TShowLinkDlg::OpenBtnClick);
    NoBtn->setDefault(true);
    NoBtn->setFocus();
    FixWindowSize(this);
}

QString TShowLinkDlg::FileName() const
{
    if (!pc)
        return {};
    if (pc->SrcFileInfo.Exists() && pc->Index >= 0 && pc->Index < Parameters.SrcDirectories.count())
        return Parameters.SrcDrive0 + Parameters.SrcDirectories[pc->Index] + pc->Filen + pc->Ext;
    if (pc->DestFileInfo.Exists() && pc->Index >= 0 && pc->Index < Parameters.DestDirectories.count())
        return Parameters.DestDrive0 + Parameters.DestDirectories[pc->Index] + pc->Filen + pc->Ext;
    return {};
}

void TShowLinkDlg::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TShowLinkDlg::FormShow()
{
    const QString ext = pc ? pc->Ext : QString();
    // A name without an extension is held with the extension "."; it has none to show.
    const QString shownExt = ext == QLatin1String(".") ? QString() : ext;
    Info1Lbl->setText(QStringLiteral("The type of files with the extension \"") + shownExt + QStringLiteral("\" is:"));
    if (InfoOnly) {
        QuestionLbl->hide();
        AllBtn->hide();
        YesBtn->hide();
        NoBtn->hide();
        OKBtn->show();
        OKBtn->setDefault(true);
        OKBtn->setFocus();
        OpenBtn->move(OpenBtn->x(), OpenBtn->y() - 40);
        setFixedSize(width(), height() - 40);
    }
    const QString file = FileName();
    // A name without an extension is held with the extension "."; the file itself has none.
    const QString real = file.endsWith(u'.') ? file.chopped(1) : file;
    QString name = real.isEmpty() ? QString() : GetFriendlyName(real);
    QString program = real.isEmpty() ? QString() : GetApplication(real);
    if (name.isEmpty() || program.isEmpty()) {
        QString linkName;
        QString linkProgram;
        if (GetLink(ext, linkName, linkProgram) >= 2) {
            if (name.isEmpty())
                name = linkName;
            if (program.isEmpty())
                program = linkProgram;
        }
    }
    if (name.isEmpty())
        name = QStringLiteral("<not defined>");
    if (program.isEmpty())
        program = QStringLiteral("<not set>");
    SetFittedCaption(FriendlyNameLbl, name);
    SetFittedCaption(ApplicationLbl, program);
}

void TShowLinkDlg::OpenBtnClick()
{
    if (!pc)
        return;
    if (pc->SrcFileInfo.Exists()) {
        QString file = FileName();
        if (file.endsWith(u'.'))
            file.chop(1);
        MyShellExecute(windowTitle(), file, true, QString());
        return;
    }
    if (!pc->DestFileInfo.Exists() || pc->Index < 0 || pc->Index >= Parameters.DestDirectories.count())
        return;
    bool canceled = false;
    quint32 ec = 0;
    QString result;
    DirectoryMakeTempFile(Parameters.DestDrive0, Parameters.DestDirectories[pc->Index], pc->Filen, pc->Ext,
                          pc->DestFileInfo.Size, Parameters, true, canceled, ec, result);
    if (!result.isEmpty())
        MyShellExecute(windowTitle(), result, true, QString());
}

void TShowLinkDlg::reject()
{
    done(mrCancel);
}
