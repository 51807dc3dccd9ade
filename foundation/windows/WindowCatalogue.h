#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// The program's list of every window and box it can show. Each entry opens one window the way
// the program does, modally or not, with the contents a profile or a run gives it. The parts of
// the program add theirs where they are installed: the main window its dialog factories and its
// own windows, the run its windows and questions behind the user-interface seam, the preview and
// the configuration dialogs the windows opened from within theirs, and the seam every keyed
// problem box. Checks that must see every window walk this list.
class WindowCatalogue
{
public:
    struct Entry
    {
        QString name;
        // Shows the window with `owner` as its owner; a modal one returns once it is closed.
        std::function<void(QWidget* owner)> open;
        // Closes what `open` left on the screen; empty where closing the window is enough.
        std::function<void()> close;
        // The entry lasts while this object does (none: for the program's life).
        QPointer<QObject> context;
        bool hasContext = false;
    };

    // Adds an entry, in place of one of the same name.
    static void add(const QString& name, std::function<void(QWidget* owner)> open, std::function<void()> close = {},
                    QObject* context = nullptr);
    // The entries whose context still lives, in the order they were added.
    static QList<Entry> entries();
};
