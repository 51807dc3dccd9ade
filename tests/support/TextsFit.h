#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// Whether a window's texts fit the font in use, as a user with another font or theme sees it.
namespace TextsFit {

// Sets the application's font for the life of the object (windows made meanwhile take it).
class LargerFont
{
public:
    explicit LargerFont(qreal factor) : m_saved(QApplication::font())
    {
        QFont f = m_saved;
        f.setPointSizeF(m_saved.pointSizeF() * factor);
        QApplication::setFont(f);
    }
    ~LargerFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

inline QString describe(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    const auto* label = qobject_cast<const QLabel*>(w);
    return QStringLiteral("%1 \"%2\"")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
             button  ? button->text()
             : label ? label->text()
                     : QString());
}

// The visible labels and buttons of `window` that are narrower or lower than their text needs,
// and those that overlap another control of the same parent.
inline QStringList clipped(const QWidget* window)
{
    QStringList found;
    QList<const QWidget*> controls;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        const bool text = (label && !label->text().isEmpty() && !label->wordWrap() && label->pixmap().isNull()) ||
                          (button && !button->text().isEmpty());
        if (text) {
            const QSize need = w->sizeHint();
            if (w->width() < need.width() || w->height() < need.height())
                found << describe(w) + QStringLiteral(" is %1x%2, needs %3x%4")
                                           .arg(w->width())
                                           .arg(w->height())
                                           .arg(need.width())
                                           .arg(need.height());
        }
        if (text || qobject_cast<const QLineEdit*>(w))
            controls << w;
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i];
            const QWidget* b = controls[j];
            if (a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()))
                found << describe(a) + QStringLiteral(" overlaps ") + describe(b);
        }
    }
    return found;
}

} // namespace TextsFit
