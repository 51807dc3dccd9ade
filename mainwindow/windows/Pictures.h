#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The main window's pictures, drawn at run time: the five buttons (each pressed and unpressed),
// the panel arrows, the background, the tray icons and the program's icon. Nothing is taken
// from image files, so the pictures scale with no loss and need no resources.
namespace Pictures {

enum class ButtonKind
{
    File,
    Configure,
    Go,
    Help,
    Exit
};

// 105 x 105 pixels.
QPixmap Button(ButtonKind kind, bool pressed);
// A small triangle pointing right (a shut panel) or down (an open one).
QPixmap Arrow(bool down);
// The Automation panel's on and off images, 14 x 14: a lit green lamp with a tick, or an unlit
// grey one.
QPixmap Switch(bool on);
// The window's background for a client area of `size`.
QPixmap Background(QSize size);
// The tray icons "ICON_POSITIV" (idle) and "ICON_NEGATIV" (the other picture of a run's blinking).
QIcon TrayIcon(bool positive);
// The program's icon ("ICON_256").
QIcon ApplicationIcon();

} // namespace Pictures
