#pragma once

#include "engine/ByteStream.h"
#include "platform/HostFile.h"

// The file ends of the copy pipeline's chains: the stream interface over an open HostFile,
// which they do not own. Reads and writes go at the file's current position, so a header
// written or read directly on the file before the first data stays in front of it.

class FileSink : public WriteSink
{
public:
    explicit FileSink(HostFile& file) : m_file(file) {}

    [[nodiscard]] quint32 write(const char* data, qint64 count) override
    {
        return count > 0 ? m_file.write(data, count) : 0;
    }
    // The file is flushed and closed by the one who opened it.
    [[nodiscard]] quint32 finish() override { return 0; }

private:
    HostFile& m_file;
};

class FileSource : public ReadSource
{
public:
    explicit FileSource(HostFile& file) : m_file(file) {}

    [[nodiscard]] quint32 read(char* data, qint64 capacity, qint64& count) override
    {
        return m_file.read(data, capacity, count);
    }

private:
    HostFile& m_file;
};
