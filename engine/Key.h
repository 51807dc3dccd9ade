#pragma once

#include "foundation/Veiling.h" // HashToString, StringToHash: the stored form of the check value

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Encryption keys: key texts to key bytes, the 64-bit key check value, key files, and wiping
// key material. Key bytes and the check value go through Windows-1252 so that they stay the
// same on every machine.

// A key file that holds fewer key bits than a key needs.
constexpr quint32 KeyFileTooShort = 12601;
// The key bytes a run needs (256 bits).
constexpr qsizetype RunKeyBytes = 32;

// Whether any character is above 255.
bool IsUnicodeString(const QString& s);
// For each code unit, the character of its low byte followed by the character of its high byte.
QString UnicodeStringToKeyString(const QString& s);
// The key string of a key text: the text itself, or UnicodeStringToKeyString of it when it
// holds a character above 255. All of its characters are 0 .. 255.
QString KeyTextToKeyString(const QString& text);
// Key bytes of a key string (characters through Windows-1252; those it lacks become "?").
QByteArray KeyStringToBytes(const QString& keyString);
// Key bytes of a key text: one per character, or two per code unit when a character is above
// 255. Not cut: the caller takes the first RunKeyBytes.
QByteArray KeyTextToBytes(const QString& text);

// The first eight bytes of the SHA-1 digest, read big-endian, of the key text's first 32
// characters (16 when it holds a character above 255) in Windows-1252.
qint64 KeyCheckValue(const QString& keyText);

// Whether the file begins with the UTF-16 little-endian byte-order mark; false when it cannot
// be read.
bool IsUnicodeFile(const QString& winPath);

// One attempt to read a key file (Windows path, variables already resolved). A binary file gives
// its first 32 bytes and `v` empty. A UTF-16 file with byte-order mark gives in `v` the first 16
// code units other than 0, LF and CR among its first 24, and `result` is
// UnicodeStringToKeyString(v). Any other file gives the first 32 of its first 96 bytes other than
// 0, LF and CR, in `result` and `v`. `result` holds key characters (0 .. 255); KeyStringToBytes
// turns them into key bytes.
// Returns 0; KeyFileTooShort when fewer than 32 key characters came (`bitsFound` = 8 per
// character; `v` keeps what was read); or the Windows code of a failed read. On failure
// `result` is empty.
[[nodiscard]] quint32 ReadKeyFile(const QString& winPath, bool binary, QString& v, QString& result, qint32& bitsFound);

// Overwrites a key text in place with U+00AA (keeping its length) before it is released. A
// copy that still shares the text's buffer is detached from, not overwritten.
void OverwriteKeyText(QString& text);
// Zeroes key bytes in place and empties the array.
void WipeKeyBytes(QByteArray& bytes);
