#pragma once

#include <QColor>

// Text colours that stay readable on backgrounds the user or the desktop theme chose: a light
// band in a dark palette, a dark band in a light one.

// The contrast ratio of two colours from their relative luminances, 1 (the same) to 21 (black
// and white).
double ContrastRatio(const QColor& a, const QColor& b);

// `text` where it reads on `background` with at least `minimum` contrast; otherwise the same hue
// made darker (on a light background) or lighter (on a dark one) until it does, and at the end
// black or white.
QColor ReadableOn(const QColor& text, const QColor& background, double minimum = 4.5);
