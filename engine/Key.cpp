#include "engine/Key.h"

#include "platform/TextFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <mutex>

#include <dlfcn.h>
#include <string.h> // explicit_bzero: a wipe the compiler may not drop

namespace {
constexpr qsizetype WideKeyChars = 16;     // key characters of a text with a character above 255
constexpr qsizetype UnicodeFileBytes = 48; // bytes after the mark that a UTF-16 key file is read for
constexpr qsizetype TextFileBytes = 96;    // bytes that an 8-bit key file is read for
// The most any kind of key file is read for: the mark and the UTF-16 bytes, or the 8-bit bytes.
constexpr qsizetype KeyFileBytes = std::max({RunKeyBytes, 2 + UnicodeFileBytes, TextFileBytes});

bool isSkipped(ushort c)
{
    return c == 0 || c == 10 || c == 13;
}

// The SHA-1 digest of `bytes` into `digest` through libcrypto, loaded the first time a key is
// checked rather than with every start of the program. False when it cannot be loaded.
bool sha1(const QByteArray& bytes, unsigned char* digest, unsigned int* length)
{
    using Digest = int (*)(const void*, size_t, unsigned char*, unsigned int*, const EVP_MD*, ENGINE*);
    using Sha1 = const EVP_MD* (*)();
    static Digest digestFn = nullptr;
    static Sha1 sha1Fn = nullptr;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        if (void* handle = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL)) {
            digestFn = reinterpret_cast<Digest>(dlsym(handle, "EVP_Digest"));
            sha1Fn = reinterpret_cast<Sha1>(dlsym(handle, "EVP_sha1"));
        }
    });
    return digestFn && sha1Fn &&
           digestFn(bytes.constData(), static_cast<size_t>(bytes.size()), digest, length, sha1Fn(), nullptr) == 1;
}
} // namespace

bool IsUnicodeString(const QString& s)
{
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() > 255; });
}

QString UnicodeStringToKeyString(const QString& s)
{
    QString result(s.size() * 2, Qt::Uninitialized);
    QChar* out = result.data();
    for (const QChar c : s) {
        *out++ = QChar(c.unicode() & 0xFF);
        *out++ = QChar(c.unicode() >> 8);
    }
    return result;
}

QString KeyTextToKeyString(const QString& text)
{
    return IsUnicodeString(text) ? UnicodeStringToKeyString(text) : text;
}

QByteArray KeyStringToBytes(const QString& keyString)
{
    return Cp1252::fromUnicode(keyString);
}

QByteArray KeyTextToBytes(const QString& text)
{
    if (!IsUnicodeString(text))
        return Cp1252::fromUnicode(text);
    QString keyString = UnicodeStringToKeyString(text);
    QByteArray bytes = Cp1252::fromUnicode(keyString);
    OverwriteKeyText(keyString);
    return bytes;
}

qint64 KeyCheckValue(const QString& keyText)
{
    const qsizetype chars = IsUnicodeString(keyText) ? WideKeyChars : RunKeyBytes;
    QByteArray bytes = Cp1252::fromUnicode(QStringView(keyText).left(chars));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = sha1(bytes, digest, &length) && length >= 8;
    WipeKeyBytes(bytes);
    quint64 value = 0;
    if (ok)
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | digest[i];
    explicit_bzero(digest, sizeof digest);
    return static_cast<qint64>(value);
}

bool IsUnicodeFile(const QString& winPath)
{
    QByteArray bytes;
    const bool unicode = TextFile::readHead(winPath, 2, bytes) == 0 && bytes.size() >= 2 &&
                         static_cast<uchar>(bytes[0]) == 0xFF && static_cast<uchar>(bytes[1]) == 0xFE;
    // Key files pass through here too.
    WipeKeyBytes(bytes);
    return unicode;
}

quint32 ReadKeyFile(const QString& winPath, bool binary, QString& v, QString& result, qint32& bitsFound)
{
    OverwriteKeyText(result);
    result.clear();
    OverwriteKeyText(v);
    v.clear();
    bitsFound = 0;

    // No key needs more than the first bytes: a large file chosen by mistake is never loaded.
    QByteArray bytes;
    if (const quint32 rc = TextFile::readHead(winPath, KeyFileBytes, bytes)) {
        WipeKeyBytes(bytes);
        return rc;
    }
    const auto byteAt = [&bytes](qsizetype i) { return static_cast<uchar>(bytes[i]); };

    if (binary) {
        result = Cp1252::toUnicode(QByteArrayView(bytes.constData(), std::min(bytes.size(), RunKeyBytes)));
    } else if (bytes.size() >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
        const qsizetype end = std::min<qsizetype>(bytes.size(), 2 + UnicodeFileBytes);
        v.reserve(WideKeyChars);
        for (qsizetype i = 2; i + 1 < end && v.size() < WideKeyChars; i += 2) {
            const ushort c = static_cast<ushort>(byteAt(i) | (byteAt(i + 1) << 8));
            if (!isSkipped(c))
                v.append(QChar(c));
        }
        result = UnicodeStringToKeyString(v);
    } else {
        const qsizetype end = std::min<qsizetype>(bytes.size(), TextFileBytes);
        QByteArray taken;
        taken.reserve(RunKeyBytes);
        for (qsizetype i = 0; i < end && taken.size() < RunKeyBytes; ++i)
            if (!isSkipped(byteAt(i)))
                taken.append(bytes[i]);
        result = Cp1252::toUnicode(taken);
        WipeKeyBytes(taken);
        v = result;
    }
    WipeKeyBytes(bytes);

    if (result.size() < RunKeyBytes) {
        bitsFound = static_cast<qint32>(result.size() * 8);
        // `v` may share the buffer (8-bit files): detach it first so that it keeps what was read.
        v.detach();
        OverwriteKeyText(result);
        result.clear();
        return KeyFileTooShort;
    }
    return 0;
}

void OverwriteKeyText(QString& text)
{
    if (text.isEmpty())
        return;
    // data() detaches a shared text, so only this one's characters are overwritten.
    volatile char16_t* chars = reinterpret_cast<volatile char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        chars[i] = u'\u00AA';
}

void WipeKeyBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}
