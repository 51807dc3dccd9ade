/*
 * Keeps one process-wide list of window entries. An entry with a context is dropped once that
 * object is destroyed: it is skipped at once by entries() and removed from the list on the next
 * add.
 */
#include "foundation/windows/WindowCatalogue.h"

#include <QObject>

namespace {

QList<WindowCatalogue::Entry>& list()
{
    static QList<WindowCatalogue::Entry> entries;
    return entries;
}

bool alive(const WindowCatalogue::Entry& e)
{
    return !e.hasContext || e.context;
}

} // namespace

void WindowCatalogue::add(const QString& name, std::function<void(QWidget* owner)> open, std::function<void()> close,
                          QObject* context)
{
    QList<Entry>& entries = list();
    // The same-named entry and any dead entries are removed before appending, so a replacement
    // moves to the end of the order.
    entries.removeIf([&name](const Entry& e) { return e.name == name || !alive(e); });
    entries.append({name, std::move(open), std::move(close), context, context != nullptr});
}

QList<WindowCatalogue::Entry> WindowCatalogue::entries()
{
    QList<Entry> result;
    for (const Entry& e : std::as_const(list())) {
        if (alive(e))
            result.append(e);
    }
    return result;
}
