#pragma once

class QBoxLayout;
class QCheckBox;
class QLabel;
class QWidget;

// Makes `label` the visible name of `control` (its buddy): a mnemonic in the label moves the focus
// there, and assistive technology reads the label's text as the control's name. A control that
// hands its focus on (an edit with arrows) is named through the widget that takes it. Gives back
// `label`, so that it can be made and laid out in one expression.
QLabel* SetLabelFor(QLabel* label, QWidget* control);

// Gives the caption of the check box `box` to a label beside it that wraps the caption onto
// further lines where the window is narrow (a large font or scale factor): the label names the
// box, takes its mnemonic, and a click on it toggles the box as a click on the caption would.
// Gives back the row of box and label, for the caller to lay out in the box's place.
QBoxLayout* WrapCheckBoxCaption(QCheckBox* box);
