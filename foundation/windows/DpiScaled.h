#pragma once

class QWidget;

// `n` pixels of a window laid out at 96 dots per inch, at the logical resolution of the screen
// that `w` is on (the primary screen without a widget). A screen set below 96 dots per inch keeps
// the 96-dpi size: no window is made smaller than it was designed.
int DpiScaled(int n, const QWidget* w = nullptr);
