/*
 * Tests the encryption settings by restoring one stored file: obtainKey gets the key, the check
 * value is compared, and DirectoryMakeTempFile restores the file with the key placed in p.TAK.
 */
#include "config/TestFileDecryption.h"

#include "config/OptionsValues.h"
#include "engine/CopyPipeline.h"
#include "engine/Key.h"
#include "engine/KeyAcquisition.h"
#include "foundation/Parameters.h"
#include "foundation/UserInterface.h"

namespace {

// The key text and its bytes as `p` keeps them; false when none could be had.
bool obtainKey(cParameters& p, QString& keyText, QByteArray& bytes)
{
    // Storage 0 takes the profile's key text and 1 a key file; any other value leaves bytes empty,
    // so the prompt decides.
    if (p.DirAesStorage == 0) {
        keyText = p.DirAesKey;
        bytes = KeyTextToBytes(keyText);
    } else if (p.DirAesStorage == 1) {
        QString v;
        RAK(p, v, keyText); // reports a short or unreadable file itself
        OverwriteKeyText(v);
        bytes = KeyStringToBytes(keyText);
    }
    if (bytes.size() >= RunKeyBytes)
        return true;
    WipeKeyBytes(bytes);
    KeyPrompt* prompt = GetKeyPrompt();
    // A key file that gave too little is not made up for by typing; the file is what a run reads.
    if (!prompt || p.DirAesStorage == 1 || !prompt->askKey(p, KeyBitsNeeded, keyText))
        return false;
    bytes = KeyTextToBytes(keyText);
    return bytes.size() >= RunKeyBytes;
}

} // namespace

QString WrongKeyMessage()
{
    return QStringLiteral("The key does not match the locked hash.\r\rThe test file has not been decrypted.");
}

QString DecryptTestFile(cParameters& p, const QString& testFile, const QString& caption)
{
    if (p.DirAes) {
        QString keyText;
        QByteArray bytes;
        const bool have = obtainKey(p, keyText, bytes);
        // A locked check value of 0 means no check, so any key of full length passes.
        const bool matches = have && (p.DirAesHash == 0 || KeyCheckValue(keyText) == p.DirAesHash);
        OverwriteKeyText(keyText);
        if (!matches) {
            WipeKeyBytes(bytes);
            // No box when no key was obtained: the prompt was missing or declined, or the key file
            // reported itself.
            if (have) {
                UserInterface::MessageRequest r;
                r.caption = caption;
                r.text = WrongKeyMessage();
                r.kind = UserInterface::MessageKind::Error;
                r.buttons = UserInterface::Ok;
                (void)UserInterface::instance().messageBox(r);
            }
            return QString();
        }
        if (bytes.size() > RunKeyBytes) {
            // The bytes past the run key's length are zeroed before the cut, so they do not stay
            // in memory.
            std::fill(bytes.begin() + RunKeyBytes, bytes.end(), '\0');
            bytes.truncate(RunKeyBytes);
        }
        WipeKeyBytes(p.TAK);
        p.TAK = bytes;
    }
    // With no backslash, slash is -1: the folder is empty and the whole text is the name.
    const qsizetype slash = testFile.lastIndexOf(QLatin1Char('\\'));
    qint64 size = 0;
    bool canceled = false;
    quint32 ec = 0;
    QString result;
    DirectoryMakeTempFile(testFile.left(std::max<qsizetype>(slash, 0)), QStringLiteral("\\"), testFile.mid(slash + 1),
                          QString(), size, p, true, canceled, ec, result);
    WipeKeyBytes(p.TAK);
    return result;
}
