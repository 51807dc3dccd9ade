/*
 * Hashes a file's bytes into a cFingerprint with 128-bit XXH3: the constructor allocates and
 * resets a hash state owned through State, add and addZeros feed it in file order, and result
 * reads the digest at any point.
 */
#include "engine/Fingerprint.h"

#include <xxhash.h>

#include <algorithm>

struct FingerprintStream::State
{
    XXH3_state_t* hash = XXH3_createState();
    ~State() { XXH3_freeState(hash); }
};

FingerprintStream::FingerprintStream() : m_state(std::make_unique<State>())
{
    if (!m_state->hash)
        throw std::bad_alloc();
    XXH3_128bits_reset(m_state->hash);
}

FingerprintStream::~FingerprintStream() = default;

void FingerprintStream::add(const void* data, qint64 count)
{
    if (count > 0)
        XXH3_128bits_update(m_state->hash, data, static_cast<size_t>(count));
}

void FingerprintStream::addZeros(qint64 count)
{
    // Holes are fed from one zeroed 64 KiB buffer: a count of 100000 goes in as 65536 then 34464
    // bytes.
    static const char zeros[65536] = {};
    while (count > 0) {
        const qint64 piece = std::min<qint64>(count, sizeof zeros);
        add(zeros, piece);
        count -= piece;
    }
}

cFingerprint FingerprintStream::result() const
{
    const XXH128_hash_t hash = XXH3_128bits_digest(m_state->hash);
    cFingerprint print{hash.low64, hash.high64};
    // Zero stands for no fingerprint: the one hash of 2^128 that is zero is taken as one.
    if (!print.known())
        print.Low = 1;
    return print;
}
