/*
 * Scales a 96-dpi pixel size to a screen's logical resolution, using 96 dpi when there is no
 * screen.
 */
#include "foundation/windows/DpiScaled.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

int DpiScaled(int n, const QWidget* w)
{
    const QScreen* screen = w ? w->screen() : QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    return n * qMax(dpi, 96) / 96;
}
