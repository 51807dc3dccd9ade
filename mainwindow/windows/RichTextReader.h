#pragma once

#include <QByteArray>

class QTextDocument;

// A reader of documents in the rich text format, enough for the message files of the run-event
// windows: paragraphs, line breaks and tabs; bold, italic, underline and strike-out; text colour
// from the colour table; font size; paragraph alignment; "\'hh" characters of the ANSI code page
// and "\uN" characters. Tables, pictures, fonts, fields' instructions and other destinations
// are left out; their text is not shown.

// Whether `bytes` begin as a rich-text document does ("{\rtf").
bool IsRichText(const QByteArray& bytes);
// Replaces the contents of `doc` with the document in `rtf`.
void ReadRichText(const QByteArray& rtf, QTextDocument* doc);
