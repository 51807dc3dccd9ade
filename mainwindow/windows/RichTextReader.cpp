/*
 * Converts RTF bytes into a QTextDocument in one pass. Reader::run walks the bytes and saves or
 * restores a GroupState at each brace, so character format, alignment, skipping and the
 * colour-table flag belong to groups. control() parses each backslash sequence and passes it to
 * symbol() or controlWord(). Plain text collects in m_text, and flush() writes it with the current
 * format, so it must run before any change of state or block. The colour table fills m_colors for
 * later \cf references.
 */
#include "mainwindow/windows/RichTextReader.h"

#include "platform/TextFile.h"

#include <QColor>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cctype>
#include <vector>

namespace {

// Destinations whose text is not part of the document.
bool isSkippedDestination(QByteArrayView word)
{
    // The control word's letters must match exactly, case included. A listed destination sets skip
    // in the group's state, so everything up to that group's '}' is dropped.
    static const char* const Skipped[] = {"fonttbl",
                                          "stylesheet",
                                          "info",
                                          "pict",
                                          "header",
                                          "headerl",
                                          "headerr",
                                          "headerf",
                                          "footer",
                                          "footerl",
                                          "footerr",
                                          "footerf",
                                          "footnote",
                                          "fldinst",
                                          "object",
                                          "listtable",
                                          "listoverridetable",
                                          "rsidtbl",
                                          "generator",
                                          "xmlnstbl",
                                          "themedata",
                                          "colorschememapping",
                                          "latentstyles",
                                          "datastore",
                                          "filetbl",
                                          "revtbl",
                                          "nonshppict",
                                          "bkmkstart",
                                          "bkmkend",
                                          "shppict",
                                          "annotation",
                                          "atnid",
                                          "atnauthor",
                                          "comment",
                                          "doccomm",
                                          "author",
                                          "operator",
                                          "title",
                                          "subject",
                                          "keywords",
                                          "mmathPr",
                                          "pgdsctbl",
                                          "template",
                                          "userprops",
                                          "xe",
                                          "tc",
                                          "txe"};
    for (const char* s : Skipped) {
        if (word == QByteArrayView(s))
            return true;
    }
    return false;
}

// The state each group inherits and that '}' restores. The copy is pushed before the group's own
// control words change anything.
struct GroupState
{
    QTextCharFormat format;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool skip = false;
    bool colorTable = false;
    int unicodeSkip = 1; // characters that stand in for each "\uN"
};

class Reader
{
public:
    Reader(const QByteArray& rtf, QTextDocument* doc) : m_rtf(rtf), m_cursor(doc) {}

    void run()
    {
        const qsizetype n = m_rtf.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = m_rtf.at(i);
            if (c == '{') {
                // Text gathered so far belongs to the enclosing group's format, so it is written
                // before the state is saved or restored.
                flush();
                m_stack.push_back(m_state);
                ++i;
            } else if (c == '}') {
                flush();
                // An unmatched '}' (the one closing the \rtf group) ends reading; anything after
                // it is ignored.
                if (m_stack.empty())
                    break; // the end of the document
                m_state = m_stack.back();
                m_stack.pop_back();
                m_pendingSkip = 0;
                ++i;
            } else if (c == '\\') {
                i = control(i + 1);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else {
                // Each other byte is one character, decoded through Cp1252 one byte at a time.
                text(QString(Cp1252::toUnicode(QByteArrayView(&c, 1))));
                ++i;
            }
        }
        flush();
    }

private:
    void text(const QString& s)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (m_state.skip)
            return;
        if (m_state.colorTable) {
            // Inside \colortbl each ';' ends one entry. An entry with no red, green or blue word
            // is stored as an invalid colour, so "{\colortbl;\red255\green0\blue0;}" gives an
            // invalid entry 0 and red as entry 1.
            if (s == QStringLiteral(";")) {
                m_colors.append(m_colorSet ? m_color : QColor());
                m_color = QColor(0, 0, 0);
                m_colorSet = false;
            }
            return;
        }
        m_text += s;
    }

