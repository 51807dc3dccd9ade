#pragma once

#include "engine/ByteStream.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <stdexcept>

// The failure of the cipher: a bad key size or use without a key. It never leaves the engine:
// the cipher streams catch it and turn it into their result code.
class TAESException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// AES (FIPS-197) with keys of up to 256 bits, in CBC mode. The initialisation vector is the
// encryption of the all-zero block under the key, and a trailing partial block is XORed with
// the encryption of the last chaining value, so a ciphertext is exactly as long as its plain
// text and needs no header. Burnt (no key) after construction; the destructor burns the keys.
class TAES
{
public:
    static constexpr int BlockSize = 16;
    static constexpr quint32 MaxRounds = 14;

    TAES();
    ~TAES();
    TAES(const TAES&) = delete;
    TAES& operator=(const TAES&) = delete;

    static quint32 GetMaxKeySize() { return 256; }

    // Loads a key of `Size` bits (above 0, a multiple of 4, at most 256) from `Key`, which
    // must hold Size / 8 bytes; sets IV and CV. Throws TAESException "Invalid key size".
    void Init(const void* Key, quint32 Size);
    // CV := IV. Throws "Cipher not initialized" without a key.
    void Reset();
    // Forgets the key: round keys zeroed, IV and CV filled with 0xFF.
    void Burn();

    // One block through the cipher or the inverse cipher; in and out may be the same memory.
    void EncryptECB(const void* InData, void* OutData) const;
    void DecryptECB(const void* InData, void* OutData) const;
    // `Size` bytes in CBC mode continuing from CV, with the partial-block rule for the last
    // Size % 16 bytes; in and out may be the same memory. Only the last piece of a chain may
    // have a length that is not a multiple of 16.
    void Encrypt(const void* InData, void* OutData, qint64 Size);
    void Decrypt(const void* InData, void* OutData, qint64 Size);

    // Read `Size` bytes from `in` in pieces of 8192, pass them through Encrypt or Decrypt and
    // write them to `out`, reporting (bytes read so far, Size) to OnProgress after each piece.
    // `done` receives the number of bytes read (less than Size when `in` ended early).
    [[nodiscard]] quint32 EncryptStream(ReadSource& in, WriteSink& out, qint64 Size, qint64& done);
    [[nodiscard]] quint32 DecryptStream(ReadSource& in, WriteSink& out, qint64 Size, qint64& done);

    // One published known-answer vector per key size (128, 192, 256), encrypted and decrypted.
    static bool SelfTest();

    bool isInitialized() const { return Initialized; }
    const quint8* iv() const { return IV; }
    const quint8* cv() const { return CV; }

    std::function<void(qint64 position, qint64 size)> OnProgress;

private:
    void checkInitialized() const;
    [[nodiscard]] quint32 runStream(ReadSource& in, WriteSink& out, qint64 Size, qint64& done, bool encrypt);

    quint8 IV[BlockSize];
    quint8 CV[BlockSize];
    bool Initialized = false;
    quint32 NumRounds = 0;
    quint32 rk[(MaxRounds + 1) * 4];
    quint32 drk[(MaxRounds + 1) * 4];
};

// Encrypts what is written to it into `sink` as one CBC chain, however the data is cut into
// writes: up to 15 bytes wait for the next write or for finish(), which encrypts the tail.
// A bad key size makes every call fail with StreamFailed ("Invalid key size"). Does not own
// the sink; never throws.
class TEncryptStream : public WriteSink
{
public:
    // `key` holds KeySize / 8 bytes; the stream keeps only the cipher's round keys.
    TEncryptStream(WriteSink& sink, const void* key, quint32 keySize);
    ~TEncryptStream() override;
    TEncryptStream(const TEncryptStream&) = delete;
    TEncryptStream& operator=(const TEncryptStream&) = delete;

    [[nodiscard]] quint32 write(const char* data, qint64 count) override;
    [[nodiscard]] quint32 finish() override;
    QString errorMessage() const override { return m_message; }

private:
    [[nodiscard]] quint32 fail(quint32 code, const QString& message = {});
    [[nodiscard]] quint32 flushOut();

    WriteSink& FStream;
    TAES FCipher;
    std::unique_ptr<char[]> m_out; // ciphertext waiting for one write to the sink
    qint64 m_outLen = 0;
    quint8 m_pending[TAES::BlockSize]; // plain text of an incomplete block
    int m_pendingLen = 0;
    bool m_finished = false;
    quint32 m_error = 0;
    QString m_message;
};

// Decrypts what is read from `source`, however the reads are sized: ciphertext of an
// incomplete block waits until more comes or the source ends, when the tail rule applies.
// Reads of at least 32 bytes decrypt in the caller's buffer; smaller ones go through one
// block held here. A bad key size makes every call fail with StreamFailed. Does not own the
// source; never throws.
class TDecryptStream : public ReadSource
{
public:
    TDecryptStream(ReadSource& source, const void* key, quint32 keySize);
    ~TDecryptStream() override;
    TDecryptStream(const TDecryptStream&) = delete;
    TDecryptStream& operator=(const TDecryptStream&) = delete;

    [[nodiscard]] quint32 read(char* data, qint64 capacity, qint64& count) override;
    QString errorMessage() const override { return m_message; }

private:
    [[nodiscard]] quint32 fillPlainBlock();

    ReadSource& FStream;
    TAES FCipher;
    quint8 m_cipher[TAES::BlockSize]; // ciphertext of an incomplete block
    int m_cipherLen = 0;
    quint8 m_plain[TAES::BlockSize]; // decrypted bytes not yet handed out
    int m_plainPos = 0;
    int m_plainLen = 0;
    bool m_end = false;
    quint32 m_error = 0;
    QString m_message;
};
