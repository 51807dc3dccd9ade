#pragma once

class QWidget;

// A window shows its hints only when the program option asks for them: without
// it, tool tips of `form` and of every child present now are kept but never shown.
void SetHintDisplay(QWidget* form, bool show);
