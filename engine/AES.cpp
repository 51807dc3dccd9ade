/*
 * Implements the AES block cipher with precomputed round tables and wraps it in a chaining mode
 * and two streaming adapters. Init expands the key into encryption round keys and an
 * equivalent-inverse set for decryption, then derives the starting chaining value by encrypting a
 * zero block; Reset restores that value. Encrypt and Decrypt chain 16-byte blocks CBC-style
 * through CV, which carries over between calls, and they end a trailing partial block by XOR with
 * the encrypted chaining value. So only the last call of a run may have a length that is not a
 * multiple of 16. runStream, TEncryptStream and TDecryptStream keep that rule by holding back
 * partial blocks until the end of the data is known.
 */
#include "engine/AES.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <string.h> // explicit_bzero: a wipe the compiler may not drop

namespace {

// The S-box and the four encryption and decryption tables, computed by the compiler from the
// field arithmetic of FIPS-197 rather than typed in.
constexpr quint8 xtime(quint8 a)
{
    // Multiplies by x in GF(2^8): a shift, then reduction by 0x1B when the top bit falls out.
    return static_cast<quint8>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

constexpr quint8 gmul(quint8 a, quint8 b)
{
    // Shift-and-add multiplication: for each set bit of b, the matching power-of-x multiple of a
    // is XORed in, so gmul(a, 3) is a ^ xtime(a).
    quint8 p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

constexpr quint8 rotl8(quint8 x, int n)
{
    // Called only with n from 1 to 4, so neither shift reaches 8.
    return static_cast<quint8>((x << n) | (x >> (8 - n)));
}

constexpr quint32 ror32(quint32 x, int n)
{
    // Called here only with n of 8, 16 or 24.
    return (x >> n) | (x << (32 - n));
}

constexpr quint32 word(quint8 a, quint8 b, quint8 c, quint8 d)
{
    return (quint32(a) << 24) | (quint32(b) << 16) | (quint32(c) << 8) | quint32(d);
}

struct Tables
{
    std::array<quint8, 256> S{};
    std::array<quint8, 256> Si{};
    std::array<std::array<quint32, 256>, 4> Te{};
    std::array<std::array<quint32, 256>, 4> Td{};
};

constexpr Tables makeTables()
{
    Tables t;
    std::array<quint8, 256> exp{};
    std::array<int, 256> log{};
    // Powers of 3 run through all 255 non-zero bytes, so exp lists them and log inverts exp.
    quint8 x = 1;
    for (int i = 0; i < 255; ++i) {
        exp[i] = x;
        log[x] = i;
        x = gmul(x, 3);
    }
    for (int a = 0; a < 256; ++a) {
        // The inverse is 3^(255 - log a); zero has no inverse and maps to zero.
        const quint8 inv = a == 0 ? 0 : exp[(255 - log[a]) % 255];
        // The affine step: the inverse XOR its four left rotations XOR 0x63.
        const quint8 s =
            static_cast<quint8>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
        t.S[a] = s;
        t.Si[s] = static_cast<quint8>(a);
    }
    for (int a = 0; a < 256; ++a) {
        const quint8 s = t.S[a];
        const quint8 si = t.Si[a];
        // Te joins SubBytes with one MixColumns column (2s, s, s, 3s), and Td joins InvSubBytes
        // with InvMixColumns (14, 9, 13, 11). Each further table is the first one rotated right by
        // 8 bits per byte position, so one lookup per state byte covers a whole column.
        const quint32 te = word(gmul(s, 2), s, s, gmul(s, 3));
        const quint32 td = word(gmul(si, 14), gmul(si, 9), gmul(si, 13), gmul(si, 11));
        for (int n = 0; n < 4; ++n) {
            t.Te[n][a] = n == 0 ? te : ror32(te, 8 * n);
            t.Td[n][a] = n == 0 ? td : ror32(td, 8 * n);
        }
    }
    return t;
}

constexpr Tables T = makeTables();
// Checks three entries of the computed S-box at compile time.
static_assert(T.S[0x00] == 0x63 && T.S[0x53] == 0xED && T.Si[0x63] == 0x00, "S-box");

constexpr const char* NotInitializedText = "Cipher not initialized";
constexpr const char* InvalidKeySizeText = "Invalid key size";

inline quint32 load32(const quint8* p)
{
    return word(p[0], p[1], p[2], p[3]);
}

inline void store32(quint8* p, quint32 v)
{
    p[0] = static_cast<quint8>(v >> 24);
    p[1] = static_cast<quint8>(v >> 16);
    p[2] = static_cast<quint8>(v >> 8);
    p[3] = static_cast<quint8>(v);
}

inline quint8 byte0(quint32 v)
{
    return static_cast<quint8>(v >> 24);
}
inline quint8 byte1(quint32 v)
{
    return static_cast<quint8>(v >> 16);
}
inline quint8 byte2(quint32 v)
{
    return static_cast<quint8>(v >> 8);
}
inline quint8 byte3(quint32 v)
{
    return static_cast<quint8>(v);
}

quint32 subWord(quint32 w)
{
    // Applies the S-box to each byte of a word, for the key schedule.
    return word(T.S[byte0(w)], T.S[byte1(w)], T.S[byte2(w)], T.S[byte3(w)]);
}

// Inverse mix-columns of one round-key word: the decryption tables applied to S(b) give
// InvMixColumns of b, since they hold InvS already.
quint32 invMixColumn(quint32 w)
{
    return T.Td[0][T.S[byte0(w)]] ^ T.Td[1][T.S[byte1(w)]] ^ T.Td[2][T.S[byte2(w)]] ^ T.Td[3][T.S[byte3(w)]];
}

void encryptWords(const quint32* rk, quint32 rounds, quint32 s[4])
{
    // This is the initial AddRoundKey. Each loop pass is then one full round, and the byte picks
    // from s0..s3 shift by one word per column to perform ShiftRows.
    quint32 s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    const auto& Te0 = T.Te[0];
    const auto& Te1 = T.Te[1];
    const auto& Te2 = T.Te[2];
    const auto& Te3 = T.Te[3];
    for (quint32 r = 1; r < rounds; ++r) {
        const quint32* k = rk + 4 * r;
        const quint32 t0 = Te0[byte0(s0)] ^ Te1[byte1(s1)] ^ Te2[byte2(s2)] ^ Te3[byte3(s3)] ^ k[0];
        const quint32 t1 = Te0[byte0(s1)] ^ Te1[byte1(s2)] ^ Te2[byte2(s3)] ^ Te3[byte3(s0)] ^ k[1];
        const quint32 t2 = Te0[byte0(s2)] ^ Te1[byte1(s3)] ^ Te2[byte2(s0)] ^ Te3[byte3(s1)] ^ k[2];
        const quint32 t3 = Te0[byte0(s3)] ^ Te1[byte1(s0)] ^ Te2[byte2(s1)] ^ Te3[byte3(s2)] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no MixColumns, so it uses the plain S-box and the final round key.
    const quint32* k = rk + 4 * rounds;
    const auto& S = T.S;
    s[0] = word(S[byte0(s0)], S[byte1(s1)], S[byte2(s2)], S[byte3(s3)]) ^ k[0];
    s[1] = word(S[byte0(s1)], S[byte1(s2)], S[byte2(s3)], S[byte3(s0)]) ^ k[1];
    s[2] = word(S[byte0(s2)], S[byte1(s3)], S[byte2(s0)], S[byte3(s1)]) ^ k[2];
    s[3] = word(S[byte0(s3)], S[byte1(s0)], S[byte2(s1)], S[byte3(s2)]) ^ k[3];
}

// The equivalent inverse cipher: `drk` holds the round keys in encryption order with
// InvMixColumns applied to rounds 1 .. rounds-1.
void decryptWords(const quint32* drk, quint32 rounds, quint32 s[4])
{
    // Starts from the last round key, and the byte picks run the other way round the columns for
    // InvShiftRows.
    const quint32* k = drk + 4 * rounds;
    quint32 s0 = s[0] ^ k[0], s1 = s[1] ^ k[1], s2 = s[2] ^ k[2], s3 = s[3] ^ k[3];
    const auto& Td0 = T.Td[0];
    const auto& Td1 = T.Td[1];
    const auto& Td2 = T.Td[2];
    const auto& Td3 = T.Td[3];
    // r is unsigned, but the loop stops when r reaches 0; rounds is at least 10 after Init.
    for (quint32 r = rounds - 1; r >= 1; --r) {
        k = drk + 4 * r;
        const quint32 t0 = Td0[byte0(s0)] ^ Td1[byte1(s3)] ^ Td2[byte2(s2)] ^ Td3[byte3(s1)] ^ k[0];
        const quint32 t1 = Td0[byte0(s1)] ^ Td1[byte1(s0)] ^ Td2[byte2(s3)] ^ Td3[byte3(s2)] ^ k[1];
        const quint32 t2 = Td0[byte0(s2)] ^ Td1[byte1(s1)] ^ Td2[byte2(s0)] ^ Td3[byte3(s3)] ^ k[2];
        const quint32 t3 = Td0[byte0(s3)] ^ Td1[byte1(s2)] ^ Td2[byte2(s1)] ^ Td3[byte3(s0)] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const auto& Si = T.Si;
    // The final step applies InvSubBytes and InvShiftRows, then the first round key, which the
    // schedule left unmixed.
    s[0] = word(Si[byte0(s0)], Si[byte1(s3)], Si[byte2(s2)], Si[byte3(s1)]) ^ drk[0];
    s[1] = word(Si[byte0(s1)], Si[byte1(s0)], Si[byte2(s3)], Si[byte3(s2)]) ^ drk[1];
    s[2] = word(Si[byte0(s2)], Si[byte1(s1)], Si[byte2(s0)], Si[byte3(s3)]) ^ drk[2];
    s[3] = word(Si[byte0(s3)], Si[byte1(s2)], Si[byte2(s1)], Si[byte3(s0)]) ^ drk[3];
}

inline void loadBlock(const quint8* p, quint32 s[4])
{
    for (int i = 0; i < 4; ++i)
        s[i] = load32(p + 4 * i);
}

inline void storeBlock(quint8* p, const quint32 s[4])
{
    for (int i = 0; i < 4; ++i)
        store32(p + 4 * i, s[i]);
}

// A fill the compiler may not drop because the memory is about to be released.
void secureFill(void* p, size_t n, quint8 value)
{
    volatile quint8* v = static_cast<volatile quint8*>(p);
    for (size_t i = 0; i < n; ++i)
        v[i] = value;
}

// The size of each piece that runStream reads, transforms in place and writes.
constexpr qint64 StreamPiece = 8192;
constexpr qint64 OutCapacity = 256 * 1024; // a multiple of the block size

} // namespace

TAES::TAES()
{
    // Starts in the burnt state, so every cipher method that checks initialization throws until
    // Init succeeds.
    Burn();
}

TAES::~TAES()
{
    Burn();
}

void TAES::Burn()
{
    // Zeroes both key schedules and fills IV and CV with 0xFF bytes, so no key-derived value stays
    // in the object.
    NumRounds = 0;
    explicit_bzero(rk, sizeof rk);
    explicit_bzero(drk, sizeof drk);
    secureFill(IV, sizeof IV, 0xFF);
    secureFill(CV, sizeof CV, 0xFF);
    Initialized = false;
}

void TAES::Init(const void* Key, quint32 Size)
{
    if (Initialized)
        Burn();
    // Size is in bits, as SelfTest passes 128, 192 and 256. A bad size throws after any earlier
    // key is burnt, leaving the cipher uninitialized.
    if (Size == 0 || Size % 4 != 0 || Size > GetMaxKeySize())
        throw TAESException(InvalidKeySizeText);
    // Set before the schedule is built, because EncryptECB and Reset below check it.
    Initialized = true;

    quint8 key[32] = {};
    const quint32 keyBytes = Size / 8;
    std::memcpy(key, Key, keyBytes);
    // Bytes past keyBytes stay zero in the buffer. A 128-bit key gives 16 bytes, nk 4, 10 rounds
    // and 44 schedule words; a 256-bit key gives nk 8, 14 rounds and 60 words.
    const quint32 nk = keyBytes <= 16 ? 4 : keyBytes <= 24 ? 6 : 8;
    NumRounds = nk + 6;

    const quint32 words = 4 * (NumRounds + 1);
    for (quint32 i = 0; i < nk; ++i)
        rk[i] = load32(key + 4 * i);
    quint8 rcon = 1;
    for (quint32 i = nk; i < words; ++i) {
        quint32 temp = rk[i - 1];
        // Every nk-th word is rotated, substituted and XORed with the round constant, which
        // doubles in the field each time; 256-bit keys also substitute the word halfway through
        // each group.
        if (i % nk == 0) {
            temp = subWord((temp << 8) | (temp >> 24)) ^ (quint32(rcon) << 24);
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            temp = subWord(temp);
        }
        rk[i] = rk[i - nk] ^ temp;
    }
    explicit_bzero(key, sizeof key);

    for (quint32 i = 0; i < words; ++i)
        drk[i] = (i < 4 || i >= 4 * NumRounds) ? rk[i] : invMixColumn(rk[i]);

    std::memset(IV, 0, sizeof IV);
    // The starting chaining value is the zero block encrypted under the key, so no separate IV is
    // passed in.
    EncryptECB(IV, IV);
    Reset();
}

void TAES::checkInitialized() const
{
    if (!Initialized)
        throw TAESException(NotInitializedText);
}

void TAES::Reset()
{
    checkInitialized();
    // Restarts the chain: the Encrypt or Decrypt calls after Reset form one continuous chain.
    std::memcpy(CV, IV, sizeof CV);
}

void TAES::EncryptECB(const void* InData, void* OutData) const
{
    checkInitialized();
    quint32 s[4];
    loadBlock(static_cast<const quint8*>(InData), s);
    encryptWords(rk, NumRounds, s);
    storeBlock(static_cast<quint8*>(OutData), s);
}

void TAES::DecryptECB(const void* InData, void* OutData) const
{
    checkInitialized();
    quint32 s[4];
    loadBlock(static_cast<const quint8*>(InData), s);
    decryptWords(drk, NumRounds, s);
    storeBlock(static_cast<quint8*>(OutData), s);
}

void TAES::Encrypt(const void* InData, void* OutData, qint64 Size)
{
    checkInitialized();
    const quint8* in = static_cast<const quint8*>(InData);
    quint8* out = static_cast<quint8*>(OutData);
    quint32 cv[4];
    loadBlock(CV, cv);
    qint64 left = Size;
    // Each plaintext block is XORed with the previous ciphertext block, or with CV for the first
    // one, before it is encrypted.
    for (; left >= BlockSize; left -= BlockSize, in += BlockSize, out += BlockSize) {
        quint32 s[4];
        loadBlock(in, s);
        for (int i = 0; i < 4; ++i)
            s[i] ^= cv[i];
        encryptWords(rk, NumRounds, s);
        storeBlock(out, s);
        // The ciphertext block becomes the next chaining value.
        std::copy(s, s + 4, cv);
    }
    if (left > 0) {
        // The tail: XOR with the encryption of the last chaining value, no filler bytes.
        encryptWords(rk, NumRounds, cv);
        quint8 pad[BlockSize];
        storeBlock(pad, cv);
        for (qint64 i = 0; i < left; ++i)
            out[i] = in[i] ^ pad[i];
        // Wiped because the pad is key stream.
        secureFill(pad, sizeof pad, 0);
    }
    storeBlock(CV, cv);
}

void TAES::Decrypt(const void* InData, void* OutData, qint64 Size)
{
    checkInitialized();
    const quint8* in = static_cast<const quint8*>(InData);
    quint8* out = static_cast<quint8*>(OutData);
    quint32 cv[4];
    loadBlock(CV, cv);
    qint64 left = Size;
    for (; left >= BlockSize; left -= BlockSize, in += BlockSize, out += BlockSize) {
        quint32 c[4];
        loadBlock(in, c);
        // The ciphertext is kept in c because in and out may be the same buffer, and it is the
        // next chaining value.
        quint32 s[4] = {c[0], c[1], c[2], c[3]};
        decryptWords(drk, NumRounds, s);
        for (int i = 0; i < 4; ++i)
            s[i] ^= cv[i];
        storeBlock(out, s);
        std::copy(c, c + 4, cv);
    }
    if (left > 0) {
        // The tail is undone by the same XOR that made it.
        encryptWords(rk, NumRounds, cv);
        quint8 pad[BlockSize];
        storeBlock(pad, cv);
        for (qint64 i = 0; i < left; ++i)
            out[i] = in[i] ^ pad[i];
        secureFill(pad, sizeof pad, 0);
    }
    storeBlock(CV, cv);
}

quint32 TAES::EncryptStream(ReadSource& in, WriteSink& out, qint64 Size, qint64& done)
{
    return runStream(in, out, Size, done, true);
}

quint32 TAES::DecryptStream(ReadSource& in, WriteSink& out, qint64 Size, qint64& done)
{
    return runStream(in, out, Size, done, false);
}

quint32 TAES::runStream(ReadSource& in, WriteSink& out, qint64 Size, qint64& done, bool encrypt)
{
    checkInitialized();
    done = 0;
    char buffer[StreamPiece];
    quint32 rc = 0;
    // Stops on an error, when Size bytes are done, or after a piece that came up short.
    while (rc == 0 && done < Size) {
        // Fill each piece completely: only the last one may end in a partial block.
        const qint64 want = std::min(StreamPiece, Size - done);
        qint64 have = 0;
        while (have < want) {
            qint64 got = 0;
            rc = in.read(buffer + have, want - have, got);
            // A read of zero bytes means the source is exhausted.
            if (rc != 0 || got == 0)
                break;
            have += got;
        }
        if (rc != 0 || have == 0)
            break;
        if (encrypt)
            Encrypt(buffer, buffer, have);
        else
            Decrypt(buffer, buffer, have);
        // Written whole after being transformed in place; done counts only bytes that were
        // written.
        rc = out.write(buffer, have);
        if (rc != 0)
            break;
        done += have;
        if (OnProgress)
            OnProgress(done, Size);
        // A short piece means the source ended, and its partial tail has already closed the chain.
        // The caller then sees rc 0 with done below Size.
        if (have < want)
            break;
    }
    explicit_bzero(buffer, sizeof buffer);
    return rc;
}

bool TAES::SelfTest()
{
    // FIPS-197 appendix C: the plain text 00 11 .. FF under the keys 00 01 02 ...
    static const quint8 plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    static const quint8 expected[3][16] = {
        {0x69, 0xC4, 0xE0, 0xD8, 0x6A, 0x7B, 0x04, 0x30, 0xD8, 0xCD, 0xB7, 0x80, 0x70, 0xB4, 0xC5, 0x5A},
        {0xDD, 0xA9, 0x7C, 0xA4, 0x86, 0x4C, 0xDF, 0xE0, 0x6E, 0xAF, 0x70, 0xA0, 0xEC, 0x0D, 0x71, 0x91},
        {0x8E, 0xA2, 0xB7, 0xCA, 0x51, 0x67, 0x45, 0xBF, 0xEA, 0xFC, 0x49, 0x90, 0x4B, 0x49, 0x60, 0x89},
    };
    quint8 key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<quint8>(i);
    bool ok = true;
    // The three key sizes use the first 16, 24 and 32 bytes of the same key, and each size is
    // checked in both directions.
    for (int n = 0; n < 3; ++n) {
        TAES cipher;
        cipher.Init(key, static_cast<quint32>(128 + 64 * n));
        quint8 block[16];
        cipher.EncryptECB(plain, block);
        ok = ok && std::memcmp(block, expected[n], 16) == 0;
        cipher.DecryptECB(expected[n], block);
        ok = ok && std::memcmp(block, plain, 16) == 0;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------

TEncryptStream::TEncryptStream(WriteSink& sink, const void* key, quint32 keySize) : FStream(sink)
{
    // An Init failure is kept as the stream's error instead of being thrown, so every write
    // returns it.
    std::memset(m_pending, 0, sizeof m_pending);
    try {
        FCipher.Init(key, keySize);
    } catch (const TAESException& e) {
        m_error = StreamFailed;
        m_message = QString::fromUtf8(e.what());
    }
}

TEncryptStream::~TEncryptStream()
{
    explicit_bzero(m_pending, sizeof m_pending);
}

quint32 TEncryptStream::fail(quint32 code, const QString& message)
{
    m_error = code;
    m_message = message;
    return code;
}

quint32 TEncryptStream::flushOut()
{
    if (m_outLen == 0)
        return 0;
    // m_outLen is cleared even on failure, and fail stores the code so later writes return it at
    // once.
    const quint32 rc = FStream.write(m_out.get(), m_outLen);
    m_outLen = 0;
    return rc ? fail(rc) : 0;
}

quint32 TEncryptStream::write(const char* data, qint64 count)
{
    if (m_error)
        return m_error;
    if (m_finished) {
        m_message = QStringLiteral("Data was written to a finished encryption.");
        // This is not stored in m_error, so only this write fails.
        return StreamFailed;
    }
    if (count < 0)
        return fail(StreamFailed, QStringLiteral("Negative count written to the encryption."));
    const quint8* p = reinterpret_cast<const quint8*>(data);
    while (count > 0) {
        // The output buffer is allocated only once a full block will be produced; smaller writes
        // only fill m_pending.
        if (!m_out && (m_pendingLen + count >= TAES::BlockSize))
            m_out.reset(new char[OutCapacity]);
        if (m_outLen == OutCapacity)
            if (const quint32 rc = flushOut())
                return rc;
        quint8* out = reinterpret_cast<quint8*>(m_out.get()) + m_outLen;
        // A partial block is topped up first, because encrypting a partial block would end the
        // chain.
        if (m_pendingLen > 0 || count < TAES::BlockSize) {
            const qint64 take = std::min<qint64>(TAES::BlockSize - m_pendingLen, count);
            std::memcpy(m_pending + m_pendingLen, p, static_cast<size_t>(take));
            m_pendingLen += static_cast<int>(take);
            p += take;
            count -= take;
            if (m_pendingLen == TAES::BlockSize) {
                FCipher.Encrypt(m_pending, out, TAES::BlockSize);
                m_outLen += TAES::BlockSize;
                m_pendingLen = 0;
            }
            continue;
        }
        // Whole blocks go straight from the caller, up to the free output space, which stays a
        // multiple of 16. With 10 bytes pending, a write of 30 completes the pending block with 6,
        // encrypts 16 directly and keeps the last 8 pending.
        const qint64 chunk = std::min(count & ~qint64(TAES::BlockSize - 1), OutCapacity - m_outLen);
        FCipher.Encrypt(p, out, chunk);
        m_outLen += chunk;
        p += chunk;
        count -= chunk;
    }
    // Pass everything complete on now: only the incomplete block stays here.
    return flushOut();
}

quint32 TEncryptStream::finish()
{
    if (m_finished)
        return m_error;
    m_finished = true;
    if (m_error)
        return m_error;
    if (m_pendingLen > 0) {
        // The held tail, under 16 bytes, is XORed with key stream and closes the chain; a second
        // finish returns only the stored error.
        FCipher.Encrypt(m_pending, m_pending, m_pendingLen);
        const quint32 rc = FStream.write(reinterpret_cast<const char*>(m_pending), m_pendingLen);
        m_pendingLen = 0;
        if (rc)
            return fail(rc);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

TDecryptStream::TDecryptStream(ReadSource& source, const void* key, quint32 keySize) : FStream(source)
{
    // A failed Init is kept as the stream's error, so every read returns it.
    std::memset(m_cipher, 0, sizeof m_cipher);
    std::memset(m_plain, 0, sizeof m_plain);
    try {
        FCipher.Init(key, keySize);
    } catch (const TAESException& e) {
        m_error = StreamFailed;
        m_message = QString::fromUtf8(e.what());
    }
}

TDecryptStream::~TDecryptStream()
{
    explicit_bzero(m_plain, sizeof m_plain);
    explicit_bzero(m_cipher, sizeof m_cipher);
}

quint32 TDecryptStream::fillPlainBlock()
{
    // Gathers a whole block unless the source ends first; short reads simply loop.
    while (m_cipherLen < TAES::BlockSize) {
        qint64 got = 0;
        const qint64 want = TAES::BlockSize - m_cipherLen;
        if (const quint32 rc = FStream.read(reinterpret_cast<char*>(m_cipher) + m_cipherLen, want, got))
            return rc;
        if (got < 0 || got > want) {
            m_message = QStringLiteral("The source of the decryption returned an invalid count.");
            return StreamFailed;
        }
        if (got == 0) {
            m_end = true;
            break;
        }
        m_cipherLen += static_cast<int>(got);
    }
    // A block shorter than 16 bytes is only ever the tail of the data.
    FCipher.Decrypt(m_cipher, m_plain, m_cipherLen);
    // read then serves the plain text from m_plain; if nothing was gathered at the end, m_plain
    // stays empty.
    m_plainLen = m_cipherLen;
    m_plainPos = 0;
    m_cipherLen = 0;
    return 0;
}

quint32 TDecryptStream::read(char* data, qint64 capacity, qint64& count)
{
    count = 0;
    if (m_error)
        return m_error;
    quint8* out = reinterpret_cast<quint8*>(data);
    quint32 rc = 0;
    while (count < capacity) {
        if (m_plainPos < m_plainLen) {
            const qint64 n = std::min<qint64>(m_plainLen - m_plainPos, capacity - count);
            std::memcpy(out + count, m_plain + m_plainPos, static_cast<size_t>(n));
            m_plainPos += static_cast<int>(n);
            count += n;
            continue;
        }
        if (m_end)
            break;
        const qint64 room = capacity - count;
        // With less than two blocks of room, one block is decrypted into m_plain and handed out
        // piece by piece.
        if (room < 2 * TAES::BlockSize) {
            rc = fillPlainBlock();
            if (rc)
                break;
            continue;
        }
        // Decrypt in the caller's buffer: the held ciphertext first, then what the source gives.
        quint8* dst = out + count;
        std::memcpy(dst, m_cipher, static_cast<size_t>(m_cipherLen));
        // Room is at least 32 and fewer than 16 bytes are held, so want is always positive.
        const qint64 want = room - m_cipherLen;
        qint64 got = 0;
        rc = FStream.read(reinterpret_cast<char*>(dst) + m_cipherLen, want, got);
        if (rc)
            break;
        if (got < 0 || got > want) {
            m_message = QStringLiteral("The source of the decryption returned an invalid count.");
            rc = StreamFailed;
            break;
        }
        // Only at the end is the held remainder known to be the tail, so it is decrypted as one.
        if (got == 0) {
            m_end = true;
            FCipher.Decrypt(dst, dst, m_cipherLen);
            count += m_cipherLen;
            m_cipherLen = 0;
            break;
        }
        const qint64 total = m_cipherLen + got;
        // Only whole blocks are decrypted now, because the remainder may be a middle block cut by
        // a short read. With 5 bytes held and 40 read, 32 are decrypted and 13 are kept.
        const qint64 full = total & ~qint64(TAES::BlockSize - 1);
        FCipher.Decrypt(dst, dst, full);
        m_cipherLen = static_cast<int>(total - full);
        std::memcpy(m_cipher, dst + full, static_cast<size_t>(m_cipherLen));
        count += full;
    }
    if (rc) {
        m_error = rc;
        // On error the bytes of this call are withheld, and the error sticks for every later call.
        count = 0;
    }
    return rc;
}
