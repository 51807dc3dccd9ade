#pragma once

class QLineEdit;
class QValidator;

// Limits what the user types into `edit` to `maxTyped` characters. Unlike
// QLineEdit::setMaxLength it never cuts a text the program puts there: a value read from a file
// that is longer than the limit stays whole, the user may shorten it, and only typing that would
// make a text over the limit longer is refused. Typing or a paste refused for the limit gets the
// desktop's sign: a beep (through the user-interface seam) and a tool tip that gives the limit.
// `inner`, when given, checks the characters as the edit's validator would; the limit takes it
// over.
void SetTypingLimit(QLineEdit* edit, int maxTyped, QValidator* inner = nullptr);
