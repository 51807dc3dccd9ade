#include "preview/windows/CompareNamesDlg.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/ReadableColour.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <array>
#include <tuple>

namespace {

constexpr int DesignWidth = 792;
constexpr int NameHeight = 18;

QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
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

// The red and blue marks stay as they are on a light window and are made lighter where a dark
// palette would leave them hard to see.
void setColour(QLabel* l, const QColor& colour)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ReadableOn(colour, p.color(QPalette::Window), 3.0));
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
    // The names at the top, below them the row of check boxes, buttons and path lengths.
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 14, 16, 10);
    form->setSpacing(12);
    form->addLayout(makeNames());
    m_bottom = makeBottomRow();
    form->addLayout(m_bottom);
    FitContents();
    resize(qMax(DesignWidth, minimumWidth()), height());
    KeepOnScreen(this);

    BaseFontName = Name1Lbl->font().family();
    BaseFontSize = Name1Lbl->font().pointSize();
}

QLayout* TCompareNamesDlg::makeNames()
{
    Type1Lbl = makeLabel(this, "Type1Lbl");
    Type2Lbl = makeLabel(this, "Type2Lbl");
    Count1Lbl = makeLabel(this, "Count1Lbl");
    Count2Lbl = makeLabel(this, "Count2Lbl");
    for (QLabel* l : {Type1Lbl, Type2Lbl, Count1Lbl, Count2Lbl})
        setUnderlined(l);
    Count1Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Count2Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int nameHeight = makeNameLabels();
    makeArrows(nameHeight);

    // Each name below its caption and count, its three labels in one place. The arrows lie in the
    // margins beside the names (FormResize).
    auto* names = new QGridLayout;
    names->setHorizontalSpacing(8);
    names->setVerticalSpacing(2);
    names->setColumnStretch(1, 1);
    int row = 0;
    for (const auto& [type, count, overlays] :
         {std::tuple{Type1Lbl, Count1Lbl, std::array{Name1Lbl, Name1aLbl, Name1bLbl}},
          std::tuple{Type2Lbl, Count2Lbl, std::array{Name2Lbl, Name2aLbl, Name2bLbl}}}) {
        if (row > 0)
            names->setRowMinimumHeight(row++, 6);
        names->addWidget(type, row, 0);
        names->addWidget(count, row++, 2);
        for (QLabel* l : overlays)
            names->addWidget(l, row, 0, 1, 3);
        ++row;
    }
    return names;
}

