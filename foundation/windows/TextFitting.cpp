#include "foundation/windows/TextFitting.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

QString FitLabelCaption(const QLabel* Lbl, const QString& Caption)
{
    const QFontMetrics metrics(Lbl->font());
    const int w0 = metrics.horizontalAdvance(QStringLiteral(" ... "));
    int w = metrics.horizontalAdvance(Caption);
    QString text = Caption;
    qsizetype removedAt = -1;
    while (Lbl->width() < w && !text.isEmpty()) {
        // The middle character: position length div 2 counted from 1 (the first for one left).
        removedAt = std::max<qsizetype>(text.size() / 2 - 1, 0);
        text.remove(removedAt, 1);
        w = metrics.horizontalAdvance(text) + w0;
    }
    if (removedAt >= 0)
        text.insert(removedAt, QStringLiteral(" ... "));
    return text;
}

int SetHorizontalScrollBar(QListWidget* ListBox)
{
    const QFontMetrics metrics(ListBox->font());
    int widest = 0;
    for (int i = 0; i < ListBox->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(ListBox->item(i)->text()));
    const int extent = widest + 5;
    ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ListBox->setUniformItemSizes(false);
    ListBox->doItemsLayout();
    // The view measures its items itself; make sure its range reaches the extent asked for.
    const int overflow = extent - ListBox->viewport()->width();
    if (overflow > ListBox->horizontalScrollBar()->maximum())
        ListBox->horizontalScrollBar()->setRange(0, overflow);
    return extent;
}

QSize DCTextExtent(const QFont& font, const QString& Text)
{
    if (Text.isEmpty())
        return QSize(0, 0);
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(Text), metrics.height());
}

QSize CanvasTextExtent(const QWidget* Canvas, const QString& Text)
{
    return DCTextExtent(Canvas->font(), Text);
}

QSize CanvasTextExtent(const QPainter* Canvas, const QString& Text)
{
    return DCTextExtent(Canvas->font(), Text);
}

int CanvasTextWidth(const QWidget* Canvas, const QString& Text)
{
    return CanvasTextExtent(Canvas, Text).width();
}

int CanvasTextWidth(const QPainter* Canvas, const QString& Text)
{
    return CanvasTextExtent(Canvas, Text).width();
}
