/*
 * Compresses bytes into a sink and decompresses them from a source with zlib, and writes and reads
 * a header of the signature "ZL" and a 64-bit size. TCompressStream takes bytes through write,
 * hands each filled output buffer to its sink, and needs finish to end the stream.
 * TDecompressStream pulls its source a buffer at a time into zlib and fills the caller's buffer,
 * refusing a stream that is cut short or followed by more data. Both keep the first failure, with
 * its code and message, and each later call returns that code.
 */
#include "engine/ZlibStreams.h"

#include <QString>

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace {

// Least significant byte first: 0x12345678 is stored as 78 56 34 12.
void putLe32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Each byte goes through quint8 first, so a char with its top bit set cannot sign-extend into the
// higher bits.
quint32 getLe32(const char* p)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<quint32>(static_cast<quint8>(p[i])) << (8 * i);
    return v;
}

// zlib's own message when it left one, else a text for the return code.
QString zlibText(const z_stream& z, int rc)
{
    if (z.msg)
        return QString::fromUtf8(z.msg);
    switch (rc) {
    case Z_MEM_ERROR:
        return QStringLiteral("Out of memory");
    case Z_DATA_ERROR:
        return QStringLiteral("Invalid compressed data");
    case Z_STREAM_ERROR:
        return QStringLiteral("Invalid compression state");
    case Z_BUF_ERROR:
        return QStringLiteral("Compressed data is incomplete");
    default:
        return QStringLiteral("zlib error %1").arg(rc);
    }
}

// zlib counts in unsigned int; larger pieces go in several steps.
constexpr qint64 MaxZlibPiece = 1 << 30;

} // namespace

// Upper 32 bits at offset 2, lower at offset 6, each little-endian; a negative size is stored as
// its two's complement bits.
void WriteZlibHeader(char header[ZlibHeaderSize], qint64 size)
{
    const quint64 u = static_cast<quint64>(size);
    header[0] = 'Z';
    header[1] = 'L';
    putLe32(header + 2, static_cast<quint32>(u >> 32));
    putLe32(header + 6, static_cast<quint32>(u & 0xFFFFFFFFu));
}

// The upper word is read as signed, so a negative size comes back: from -1 both words are
// 0xFFFFFFFF, and -1 * 2^32 + 0xFFFFFFFF = -1.
qint64 ReadZlibHeaderSize(const char header[ZlibHeaderSize])
{
    const qint64 upper = static_cast<qint32>(getLe32(header + 2));
    const qint64 lower = getLe32(header + 6);
    return upper * (qint64(1) << 32) + lower;
}

bool HasZlibSignature(const char header[ZlibHeaderSize])
{
    return header[0] == 'Z' && header[1] == 'L';
}

// ---------------------------------------------------------------------------------------------

struct TCompressStream::State
{
    z_stream z{};
    bool initialised = false;
    std::unique_ptr<char[]> out{new char[ZlibBufferSize]};
};

TCompressStream::TCompressStream(WriteSink& sink) : m_sink(sink), m_state(new State)
{
    // Level 9, the strongest; a failed init leaves the stream failed before any write, and the
    // destructor then skips deflateEnd.
    const int rc = deflateInit(&m_state->z, 9);
    if (rc != Z_OK) {
        m_error = CompressionFailed;
        m_message = zlibText(m_state->z, rc);
    } else {
        m_state->initialised = true;
    }
}

TCompressStream::~TCompressStream()
{
    if (m_state->initialised)
        deflateEnd(&m_state->z);
}

quint32 TCompressStream::fail(quint32 code, const QString& message)
{
    m_error = code;
    m_message = message;
    return code;
}

// Runs deflate over the pending input with `flush`, passing every full output buffer on; with
// Z_FINISH until the stream has ended.
quint32 TCompressStream::pump(int flush)
{
    z_stream& z = m_state->z;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(m_state->out.get());
        z.avail_out = static_cast<uInt>(ZlibBufferSize);
        const int rc = deflate(&z, flush);
        // Z_BUF_ERROR means only that no progress was possible in this call, not a fault.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return fail(CompressionFailed, zlibText(z, rc));
        const qint64 produced = ZlibBufferSize - z.avail_out;
        if (produced > 0)
            if (const quint32 wrc = m_sink.write(m_state->out.get(), produced))
                return fail(wrc);
        if (flush == Z_FINISH) {
            if (rc == Z_STREAM_END)
                return 0;
            // Finishing with no progress and nothing produced would loop forever, so it fails.
            if (rc == Z_BUF_ERROR && produced == 0)
                return fail(CompressionFailed, zlibText(z, rc));
        } else if (z.avail_in == 0 && z.avail_out != 0) {
            // Without Z_FINISH the pump stops once all input is taken and the buffer was not
            // filled; a full buffer may mean more output waits.
            return 0;
        }
    }
}