int TCompareNamesDlg::makeNameLabels()
{
    // The red label first, so that the black ones lie above it.
    Name1Lbl = makeLabel(this, "Name1Lbl");
    Name1aLbl = makeLabel(this, "Name1aLbl");
    Name1bLbl = makeLabel(this, "Name1bLbl");
    Name2Lbl = makeLabel(this, "Name2Lbl");
    Name2aLbl = makeLabel(this, "Name2aLbl");
    Name2bLbl = makeLabel(this, "Name2bLbl");
    const QColor text = palette().color(QPalette::WindowText);
    for (QLabel* l : {Name1Lbl, Name2Lbl})
        setColour(l, QColor(Qt::red));
    for (QLabel* l : {Name1aLbl, Name2aLbl, Name1bLbl, Name2bLbl}) {
        setColour(l, text);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Laid out where the red label lies also while hidden.
        QSizePolicy policy = l->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        l->setSizePolicy(policy);
        l->hide();
    }
    Name1aLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Name2aLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Name1bLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Name2bLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NameValueLabel(Name1Lbl, QStringLiteral("First name"));
    NameValueLabel(Name2Lbl, QStringLiteral("Second name"));
    // A name runs past its label where it is longer than the window is wide (the arrows say so),
    // in either font without the window's height changing.
    QFont courier = Name1Lbl->font();
    courier.setFamily(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSize(10);
    const int nameHeight =
        qMax(NameHeight, qMax(QFontMetrics(courier).height(), QFontMetrics(Name1Lbl->font()).height()));
    for (QLabel* l : {Name1Lbl, Name1aLbl, Name1bLbl, Name2Lbl, Name2aLbl, Name2bLbl}) {
        QSizePolicy policy = l->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        policy.setVerticalPolicy(QSizePolicy::Fixed);
        l->setSizePolicy(policy);
        l->setFixedHeight(nameHeight);
    }
    return nameHeight;
}

void TCompareNamesDlg::makeArrows(int nameHeight)
{
    const auto arrow = [this, nameHeight](const char* name, const QString& glyph, const QString& says) {
        QLabel* l = makeLabel(this, name);
        l->setText(glyph);
        l->setAccessibleName(says);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        setColour(l, QColor(Qt::blue));
        l->resize(qMax(10, l->sizeHint().width()), nameHeight);
        l->hide();
        return l;
    };
    Arrow1aLbl = arrow("Arrow1aLbl", QStringLiteral("<"), QStringLiteral("First name continues to the left"));
    Arrow2aLbl = arrow("Arrow2aLbl", QStringLiteral("<"), QStringLiteral("Second name continues to the left"));
    Arrow1bLbl = arrow("Arrow1bLbl", QStringLiteral(">"), QStringLiteral("First name continues to the right"));
    Arrow2bLbl = arrow("Arrow2bLbl", QStringLiteral(">"), QStringLiteral("Second name continues to the right"));
}

QBoxLayout* TCompareNamesDlg::makeBottomRow()
{
    Count3Lbl = makeLabel(this, "Count3Lbl");
    Count4Lbl = makeLabel(this, "Count4Lbl");
    Count3Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Count4Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLayout* checks = makeCheckBoxes();
    QLayout* buttons = makeButtons();
    setTabOrder(OKBtn, HelpBtn);
    setTabOrder(HelpBtn, RightChk);
    setTabOrder(RightChk, CourierChk);
    OKBtn->setFocus();

    // The check boxes at the left, the buttons in the middle and the path lengths at the right,
    // which stand one above the other where the screen is narrow (FitContents stacks the row).
    auto* counts = new QVBoxLayout;
    counts->setSpacing(0);
    counts->addWidget(Count3Lbl);
    counts->addWidget(Count4Lbl);
    // The two sides share the width alike, so that the buttons stand in the middle.
    auto* bottom = new QBoxLayout(QBoxLayout::LeftToRight);
    bottom->addLayout(checks, 1);
    bottom->addLayout(buttons);
    bottom->addLayout(counts, 1);
    return bottom;
}

QLayout* TCompareNamesDlg::makeCheckBoxes()
{
    RightChk = new QCheckBox(QStringLiteral("&Right-aligned"), this);
    RightChk->setObjectName(QStringLiteral("RightChk"));
    CourierChk = new QCheckBox(QStringLiteral("&Courier"), this);
    CourierChk->setObjectName(QStringLiteral("CourierChk"));
    CourierChk->setChecked(true);
    connect(RightChk, &QCheckBox::toggled, this, &TCompareNamesDlg::RightChkClick);
    connect(CourierChk, &QCheckBox::toggled, this, &TCompareNamesDlg::CourierChkClick);
    auto* checks = new QHBoxLayout;
    checks->setSpacing(12);
    checks->addWidget(RightChk);
    checks->addWidget(CourierChk);
    checks->addStretch(1);
    return checks;
}

QLayout* TCompareNamesDlg::makeButtons()
{
    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    HelpBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    connect(HelpBtn, &QPushButton::clicked, this, &TCompareNamesDlg::HelpBtnClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {OKBtn, HelpBtn}) {
        b->setMinimumWidth(qMax(92, b->sizeHint().width())); // at least as wide as its caption needs
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    return buttons;
}

void TCompareNamesDlg::FitContents()
{
    // Wider only: the height is the least the contents need. The least width is that of the
    // design, where the screen has room for it. (Texts set since the layout last measured them
    // count.)
    for (QLayout* l : findChildren<QLayout*>())
        l->invalidate();
    StackRowsToFit(this, {m_bottom});
    const QSize least = layout()->totalMinimumSize();
    setMinimumSize(qMax(least.width(), qMin(800, WindowRoom(this).width())), least.height());
    setMaximumHeight(least.height());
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
    // The path lengths may need the buttons' row to stand one above the other.
    FitContents();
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
    // The arrows in the margins beside the names, which the layout has placed.
    const std::pair<QLabel*, std::pair<QLabel*, QLabel*>> names[] = {{Name1Lbl, {Arrow1aLbl, Arrow1bLbl}},
                                                                     {Name2Lbl, {Arrow2aLbl, Arrow2bLbl}}};
    for (const auto& [name, arrows] : names) {
        arrows.first->move(name->x() - 2 - arrows.first->width(), name->y());
        arrows.second->move(name->x() + name->width() + 3, name->y());
    }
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
