#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

// What assistive technology hears while a HeardEvents lives: each focus event and each change
// of state, with the name and the states of the element it is about, read as it arrives.
// Qt's widgets and the program tell assistive technology only while it listens, which on the
// offscreen platform nothing says: the listener says so for its life, as a screen reader
// would, and takes the events in place of the platform.
class HeardEvents
{
public:
    struct Event
    {
        QAccessible::Event type;
        QObject* object; // the widget, or the view of an item
        QString name;
        QAccessible::State state;
        QAccessible::State changed; // of a change of state
    };

    HeardEvents()
    {
        s_heard = this;
        m_previous = QAccessible::installUpdateHandler(&HeardEvents::hear);
        listening(true);
    }
    ~HeardEvents()
    {
        listening(false);
        QAccessible::installUpdateHandler(m_previous);
        s_heard = nullptr;
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    QList<Event> events;

    // The events of one kind, in the order heard.
    QList<Event> of(QAccessible::Event type) const
    {
        QList<Event> found;
        for (const Event& e : events)
            if (e.type == type)
                found << e;
        return found;
    }

private:
    static void listening(bool on)
    {
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(on);
    }
    static void hear(QAccessibleEvent* event)
    {
        if (!s_heard || (event->type() != QAccessible::Focus && event->type() != QAccessible::StateChanged))
            return;
        QAccessibleInterface* about = event->accessibleInterface();
        Event heard{event->type(),
                    event->object(),
                    about ? about->text(QAccessible::Name) : QString(),
                    about ? about->state() : QAccessible::State(),
                    {}};
        if (event->type() == QAccessible::StateChanged)
            heard.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        s_heard->events << heard;
    }

    static inline HeardEvents* s_heard = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};
