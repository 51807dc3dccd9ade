#pragma once

#include <QSize>
#include <QString>

class QFont;
class QLabel;
class QListWidget;
class QPainter;
class QWidget;

// Measuring texts and fitting them into labels and list boxes.

// `Caption` shortened to fit `Lbl`'s width: characters are taken out of the middle and " ... "
// put in their place. A text that fits comes back unchanged. The label's text is not set.
QString FitLabelCaption(const QLabel* Lbl, const QString& Caption);
// Puts `Caption` on `Lbl` shortened to fit (FitLabelCaption) while the label is shown. A label
// that is not shown (a hidden window, a run in mute mode) gets the caption as it is, without any
// measuring, and is fitted when it is shown: a window no one sees does no text work, and before
// it is shown its labels need not have their final widths. `Twin`, when given, shows the same
// text as `Lbl` and has its width (fitted once, for both).
void SetFittedCaption(QLabel* Lbl, const QString& Caption, QLabel* Twin = nullptr);
// How many captions FitLabelCaption has measured so far in this process.
qint64 FittedCaptionCount();

// Lets the list box scroll horizontally as far as its widest item plus 5 pixels; returns that
// extent.
int SetHorizontalScrollBar(QListWidget* ListBox);

// The width and height of `Text` in `font`; both 0 for an empty text.
QSize DCTextExtent(const QFont& font, const QString& Text);
// The same in the font of a widget or a painter.
QSize CanvasTextExtent(const QWidget* Canvas, const QString& Text);
QSize CanvasTextExtent(const QPainter* Canvas, const QString& Text);
int CanvasTextWidth(const QWidget* Canvas, const QString& Text);
int CanvasTextWidth(const QPainter* Canvas, const QString& Text);
