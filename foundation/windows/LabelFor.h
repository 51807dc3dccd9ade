#pragma once

class QLabel;
class QWidget;

// Makes `label` the visible name of `control` (its buddy): a mnemonic in the label moves the focus
// there, and assistive technology reads the label's text as the control's name. A control that
// hands its focus on (an edit with arrows) is named through the widget that takes it. Gives back
// `label`, so that it can be made and laid out in one expression.
QLabel* SetLabelFor(QLabel* label, QWidget* control);
