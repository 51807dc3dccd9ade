#include "foundation/windows/TextFitting.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<qint64> g_fitted{0};

// The full caption of a label set through SetFittedCaption, fitted again each time the label is
// shown or changes its width. A child of the label: it goes with it.
class CaptionFitter final : public QObject
{
public:
    explicit CaptionFitter(QLabel* label) : QObject(label), m_label(label) { label->installEventFilter(this); }

    void set(const QString& caption, QLabel* twin)
    {
        m_caption = caption;
        m_twin = twin;
    }
    void fit()
    {
        const QString text = FitLabelCaption(m_label, m_caption);
        m_label->setText(text);
        if (m_twin)
            m_twin->setText(text);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_label)
            return false;
        // A label laid out anew after its caption was set (a window that sizes itself once shown)
        // is fitted again to the width it is drawn at.
        if (event->type() == QEvent::Show || (event->type() == QEvent::Resize && m_label->isVisible() &&
                                              static_cast<QResizeEvent*>(event)->oldSize().width() != m_label->width()))
            fit();
        return false;
    }

private:
    QLabel* m_label;
    QPointer<QLabel> m_twin;
    QString m_caption;
};

// Where the gap lies after `removed` characters were taken out of the middle of a text of
// `length` characters, one at a time, each at position length div 2 (counted from 1) of what
// was left. Each removal takes the character just before or just after the gap, so the removed
// characters are always one run, and the gap is where the last one was taken.
qsizetype gapAfter(qsizetype length, qsizetype removed)
{
    return std::max<qsizetype>((length - removed + 1) / 2 - 1, 0);
}

} // namespace

QString FitLabelCaption(const QLabel* Lbl, const QString& Caption)
{
    g_fitted.fetch_add(1, std::memory_order_relaxed);
    // Measured in fractions of a pixel and rounded up once, as the label draws and measures the
    // text: parts rounded each on its own may add up to a pixel less than the whole needs.
    const QFontMetricsF metrics(Lbl->font());
    const qreal limit = Lbl->width();
    const auto fits = [&](qreal width) { return std::ceil(width) <= limit; };
    if (fits(metrics.horizontalAdvance(Caption)))
        return Caption;
    const qreal w0 = metrics.horizontalAdvance(QStringLiteral(" ... "));
    const qsizetype n = Caption.size();
    const auto rest = [&](qsizetype removed) {
        const qsizetype gap = gapAfter(n, removed);
        return Caption.left(gap) + Caption.mid(gap + removed);
    };
    // The fewest removals after which the rest and the ellipsis fit, found by bisection: the
    // width only shrinks as characters go. Removing everything always ends the search.
    qsizetype low = 1, high = n;
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (fits(metrics.horizontalAdvance(rest(mid)) + w0))
            high = mid;
        else
            low = mid + 1;
    }
    QString text = rest(low);
    text.insert(gapAfter(n, low), QStringLiteral(" ... "));
    return text;
}

void SetFittedCaption(QLabel* Lbl, const QString& Caption, QLabel* Twin)
{
    auto* fitter = Lbl->findChild<CaptionFitter*>(QString(), Qt::FindDirectChildrenOnly);
    if (!fitter)
        fitter = new CaptionFitter(Lbl);
    fitter->set(Caption, Twin);
    if (Lbl->isVisible()) {
        fitter->fit();
        return;
    }
    Lbl->setText(Caption);
    if (Twin)
        Twin->setText(Caption);
}

qint64 FittedCaptionCount()
{
    return g_fitted.load(std::memory_order_relaxed);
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
