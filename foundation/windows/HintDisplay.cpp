#include "foundation/windows/HintDisplay.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

class HintBlocker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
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
