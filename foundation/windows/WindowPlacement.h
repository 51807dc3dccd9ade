#pragma once

#include "foundation/Parameters.h"

#include <QList>
#include <QMargins>
#include <QRect>

class QBoxLayout;
class QLayout;
class QWidget;

// Placing a window at its stored position and storing it again (each window with its own
// cWindowPos of `Parameters`): windows call PlaceWindow when they are shown and UnplaceWindow
// when they are hidden or destroyed. Positions are the window's outer bounds, frame included,
// in device-independent pixels, so that a stored position gives back the same place on the
// next start whatever the window manager's frame and the screen's scale. With `UseSize` the
// normal rectangle (Right and Bottom exclusive) and the maximised state are used; without it
// the position of the window's frame alone. A window that is not maximised is moved to lie
// fully on a monitor, and one larger than the monitor is made to fit where its size is stored.
// A window whose size is stored but that has no place yet (not `Placed`) opens centred over the
// window that owns it, at the stored size.
void PlaceWindow(QWidget* Form, const cWindowPos& WindowPos, bool UseSize);
// The outer rectangle (frame included) of `Form` in the middle of its screen's work area, no
// larger than that area.
cWindowPos CentredWindowPos(const QWidget* Form);
void UnplaceWindow(QWidget* Form, cWindowPos& WindowPos, bool UseSize);

// The margins of a window's frame: its own once the window manager has framed it, else those
// of another framed window of the program (a first guess: a window manager may frame a
// resizable window otherwise than a fixed one), else none.
QMargins WindowFrameMargins(const QWidget* Form);
// The work area of the monitor that holds most of the window's frame.
QRect WindowWorkArea(const QWidget* Form);
// The largest inner size the window can have there, its frame counted.
QSize WindowRoom(const QWidget* Form);
// Moves a window (frame included) so that it lies fully on its monitor, as far as it fits.
void MoveOntoScreen(QWidget* Form);
// Centres a window (frame included) on the screen, as the boxes of a run open: on the main
// window's screen, else the primary one.
void CentreWindowOnScreen(QWidget* Form);
// Brings a window that a run opens to the front and gives it the focus.
void BringToFront(QWidget* Form);

// Keeps a window that may be resized within its screen's work area each time it is shown: its
// least size and its size are bounded by the room there, its frame counted (again once the window
// manager has framed it), and it is moved to lie fully on the screen. For windows that are not
// placed at a stored position (dialogs that open at their own size, the file dialogs).
void KeepOnScreen(QWidget* Form);

// Lays each of `Rows` (rows of the window's layout, in the order given) out top to bottom instead
// of left to right, one after the other, until the window's layout fits the width its screen's
// work area leaves it; rows of a window that fits stay as they are. Called before the window is
// sized for the screen (and again when it is shown anew: rows once stacked stay stacked).
void StackRowsToFit(QWidget* Form, const QList<QBoxLayout*>& Rows);

// The size that a laid out window of fixed size takes at the inner width `Width`: no narrower than
// its layout needs and no wider than its screen's work area leaves it, and as high as its layout
// needs at that width, so that texts that wrap are shown whole. For the window's constructor,
// before FixWindowSize.
QSize LaidOutSize(const QWidget* Form, int Width);

// The size LaidOutSize gives at the inner width `Width`; where the window's least height there is
// more than its screen's work area leaves it, the size at the widest width the work area leaves
// it instead, where its wrapped texts need the fewest lines. A window too high even then gives up
// room, and then scrolls, when it is shown (FixWindowSize).
QSize LaidOutSizeToFit(const QWidget* Form, int Width);

// Lays a question window out as its picture at the top left beside `Texts` (its texts and
// buttons, top to bottom), then fixes its size to what they need at the inner width `Width`
// (LaidOutSize, then FixWindowSize).
void LayPictureBesideTexts(QWidget* Form, QWidget* Picture, QLayout* Texts, int Width);

// Makes a top-level window one of fixed size, before it is first shown: the size its layout gives
// it (without a layout, the size it has now) cannot be changed, and the window manager is told
// to offer no maximise button. A window whose wrapped texts need more lines than its size leaves
// them (a larger font) grows as high as they need. Shown on a screen too small for it (a high
// scale factor), the window takes the screen's size and scrolls its contents, so that no control
// is out of reach; a window that fits itself to the screen in its own way passes false for
// `ScrollWhenTooLarge`.
void FixWindowSize(QWidget* Form, bool ScrollWhenTooLarge = true);
// The same for a window with a row of buttons that confirm or cancel it (OK, Cancel, Help):
// `ButtonRow`, a row of the window's layout, stays out of the part that scrolls, below it at the
// window's bottom, so that the user can always answer the window.
void FixWindowSize(QWidget* Form, QLayout* ButtonRow);
