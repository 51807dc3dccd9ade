#pragma once

#include <QtGlobal>

#include <memory>

// A fingerprint of a file's bytes: their XXH3 hash of 128 bits. A state at which two sides agreed
// keeps one for a side whose stamp cannot yet tell a later save (see cAgreedState), so that the
// next run can tell that side unchanged by reading it alone. Zero is no fingerprint.
struct cFingerprint
{
    quint64 Low = 0, High = 0;

    bool known() const { return (Low | High) != 0; }
    bool operator==(const cFingerprint&) const = default;
};

// The fingerprint of bytes fed piece by piece, in the order they stand in the file.
class FingerprintStream
{
public:
    FingerprintStream();
    ~FingerprintStream();
    FingerprintStream(const FingerprintStream&) = delete;
    FingerprintStream& operator=(const FingerprintStream&) = delete;

    void add(const void* data, qint64 count);
    // `count` zero bytes: a hole of a sparse file reads as such.
    void addZeros(qint64 count);
    // The fingerprint of everything added so far (never zero).
    cFingerprint result() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
