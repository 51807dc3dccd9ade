#pragma once

#include "engine/ByteStream.h"

#include <QtGlobal>

#include <memory>

// The compressed backup ("ZL" format): "Z", "L", the uncompressed size as two 32-bit
// little-endian numbers (upper half first, signed; lower half unsigned), then one zlib stream
// (RFC 1950) of level 9 and nothing after it.

constexpr quint32 CompressionFailed = 12201;
constexpr quint32 DecompressionFailed = 12202;

constexpr int ZlibHeaderSize = 10;
// The buffer of each zlib stream.
constexpr qint64 ZlibBufferSize = 128 * 1024;

// Writes the header of a backup of `size` uncompressed bytes (size >= 0).
void WriteZlibHeader(char header[ZlibHeaderSize], qint64 size);
// The size field of a header (upper * 2^32 + lower). The signature is not looked at.
qint64 ReadZlibHeaderSize(const char header[ZlibHeaderSize]);
// Whether the header begins with "Z" and "L".
bool HasZlibSignature(const char header[ZlibHeaderSize]);

// Compresses what is written to it at level 9 into `sink`; finish() ends the zlib stream.
// Failures are CompressionFailed (errorMessage() says what zlib reported) or the sink's code.
// Does not own the sink.
class TCompressStream : public WriteSink
{
public:
    explicit TCompressStream(WriteSink& sink);
    ~TCompressStream() override;
    TCompressStream(const TCompressStream&) = delete;
    TCompressStream& operator=(const TCompressStream&) = delete;

    [[nodiscard]] quint32 write(const char* data, qint64 count) override;
    [[nodiscard]] quint32 finish() override;
    QString errorMessage() const override { return m_message; }

private:
    struct State;
    [[nodiscard]] quint32 pump(int flush);
    [[nodiscard]] quint32 fail(quint32 code, const QString& message = {});

    WriteSink& m_sink;
    std::unique_ptr<State> m_state;
    bool m_finished = false;
    quint32 m_error = 0;
    QString m_message;
};

// Decompresses one zlib stream read from `source`. The data ends with the zlib stream; a
// source that ends before the stream does, or that holds any byte after it, fails with
// DecompressionFailed. Does not own the source.
class TDecompressStream : public ReadSource
{
public:
    explicit TDecompressStream(ReadSource& source);
    ~TDecompressStream() override;
    TDecompressStream(const TDecompressStream&) = delete;
    TDecompressStream& operator=(const TDecompressStream&) = delete;

    [[nodiscard]] quint32 read(char* data, qint64 capacity, qint64& count) override;
    QString errorMessage() const override { return m_message; }

private:
    struct State;
    [[nodiscard]] quint32 fail(quint32 code, const QString& message = {});
    [[nodiscard]] quint32 checkNothingFollows();

    ReadSource& m_source;
    std::unique_ptr<State> m_state;
    bool m_sourceEnded = false;
    bool m_streamEnded = false;
    quint32 m_error = 0;
    QString m_message;
};
