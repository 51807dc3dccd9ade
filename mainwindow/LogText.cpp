/*
 * Holds the viewer's text as one buffer with LF line ends, plus m_starts, the offset at which each
 * line begins. Loading and setText normalise the line ends and then build the index in one scan.
 * replace patches the index around the edited range instead of rescanning the text. Line queries
 * and findLine binary-search the index. m_starts stays ascending and begins with 0, with one
 * further entry for each LF in the buffer.
 */
#include "mainwindow/LogText.h"

#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <algorithm>

namespace {

// One pass in place (the text only shrinks): CR LF and a lone CR become LF.
void normalise(QString& text)
{
    const qsizetype n = text.size();
    auto* data = reinterpret_cast<char16_t*>(text.data());
    // Text before the first CR stays where it is, so the writing starts there; text without a CR
    // is left untouched.
    const char16_t* firstCr = std::find(data, data + n, u'\r');
    if (firstCr == data + n)
        return;
    qsizetype w = firstCr - data;
    for (qsizetype i = w; i < n; ++i) {
        const char16_t c = data[i];
        if (c == u'\r') {
            data[w++] = u'\n';
            // A CR followed by LF writes a single LF and skips the LF; a lone CR becomes LF. For
            // example, "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < n && data[i + 1] == u'\n')
                ++i;
        } else {
            data[w++] = c;
        }
    }
    text.truncate(w);
}

} // namespace

LogText::LogText()
{
    m_starts.append(0);
}

quint32 LogText::loadFile(const QString& winPath)
{
    QString text;
    // A failed read returns before take, so the buffer and the index keep their old contents.
    if (const quint32 rc = TextFile::readText(winPath, text))
        return rc;
    take(std::move(text));
    return WinError::Success;
}

void LogText::take(QString&& text)
{
    m_buffer = std::move(text);
    normalise(m_buffer);
    // rebuildFrom(0) appends the first start of 0 again.
    m_starts.clear();
    rebuildFrom(0);
}

void LogText::setText(const QString& text)
{
    take(QString(text));
}

void LogText::rebuildFrom(qsizetype line)
{
    m_starts.resize(line);
    qsizetype pos = line == 0 ? 0 : m_starts[line - 1];
    if (line == 0)
        m_starts.append(0);
    const auto* data = reinterpret_cast<const char16_t*>(m_buffer.constData());
    const char16_t* end = data + m_buffer.size();
    // Each LF at offset k begins a line at k + 1, so "a\nb\n" gives the starts {0, 2, 4}.
    for (const char16_t* p = std::find(data + pos, end, u'\n'); p != end; p = std::find(p + 1, end, u'\n'))
        m_starts.append(p - data + 1);
}

QString LogText::toCrLfText() const
{
    QString out;
    // Each LF grows to CR LF, and the number of starts bounds how many characters that adds.
    out.reserve(m_buffer.size() + m_starts.size());
    for (qsizetype i = 0; i < lineCount(); ++i) {
        out += line(i);
        out += QLatin1String("\r\n");
    }
    return out;
}

qsizetype LogText::lineCount() const
{
    if (m_buffer.isEmpty())
        return 0;
    // "a\nb\n" has the starts {0, 2, 4} but only 2 lines; "a\nb" has {0, 2} and also 2 lines.
    return m_buffer.endsWith(QLatin1Char('\n')) ? m_starts.size() - 1 : m_starts.size();
}

qsizetype LogText::lineLength(qsizetype i) const
{
    const qsizetype end = i + 1 < m_starts.size() ? m_starts[i + 1] - 1 : m_buffer.size();
    return end - m_starts[i];
}

qsizetype LogText::lineOfPosition(qsizetype pos) const
{
    // The last start not after `pos`.
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), pos);
    return std::max<qsizetype>(0, (it - m_starts.cbegin()) - 1);
}

qsizetype LogText::replace(qsizetype pos, qsizetype length, const QString& text)
{
    // Out-of-range edits are pulled back inside the buffer rather than rejected.
    pos = std::clamp<qsizetype>(pos, 0, m_buffer.size());
    length = std::clamp<qsizetype>(length, 0, m_buffer.size() - pos);
    QString inserted = text;
    normalise(inserted);
    const qsizetype line = lineOfPosition(pos);
    // Starts up to the edited line stay; those of breaks inside the replaced range go; the
    // inserted text brings its own; the rest move by the change in length.
    const auto firstAfterRange = std::upper_bound(m_starts.cbegin(), m_starts.cend(), pos + length);
    // The tail is copied before the buffer changes. Starts equal to or below pos + length come
    // from LFs inside the replaced range and are dropped. For "ab\ncd", replace(1, 2, "X\nY")
    // drops start 3 and then adds 3 back from the inserted LF.
    QList<qsizetype> tail(firstAfterRange, m_starts.cend());
    const qsizetype delta = inserted.size() - length;
    m_buffer.replace(pos, length, inserted);
    m_starts.resize(line + 1);
    for (qsizetype i = 0; i < inserted.size(); ++i)
        if (inserted[i] == QLatin1Char('\n'))
            m_starts.append(pos + i + 1);
    for (const qsizetype s : tail)
        m_starts.append(s + delta);
    // The length after normalisation, which can be shorter than `text`.
    return inserted.size();
}

qsizetype LogText::findLine(const QString& text, qsizetype line, bool down) const
{
    // A line holds no LF, so empty or multi-line text can never match.
    if (text.isEmpty() || text.contains(QLatin1Char('\n')))
        return -1;
    if (down) {
        if (line + 1 >= m_starts.size())
            return -1;
        // Searching from the next line's start leaves matches in `line` itself out. With line -1,
        // the search starts at offset 0.
        const qsizetype hit = m_buffer.indexOf(text, line + 1 < 0 ? 0 : m_starts[line + 1]);
        return hit < 0 ? -1 : lineOfPosition(hit);
    }
    if (line <= 0)
        return -1;
    // The search is limited to text before the start of `line`. From lineCount() or beyond, it
    // covers the whole buffer.
    const qsizetype end = line < m_starts.size() ? m_starts[line] : m_buffer.size();
    const qsizetype hit = QStringView(m_buffer).left(end).lastIndexOf(text);
    return hit < 0 ? -1 : lineOfPosition(hit);
}
