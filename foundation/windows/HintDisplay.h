#pragma once

class QWidget;

// A window shows its hints only when the program option asks for them: without
// it, tool tips of `form` and of every child present now are kept but never shown.
void SetHintDisplay(QWidget* form, bool show);

// `widget`'s tool tips show its contents (the whole name of a row cut at a view's edge), not
// hints: they are shown whatever the option.
void KeepContentTips(QWidget* widget);
