/*
 * Builds a compact number field from a line edit and two stacked arrow buttons, where the arrows,
 * the Up and Down keys and typing all act on the edit's text. Stepping reads the text as a number,
 * adds a multiple of Step and writes back a clamped value, so typed text is checked only for its
 * length and is interpreted elsewhere.
 */
#include "config/windows/SpinEdit.h"

#include "config/OptionsValues.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

TSpinEdit::TSpinEdit(int min, int max, int digits, int step, QWidget* parent)
    : QWidget(parent), Min(min), Max(max), Step(step)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Edit = new QLineEdit(this);
    // At most `digits` characters can be typed; a longer number set from a profile is shown whole.
    Edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,%1}").arg(digits)), Edit));
    Edit->setAlignment(Qt::AlignRight);
    Edit->installEventFilter(this);
    // The width fits digits + 1 zeros plus 14 pixels for the frame, so with 3 digits it is the
    // width of four zeros plus 14.
    const int width = Edit->fontMetrics().horizontalAdvance(QString(digits + 1, QLatin1Char('0'))) + 14;
    Edit->setFixedWidth(width);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    UpBtn = new QToolButton(this);
    UpBtn->setArrowType(Qt::UpArrow);
    UpBtn->setAccessibleName(QStringLiteral("Up"));
    DownBtn = new QToolButton(this);
    DownBtn->setArrowType(Qt::DownArrow);
    DownBtn->setAccessibleName(QStringLiteral("Down"));
    // Each arrow gets half the edit's height, so the pair stands as tall as the edit.
    const int h = Edit->sizeHint().height() / 2;
    for (QToolButton* b : {UpBtn, DownBtn}) {
        b->setFixedSize(16, h);
        // Holding an arrow repeats the step, and NoFocus keeps the keyboard focus in the edit when
        // an arrow is clicked.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        arrows->addWidget(b);
    }
    row->addWidget(Edit);
    row->addLayout(arrows);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(UpBtn, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(Edit, &QLineEdit::textChanged, this, &TSpinEdit::textChanged);
    setFocusProxy(Edit);
}

QString TSpinEdit::text() const
{
    return Edit->text();
}

void TSpinEdit::setText(const QString& text)
{
    Edit->setText(text);
}

int TSpinEdit::value() const
{
    return NumberOf(Edit->text());
}

void TSpinEdit::setValue(int value)
{
    Edit->setText(QString::number(value));
}

void TSpinEdit::stepBy(int n)
{
    const int v = value();
    const int stepped = v + n * Step;
    // The sum is clamped, so a number outside the limits that was typed or loaded is pulled back
    // on the first step. With Min 0, Max 100 and Step 5, text 150 stepped down gives 145, which is
    // clamped to 100.
    setValue(std::clamp(stepped, Min, Max));
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed, so the edit does not also move its cursor.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSpinEdit::SetAccessibleName(const QString& name)
{
    setAccessibleName(name);
    Edit->setAccessibleName(name);
}