quint32 TCompressStream::write(const char* data, qint64 count)
{
    if (m_error)
        return m_error;
    if (m_finished)
        return fail(CompressionFailed, QStringLiteral("Data was written to a finished compression"));
    if (count < 0)
        return fail(CompressionFailed, QStringLiteral("Negative count written to the compression"));
    while (count > 0) {
        // 3 GiB, for instance, goes to deflate as three pieces of 1 GiB each.
        const qint64 piece = std::min(count, MaxZlibPiece);
        m_state->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_state->z.avail_in = static_cast<uInt>(piece);
        if (const quint32 rc = pump(Z_NO_FLUSH))
            return rc;
        data += piece;
        count -= piece;
    }
    return 0;
}

quint32 TCompressStream::finish()
{
    // A second finish does nothing more and returns 0 or the first failure.
    if (m_finished)
        return m_error;
    m_finished = true;
    if (m_error)
        return m_error;
    // With no input, Z_FINISH flushes what deflate still holds and writes the end of the stream.
    m_state->z.next_in = nullptr;
    m_state->z.avail_in = 0;
    return pump(Z_FINISH);
}

// ---------------------------------------------------------------------------------------------

struct TDecompressStream::State
{
    z_stream z{};
    bool initialised = false;
    std::unique_ptr<char[]> in{new char[ZlibBufferSize]};
};

TDecompressStream::TDecompressStream(ReadSource& source) : m_source(source), m_state(new State)
{
    const int rc = inflateInit(&m_state->z);
    if (rc != Z_OK) {
        m_error = DecompressionFailed;
        m_message = zlibText(m_state->z, rc);
    } else {
        m_state->initialised = true;
    }
}

TDecompressStream::~TDecompressStream()
{
    if (m_state->initialised)
        inflateEnd(&m_state->z);
}

quint32 TDecompressStream::fail(quint32 code, const QString& message)
{
    m_error = code;
    m_message = message;
    return code;
}

quint32 TDecompressStream::checkNothingFollows()
{
    // Input left in the buffer after the stream's end is data that follows it.
    if (m_state->z.avail_in > 0)
        return fail(DecompressionFailed, QStringLiteral("Data follows the end of the compressed stream"));
    // Reads the source to its end; a single byte more is a failure.
    while (!m_sourceEnded) {
        qint64 got = 0;
        if (const quint32 rc = m_source.read(m_state->in.get(), ZlibBufferSize, got))
            return fail(rc, m_source.errorMessage());
        if (got > 0)
            return fail(DecompressionFailed, QStringLiteral("Data follows the end of the compressed stream"));
        m_sourceEnded = true;
    }
    return 0;
}

quint32 TDecompressStream::read(char* data, qint64 capacity, qint64& count)
{
    // The loop ends when the caller's buffer is full or the stream has ended; a return of 0 with
    // count 0 therefore means the stream ended earlier.
    count = 0;
    if (m_error)
        return m_error;
    z_stream& z = m_state->z;
    while (count < capacity && !m_streamEnded) {
        if (z.avail_in == 0 && !m_sourceEnded) {
            qint64 got = 0;
            if (const quint32 rc = m_source.read(m_state->in.get(), ZlibBufferSize, got)) {
                // On each failure count goes back to 0, so no partial output is reported along
                // with an error.
                count = 0;
                return fail(rc, m_source.errorMessage());
            }
            // A count outside 0 to the buffer's size would make zlib read outside the buffer.
            if (got < 0 || got > ZlibBufferSize) {
                count = 0;
                return fail(StreamFailed, QStringLiteral("The source of the decompression returned an invalid count"));
            }
            // After a zero read inflate still runs, with no input, to give out what it holds.
            if (got == 0)
                m_sourceEnded = true;
            z.next_in = reinterpret_cast<Bytef*>(m_state->in.get());
            z.avail_in = static_cast<uInt>(got);
        }
        const qint64 room = std::min(capacity - count, MaxZlibPiece);
        z.next_out = reinterpret_cast<Bytef*>(data + count);
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        // What inflate wrote in this call: the room given minus the room it left.
        count += room - z.avail_out;
        if (rc == Z_STREAM_END) {
            m_streamEnded = true;
            if (const quint32 frc = checkNothingFollows()) {
                count = 0;
                return frc;
            }
            break;
        }
        // No progress, no input left and the source ended: the stream cannot reach its end.
        if (rc == Z_BUF_ERROR && m_sourceEnded && z.avail_in == 0) {
            count = 0;
            return fail(DecompressionFailed, QStringLiteral("The compressed stream is incomplete"));
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            count = 0;
            return fail(DecompressionFailed, zlibText(z, rc));
        }
        if (m_sourceEnded && z.avail_in == 0 && z.avail_out != 0) {
            // All input consumed, output room left, no end of stream: the data is cut short.
            count = 0;
            return fail(DecompressionFailed, QStringLiteral("The compressed stream is incomplete"));
        }
    }
    return 0;
}
