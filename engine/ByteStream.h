#pragma once

#include <QString>
#include <QtGlobal>

// The two ends of the copy pipeline's stages: a stage that is written to (the target file, an
// encryptor in front of it, a compressor in front of that) and a stage that is read from (the
// source file, a decryptor behind it, a decompressor behind that). A stage holds a reference to
// the stage below it, never owns it, and never finishes it: whoever builds the chain finishes
// each write stage in order, from the head down to the file.
//
// Results are 0 or a result code: a Windows code passed on unchanged from the stage below, or
// the stage's own code (then errorMessage() says what failed). After a failure a stage keeps
// returning the same code.

// "Any other failure without a Windows error code" of the copy pipeline.
constexpr quint32 StreamFailed = 12203;

class WriteSink
{
public:
    virtual ~WriteSink() = default;

    // Takes all `count` bytes (count >= 0; 0 does nothing) or fails. A stage may hold back a
    // few bytes until more come or until finish(); how the data is cut into calls never
    // changes the bytes that reach the stage below.
    [[nodiscard]] virtual quint32 write(const char* data, qint64 count) = 0;
    // The data is complete: the stage writes what it still holds to the stage below. Nothing may
    // be written afterwards; calling it again returns the first call's result.
    [[nodiscard]] virtual quint32 finish() = 0;
    // The text of the stage's own last failure (empty for codes passed on from below).
    virtual QString errorMessage() const { return {}; }
};

class ReadSource
{
public:
    virtual ~ReadSource() = default;

    // Reads up to `capacity` bytes (capacity > 0) into `data`; `count` receives the number
    // read. A count of 0 with result 0 means the end of the data; a count below `capacity` does
    // not, so callers read until they get 0. How the reads are sized never changes the bytes
    // delivered.
    [[nodiscard]] virtual quint32 read(char* data, qint64 capacity, qint64& count) = 0;
    // The text of the stage's own last failure (empty for codes passed on from below).
    virtual QString errorMessage() const { return {}; }
};
