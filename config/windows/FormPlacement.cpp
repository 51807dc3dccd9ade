/*
 * Moves a window to its screen's centre using the shared placement helpers.
 */
#include "config/windows/FormPlacement.h"

#include "foundation/windows/WindowPlacement.h"

#include <QWidget>

void CentreOnScreen(QWidget* form)
{
    PlaceWindow(form, CentredWindowPos(form), false);
}
