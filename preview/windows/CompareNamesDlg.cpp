#include "preview/windows/CompareNamesDlg.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/ValueLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int DesignWidth = 792;
constexpr int DesignHeight = 144;
constexpr int NameHeight = 18;

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    // Names are shown as they are: an ampersand is an ordinary character, never markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

void setUnderlined(QLabel* l)
{
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
}

void setColour(QLabel* l, const QColor& colour)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
}

} // namespace

TCompareNamesDlg::TCompareNamesDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CompareNamesDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Show/Compare Names - ") + ExtractFileName(Parameters.ProfileName) +
                   QStringLiteral(" - Dorvan 7"));
    resize(DesignWidth, DesignHeight);
    // Wider only: the height is that of the design.
    setMinimumSize(800, DesignHeight);
    setMaximumHeight(DesignHeight);

    Type1Lbl = makeLabel(this, "Type1Lbl", QRect(16, 14, 300, NameHeight));
    Type2Lbl = makeLabel(this, "Type2Lbl", QRect(16, 54, 300, NameHeight));
    Count1Lbl = makeLabel(this, "Count1Lbl", QRect(580, 14, 196, NameHeight));
    Count2Lbl = makeLabel(this, "Count2Lbl", QRect(580, 54, 196, NameHeight));
    for (QLabel* l : {Type1Lbl, Type2Lbl, Count1Lbl, Count2Lbl})
        setUnderlined(l);
    Count1Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Count2Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The red label first, so that the black ones lie above it.
    Name1Lbl = makeLabel(this, "Name1Lbl", QRect(16, 32, 760, NameHeight));
    Name1aLbl = makeLabel(this, "Name1aLbl", Name1Lbl->geometry());
    Name1bLbl = makeLabel(this, "Name1bLbl", Name1Lbl->geometry());
    Name2Lbl = makeLabel(this, "Name2Lbl", QRect(16, 72, 760, NameHeight));
    Name2aLbl = makeLabel(this, "Name2aLbl", Name2Lbl->geometry());
    Name2bLbl = makeLabel(this, "Name2bLbl", Name2Lbl->geometry());
    const QColor text = palette().color(QPalette::WindowText);
    for (QLabel* l : {Name1Lbl, Name2Lbl})
        setColour(l, QColor(Qt::red));
    for (QLabel* l : {Name1aLbl, Name2aLbl, Name1bLbl, Name2bLbl}) {
        setColour(l, text);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->hide();
    }
    Name1aLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Name2aLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Name1bLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Name2bLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NameValueLabel(Name1Lbl, QStringLiteral("First name"));
    NameValueLabel(Name2Lbl, QStringLiteral("Second name"));

    const auto arrow = [this](const char* name, const QString& glyph, int x, int y) {
        QLabel* l = makeLabel(this, name, QRect(x, y, 10, NameHeight));
        l->setText(glyph);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        setColour(l, QColor(Qt::blue));
        l->hide();
        return l;
    };
    Arrow1aLbl = arrow("Arrow1aLbl", QStringLiteral("<"), 4, 32);
    Arrow2aLbl = arrow("Arrow2aLbl", QStringLiteral("<"), 4, 72);
    Arrow1bLbl = arrow("Arrow1bLbl", QStringLiteral(">"), 779, 32);
    Arrow2bLbl = arrow("Arrow2bLbl", QStringLiteral(">"), 779, 72);
    Arrow1aLbl->setAccessibleName(QStringLiteral("First name continues to the left"));
    Arrow2aLbl->setAccessibleName(QStringLiteral("Second name continues to the left"));
    Arrow1bLbl->setAccessibleName(QStringLiteral("First name continues to the right"));
    Arrow2bLbl->setAccessibleName(QStringLiteral("Second name continues to the right"));

    Count3Lbl = makeLabel(this, "Count3Lbl", QRect(480, 102, 296, 16));
    Count4Lbl = makeLabel(this, "Count4Lbl", QRect(480, 118, 296, 16));
    Count3Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Count4Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    RightChk = new QCheckBox(QStringLiteral("&Right-aligned"), this);
    RightChk->setObjectName(QStringLiteral("RightChk"));
    RightChk->move(16, 107);
    RightChk->adjustSize();
    CourierChk = new QCheckBox(QStringLiteral("&Courier"), this);
    CourierChk->setObjectName(QStringLiteral("CourierChk"));
    CourierChk->move(RightChk->x() + qMax(104, RightChk->width() + 12), 107);
    CourierChk->adjustSize();
    CourierChk->setChecked(true);
    connect(RightChk, &QCheckBox::toggled, this, &TCompareNamesDlg::RightChkClick);
    connect(CourierChk, &QCheckBox::toggled, this, &TCompareNamesDlg::CourierChkClick);

    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(302, 104, 92, 27);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    HelpBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(398, 104, 92, 27);
    connect(HelpBtn, &QPushButton::clicked, this, &TCompareNamesDlg::HelpBtnClick);
    setTabOrder(OKBtn, HelpBtn);
    setTabOrder(HelpBtn, RightChk);
    setTabOrder(RightChk, CourierChk);
    OKBtn->setFocus();

    BaseFontName = Name1Lbl->font().family();
    BaseFontSize = Name1Lbl->font().pointSize();
}