    void flush()
    {
        if (m_text.isEmpty())
            return;
        // Inserts with the format current at flush time, which is why every change of state
        // flushes first.
        m_cursor.insertText(m_text, m_state.format);
        m_text.clear();
    }

    void applyAlignment()
    {
        // Sets the alignment of the cursor's current block, the paragraph being written;
        // paragraph() reapplies it to each new block.
        QTextBlockFormat block = m_cursor.blockFormat();
        block.setAlignment(m_state.alignment);
        m_cursor.setBlockFormat(block);
    }

    // Reads the control word or symbol after a backslash at `i`; returns the position after it.
    qsizetype control(qsizetype i)
    {
        const qsizetype n = m_rtf.size();
        if (i >= n)
            return i;
        const char c = m_rtf.at(i);
        // A non-letter after the backslash is a control symbol, one character long.
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return symbol(c, i + 1);
        const qsizetype start = i;
        while (i < n && std::isalpha(static_cast<unsigned char>(m_rtf.at(i))))
            ++i;
        const QByteArrayView word(m_rtf.constData() + start, i - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype paramStart = i;
        if (i < n && (m_rtf.at(i) == '-' || std::isdigit(static_cast<unsigned char>(m_rtf.at(i))))) {
            ++i;
            // At most 11 characters, sign included, are read. If toInt fails because the value is
            // outside int's range or is a lone '-', the word counts as having no parameter, so
            // "\b99999999999" acts like "\b".
            while (i < n && std::isdigit(static_cast<unsigned char>(m_rtf.at(i))) && i - paramStart < 11)
                ++i;
            bool ok = false;
            param = QByteArrayView(m_rtf.constData() + paramStart, i - paramStart).toInt(&ok);
            hasParam = ok;
        }
        // One space after a control word is its delimiter and is consumed; a second space is text.
        if (i < n && m_rtf.at(i) == ' ')
            ++i;
        flush();
        controlWord(word, hasParam, param);
        return i;
    }

    qsizetype symbol(char c, qsizetype next)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            text(QString(QLatin1Char(c)));
            return next;
        case '~':
            text(QString(QChar(0x00A0)));
            return next;
        case '_':
            text(QString(QChar(0x2011)));
            return next;
        case '*':
            // \* marks the group as an ignorable destination, and the rest of it up to its '}' is
            // dropped.
            m_state.skip = true;
            return next;
        case '\r':
        case '\n':
            // A backslash before a raw line break counts as \par.
            if (!m_state.skip)
                paragraph();
            return next;
        case '\'': {
            // \'hh needs two hex digits; when the input ends first, reading stops at the end.
            if (next + 2 > m_rtf.size())
                return m_rtf.size();
            bool ok = false;
            // The two hex digits give one byte, decoded through Cp1252 like literal text. An
            // invalid pair shows nothing, but its two characters are still consumed.
            const int byte = QByteArrayView(m_rtf.constData() + next, 2).toInt(&ok, 16);
            if (ok) {
                const char b = static_cast<char>(byte);
                text(Cp1252::toUnicode(QByteArrayView(&b, 1)));
            }
            return next + 2;
        }
        default: // "\-" optional hyphen, "\|" and others: nothing to show
            return next;
        }
    }

    void paragraph()
    {
        flush();
        m_cursor.insertBlock();
        applyAlignment();
    }

    void controlWord(QByteArrayView w, bool hasParam, int param)
    {
        // A toggle word turns its property on when bare or with a non-zero parameter: \b and \b1
        // set bold, \b0 clears it.
        const bool on = !hasParam || param != 0;
        if (isSkippedDestination(w)) {
            m_state.skip = true;
        } else if (w == "colortbl") {
            m_state.colorTable = true;
        } else if (m_state.colorTable) {
            // Only red, green and blue are taken inside the colour table. Each value is clamped to
            // 0 to 255, and a word without a parameter gives 0.
            if (w == "red" || w == "green" || w == "blue") {
                const int v = qBound(0, param, 255);
                if (w == "red")
                    m_color.setRed(v);
                else if (w == "green")
                    m_color.setGreen(v);
                else
                    m_color.setBlue(v);
                m_colorSet = true;
            }
        } else if (m_state.skip) {
            // Skipped groups ignore every other control word, \par included, so the font table and
            // headers add no empty paragraphs.
            return;
        } else if (w == "par" || w == "sect" || w == "page") {
            paragraph();
        } else if (w == "line") {
            text(QString(QChar::LineSeparator));
        } else if (w == "tab") {
            text(QStringLiteral("\t"));
        } else if (w == "emdash") {
            text(QString(QChar(0x2014)));
        } else if (w == "endash") {
            text(QString(QChar(0x2013)));
        } else if (w == "bullet") {
            text(QString(QChar(0x2022)));
        } else if (w == "lquote") {
            text(QString(QChar(0x2018)));
        } else if (w == "rquote") {
            text(QString(QChar(0x2019)));
        } else if (w == "ldblquote") {
            text(QString(QChar(0x201C)));
        } else if (w == "rdblquote") {
            text(QString(QChar(0x201D)));
        } else if (w == "u" && hasParam) {
            const int code = param < 0 ? param + 65536 : param;
            text(QString(QChar(static_cast<char16_t>(code & 0xFFFF))));
            m_pendingSkip = m_state.unicodeSkip;
        } else if (w == "uc" && hasParam) {
            // A negative count becomes 0.
            m_state.unicodeSkip = qMax(0, param);
        } else if (w == "b") {
            m_state.format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        } else if (w == "i") {
            m_state.format.setFontItalic(on);
        } else if (w == "ul") {
            m_state.format.setFontUnderline(on);
        } else if (w == "ulnone") {
            m_state.format.setFontUnderline(false);
        } else if (w == "strike") {
            m_state.format.setFontStrikeOut(on);
        } else if (w == "fs" && hasParam && param > 0) {
            // \fs is in half-points, so \fs24 gives 12 pt; zero and negative sizes are ignored.
            m_state.format.setFontPointSize(param / 2.0);
        } else if (w == "cf" && hasParam) {
            // \cf0 and indexes past the end of the table give an invalid colour (QList::value
            // returns a default QColor), which clears the foreground to the document's default.
            const QColor color = param > 0 ? m_colors.value(param) : QColor();
            if (color.isValid())
                m_state.format.setForeground(color);
            else
                m_state.format.clearForeground();
        } else if (w == "plain") {
            // Resets only the character format; the alignment stays.
            m_state.format = QTextCharFormat();
        } else if (w == "pard") {
            m_state.alignment = Qt::AlignLeft;
            // Applied at once, so the current block loses any earlier centring or justification.
            applyAlignment();
        } else if (w == "qc" || w == "qr" || w == "ql" || w == "qj") {
            m_state.alignment = w == "qc"   ? Qt::AlignHCenter
                                : w == "qr" ? Qt::AlignRight
                                : w == "qj" ? Qt::AlignJustify
                                            : Qt::AlignLeft;
            applyAlignment();
        }
    }

    // Held by reference, so the byte array must outlive the Reader; ReadRichText uses it only
    // within one statement.
    const QByteArray& m_rtf;
    QTextCursor m_cursor;
    GroupState m_state;
    std::vector<GroupState> m_stack;
    QString m_text;
    QList<QColor> m_colors;
    // The colour being assembled for the next table entry, reset to black after each ';'.
    // m_colorSet records whether any component word was seen for it.
    QColor m_color{0, 0, 0};
    bool m_colorSet = false;
    int m_pendingSkip = 0;
};

} // namespace

bool IsRichText(const QByteArray& bytes)
{
    // Recognised only when the very first bytes are "{\rtf".
    return bytes.startsWith("{\\rtf");
}

void ReadRichText(const QByteArray& rtf, QTextDocument* doc)
{
    // The document is cleared first, so its earlier content is replaced rather than added to.
    doc->clear();
    Reader(rtf, doc).run();
}
