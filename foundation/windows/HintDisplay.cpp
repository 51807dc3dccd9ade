/*
 * One event filter, parented to the form, swallows the tool-tip events of the form and of its
 * current children. Widgets marked by KeepContentTips are exempt.
 */
#include "foundation/windows/HintDisplay.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

const char* const ContentTipsProperty = "dorvanContentTips";

class HintBlocker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true consumes the ToolTip event, so no tip appears. A widget with the property
        // set lets it pass.
        return event->type() == QEvent::ToolTip && !watched->property(ContentTipsProperty).toBool();
    }
};

} // namespace

void SetHintDisplay(QWidget* form, bool show)
{
    if (show)
        return;
    auto* blocker = new HintBlocker(form);
    form->installEventFilter(blocker);
    for (QWidget* w : form->findChildren<QWidget*>())
        w->installEventFilter(blocker);
}

void KeepContentTips(QWidget* widget)
{
    widget->setProperty(ContentTipsProperty, true);
}
