/*
 * Shows the file type and the associated application of the file of the pair `pc`, and asks
 * whether to exclude it and set the files with this name to Skip. Each answer button closes the
 * dialog with its mr code; Escape closes it with mrCancel. Open starts the file itself, or a
 * temporary copy of the destination file. FormShow fills the texts on the first show only, so `pc`
 * and `InfoOnly` must be set before the dialog is shown.
 */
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
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TShowLinkDlg::TShowLinkDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShowLinkDlg"));
    setWindowTitle(QStringLiteral("File Type - ") + ExtractFileName(Parameters.ProfileName) +
                   QStringLiteral(" - Dorvan 7"));
    // Bold labels ignore their width hint, so a long name does not widen the window;
    // SetFittedCaption later shortens it to fit. Plain labels wrap instead.
    auto label = [this](const char* name, bool bold) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        if (bold) {
            // A name on one line, shortened in its middle to the width there is.
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            l->setWordWrap(true);
        }
        return l;
    };
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32));
    Image->setAccessibleName(QStringLiteral("File type"));
    Info1Lbl = label("Info1Lbl", false);
    FriendlyNameLbl = label("FriendlyNameLbl", true);
    Info2Lbl = label("Info2Lbl", false);
    Info2Lbl->setText(QStringLiteral("The associated application is:"));
    ApplicationLbl = label("ApplicationLbl", true);
    NameValueLabel(FriendlyNameLbl, QStringLiteral("File type"));
    NameValueLabel(ApplicationLbl, QStringLiteral("Associated application"));
    QuestionLbl = label("QuestionLbl", false);
    QuestionLbl->setText(QStringLiteral("Do you want to add this file to the list of files to be excluded and set all "
                                        "files with this name to Skip?"));
    // A result of 0 connects no closing handler; Open relies on this and stays open after a click.
    auto button = [this](const char* name, const QString& text, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(qMax(80, b->sizeHint().width())); // at least as wide as its caption needs
        if (result)
            connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    AllBtn = button("AllBtn", QStringLiteral("Yes, as type"), mrAll);
    YesBtn = button("YesBtn", QStringLiteral("Yes"), mrYes);
    NoBtn = button("NoBtn", QStringLiteral("No"), mrNo);
    OKBtn = button("OKBtn", QStringLiteral("OK"), mrOk);
    // OK replaces the three answers only in InfoOnly mode, which FormShow sets up.
    OKBtn->hide();
    OpenBtn = button("OpenBtn", QStringLiteral("Open"), 0);
    connect(OpenBtn, &QPushButton::clicked, this, &TShowLinkDlg::OpenBtnClick);
    // No is the default answer, so Enter changes nothing.
    NoBtn->setDefault(true);
    NoBtn->setFocus();

    // The picture beside the texts, which wrap at the window's width; the answers below them, with
    // Open at the right.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const auto indented = [texts](QLabel* l) {
        auto* row = new QHBoxLayout;
        row->addSpacing(8);
        row->addWidget(l, 1);
        texts->addLayout(row);
    };
    texts->addWidget(Info1Lbl);
    indented(FriendlyNameLbl);
    texts->addWidget(Info2Lbl);
    indented(ApplicationLbl);
    texts->addSpacing(8);
    texts->addWidget(QuestionLbl);
    texts->addSpacing(4);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {AllBtn, YesBtn, NoBtn, OKBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(OpenBtn);
    texts->addLayout(buttons);
    LayPictureBesideTexts(this, Image, texts, 744);
}

// The source side is tried first, then the destination side; each needs the file to exist and
// Index to lie within that side's directory list. The result keeps a trailing "." for a name
// without an extension, so callers chop it off.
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
    // A second show keeps the texts and the size fixed on the first one.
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
    // In InfoOnly mode only the facts and OK remain, and OK takes the default and the focus from
    // No.
    if (InfoOnly) {
        QuestionLbl->hide();
        AllBtn->hide();
        YesBtn->hide();
        NoBtn->hide();
        OKBtn->show();
        OKBtn->setDefault(true);
        OKBtn->setFocus();
    }
    const QString file = FileName();
    // A name without an extension is held with the extension "."; the file itself has none.
    const QString real = file.endsWith(u'.') ? file.chopped(1) : file;
    QString name = real.isEmpty() ? QString() : GetFriendlyName(real);
    QString program = real.isEmpty() ? QString() : GetApplication(real);
    // Only the values the file itself left empty are taken from the extension's link, and only
    // when GetLink returns at least 2.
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
    // Without the question the window is lower; a long extension may take another line. (Contents
    // that scroll on a screen too small for them keep the size they were given.)
    if (QuestionLbl->parentWidget() == this)
        setFixedSize(LaidOutSize(this, width()));
}

void TShowLinkDlg::OpenBtnClick()
{
    if (!pc)
        return;
    // An existing source file opens directly. A destination-only file is first copied to a
    // temporary file, and only a non-empty result from that copy is opened.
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

// Escape and closing the window give mrCancel instead of QDialog's own rejected code.
void TShowLinkDlg::reject()
{
    done(mrCancel);
}
