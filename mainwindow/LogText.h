#pragma once

#include <QList>
#include <QString>

// The text the log viewer shows and edits: one buffer with "\n" between lines and an index of
// where each line begins, so that a log of a hundred megabytes loads in one pass and a window
// paints only the lines in view. Positions are character offsets into the buffer.
class LogText
{
public:
    LogText();

    // Loads a file (Windows path): UTF-16 or UTF-8 by its byte-order mark, else UTF-8 when
    // valid, else Windows-1252. Returns 0 or a Windows result code; the text is unchanged on
    // failure: WinError::NotAFile for a FIFO, socket or device, 5 for a folder (TextFile::readText).
    // A run log (UTF-16LE) is read straight into the text without a decode.
    [[nodiscard]] quint32 loadFile(const QString& winPath);
    // Takes a decoded text; CR LF, LF CR and lone CR become "\n".
    void setText(const QString& text);
    // The text with CR LF between lines, as it is written to a file.
    QString toCrLfText() const;
    const QString& buffer() const { return m_buffer; }

    // The number of lines; a final line break does not begin another line, and an empty text
    // has none. The caret can still stand after a final break: `lineOfPosition` then gives
    // `lineCount()`, the empty line after the last.
    qsizetype lineCount() const;
    // Line `i` from 0 up to and with the empty line after a final break.
    qsizetype lineStart(qsizetype i) const { return m_starts[i]; }
    qsizetype lineLength(qsizetype i) const;
    QStringView line(qsizetype i) const { return QStringView(m_buffer).mid(lineStart(i), lineLength(i)); }
    // The line that holds position `pos` (0 to the buffer's size).
    qsizetype lineOfPosition(qsizetype pos) const;
    // Lines counted as the caret can reach them: `lineCount()`, plus one after a final break.
    qsizetype caretLines() const { return m_starts.size(); }

    // Replaces `length` characters at `pos` by `text` (line breaks normalised as in setText);
    // returns the length of the text put in.
    qsizetype replace(qsizetype pos, qsizetype length, const QString& text);

    // The first line after `line` (downwards) or the last before it (upwards) that contains
    // `text`, with case and every character significant; -1 when there is none. `line` may be
    // -1 (downwards from the start) or lineCount() (upwards from the end).
    qsizetype findLine(const QString& text, qsizetype line, bool down) const;

private:
    void take(QString&& text);
    void rebuildFrom(qsizetype line);

    QString m_buffer;
    // Start of each line; always holds at least one entry (0).
    QList<qsizetype> m_starts;
};