void TCompareNamesDlg::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TCompareNamesDlg::FormShow()
{
    const QString N1 = Name1Lbl->text();
    const QString N2 = Name2Lbl->text();
    const qsizetype L1 = N1.size();
    const qsizetype L2 = N2.size();
    Name1aLbl->setText(N1);
    Name1bLbl->setText(N1);
    Name2aLbl->setText(N2);
    Name2bLbl->setText(N2);
    Count1Lbl->setText(QStringLiteral("Characters: %1").arg(L1));
    Count2Lbl->setText(QStringLiteral("Characters: %1").arg(L2));
    if (ShowDiff) {
        const qsizetype m = qMin(L1, L2);
        qsizetype p = 0; // characters the two names share at their beginning
        while (p < m && N1.at(p) == N2.at(p))
            ++p;
        qsizetype q = 0; // ... and at their end
        while (q < m && N1.at(L1 - 1 - q) == N2.at(L2 - 1 - q))
            ++q;
        Name1aLbl->setText(N1.left(p));
        Name2aLbl->setText(N2.left(p));
        Name1bLbl->setText(N1.right(q));
        Name2bLbl->setText(N2.right(q));
        Count3Lbl->clear();
        Count4Lbl->clear();
    } else {
        Count3Lbl->setText(QStringLiteral("Characters in the source: %1").arg(n3));
        Count4Lbl->setText(QStringLiteral("Characters in the destination: %1").arg(n4));
    }
    RightChkClick();
    CourierChkClick();
}

void TCompareNamesDlg::RightChkClick()
{
    const bool right = RightChk->isChecked();
    const Qt::Alignment align = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    Name1Lbl->setAlignment(align);
    Name2Lbl->setAlignment(align);
    Name1aLbl->setVisible(!right);
    Name2aLbl->setVisible(!right);
    Name1bLbl->setVisible(right);
    Name2bLbl->setVisible(right);
    SetArrows();
}

void TCompareNamesDlg::CourierChkClick()
{
    QFont f = Name1Lbl->font();
    if (CourierChk->isChecked()) {
        f.setFamily(QStringLiteral("Courier New"));
        // Where Courier New is missing a fixed-pitch font stands in for it.
        f.setStyleHint(QFont::TypeWriter);
        f.setPointSize(10);
    } else {
        f.setFamily(BaseFontName);
        f.setStyleHint(QFont::AnyStyle);
        f.setPointSize(BaseFontSize);
    }
    for (QLabel* l : {Name1Lbl, Name1aLbl, Name1bLbl, Name2Lbl, Name2aLbl, Name2bLbl})
        l->setFont(f);
    SetArrows();
}

void TCompareNamesDlg::SetArrows()
{
    QApplication::processEvents();
    const bool right = RightChk->isChecked();
    const std::pair<QLabel*, std::pair<QLabel*, QLabel*>> names[] = {{Name1Lbl, {Arrow1aLbl, Arrow1bLbl}},
                                                                     {Name2Lbl, {Arrow2aLbl, Arrow2bLbl}}};
    for (const auto& [name, arrows] : names) {
        const bool tooLong = name->fontMetrics().horizontalAdvance(name->text()) > name->width();
        arrows.first->setVisible(tooLong && right);
        arrows.second->setVisible(tooLong && !right);
    }
}

void TCompareNamesDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TCompareNamesDlg::FormResize()
{
    const int w = width();
    for (QLabel* l : {Name1Lbl, Name1aLbl, Name1bLbl, Name2Lbl, Name2aLbl, Name2bLbl})
        l->resize(w - 32, l->height());
    OKBtn->move(w / 2 - (OKBtn->width() + 2), OKBtn->y());
    HelpBtn->move(w / 2 + 2, HelpBtn->y());
    // Kept at the right edge.
    for (QLabel* l : {Count1Lbl, Count2Lbl, Count3Lbl, Count4Lbl})
        l->move(w - 16 - l->width(), l->y());
    for (QLabel* l : {Arrow1bLbl, Arrow2bLbl})
        l->move(w - 13, l->y());
    if (m_shown)
        SetArrows();
}

void TCompareNamesDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCompareNamesDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}
