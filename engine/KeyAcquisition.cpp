#include "engine/KeyAcquisition.h"

#include "engine/Key.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"

namespace {

KeyPrompt* g_prompt = nullptr;

constexpr qint32 RunKeyBits = RunKeyBytes * 8;

// Whether a key text matches the profile's key check value; without one any key does.
bool matchesCheckValue(const cParameters& p, const QString& keyText)
{
    return p.DirAesHash == 0 || KeyCheckValue(keyText) == p.DirAesHash;
}

// A key that does not match the check value would encrypt backups that the right key cannot
// read, or restore garbage over the user's files: it is an error of the run and is not used.
// The box is shown only where no key dialog follows to say so.
void reportWrongKey(const QString& keyFile, bool box)
{
    if (IsUpdating) {
        MyLog.Write(QStringLiteral("DIRWRONGKEY"), {keyFile});
        ++cError;
    }
    if (box)
        (void)UserInterface::askProblem(QStringLiteral("DIRWRONGKEY"), {keyFile});
}

} // namespace

void SetKeyPrompt(KeyPrompt* prompt)
{
    g_prompt = prompt;
}

KeyPrompt* GetKeyPrompt()
{
    return g_prompt;
}

void RAK(cParameters& p, QString& v, QString& Result)
{
    QString fileName;
    for (;;) {
        Result.clear();
        fileName = ResolveVariables(p.DirAesFileName);
        qint32 bits = 0;
        const quint32 code = ReadKeyFile(fileName, p.DirAesBinary, v, Result, bits);
        if (code == 0)
            break;
        OverwriteKeyText(Result);
        Result.clear();
        const cValues values{RunKeyBits, fileName, bits};
        if (IsUpdating)
            MyLog.Write(QStringLiteral("DIRKEYNOTREAD"), values, code);
        const qint32 answer = UserInterface::askProblem(QStringLiteral("DIRKEYNOTREAD"), values, code);
        if (answer != mrYes)
            break;
        // The user may have inserted the key medium meanwhile.
        OverwriteKeyText(v);
        v.clear();
    }
    if (p.DirAesEject)
        (void)EjectRemovableDisk(fileName);
}

bool GAK(cParameters& p)
{
    if (p.TAK.size() >= RunKeyBytes)
        return false;

    QString keyText;
    QByteArray keyBytes;
    QString keyFile;
    bool wrongKey = false;
    const bool binaryFile = p.DirAesStorage == 1 && p.DirAesBinary;
    if (p.DirAesStorage == 0) {
        keyText = p.DirAesKey;
        keyBytes = KeyTextToBytes(keyText);
        wrongKey = keyBytes.size() >= RunKeyBytes && !matchesCheckValue(p, keyText);
    } else if (p.DirAesStorage == 1) {
        QString result;
        RAK(p, keyText, result);
        keyBytes = KeyStringToBytes(result);
        // A binary key has no text: its check value is taken of its bytes as characters.
        wrongKey = keyBytes.size() >= RunKeyBytes && !matchesCheckValue(p, binaryFile ? result : keyText);
        OverwriteKeyText(result);
        keyFile = ResolveVariables(p.DirAesFileName);
    }
    if (wrongKey) {
        WipeKeyBytes(keyBytes);
        OverwriteKeyText(keyText);
        keyText.clear();
    }

    bool asked = false;
    if (keyBytes.size() < RunKeyBytes) {
        const bool ask = p.Problem3Message && IsUpdating && !binaryFile && g_prompt;
        asked = ask;
        if (wrongKey) {
            reportWrongKey(keyFile, !ask);
        } else {
            MyLog.Write(QStringLiteral("DIRKEY"), {RunKeyBits});
        }
        if (!wrongKey || ask)
            HandleSound(p.Problem3Sound, p.Problem3Beep, p.Problem3File);
        if (ask) {
            // While the dialog is up the main window says what the run waits for, and the run
            // cannot be cancelled underneath it.
            UserInterface& ui = UserInterface::instance();
            const QString oldStep = ui.stepLabel();
            const bool hintWasVisible = ui.cancelHintVisible();
            ui.setStepLabel(QStringLiteral("Waiting for the encryption key"));
            ui.setCancelHintVisible(false);
            ui.setTrayCancelEnabled(false);
            // Asked again until a key matches the check value or the user cancels.
            while (g_prompt->askKey(p, RunKeyBits, keyText)) {
                WipeKeyBytes(keyBytes);
                keyBytes = KeyTextToBytes(keyText);
                if (keyBytes.size() < RunKeyBytes || matchesCheckValue(p, keyText))
                    break;
                WipeKeyBytes(keyBytes);
                OverwriteKeyText(keyText);
                keyText.clear();
                reportWrongKey(QString(), false);
            }
            ui.setStepLabel(oldStep);
            ui.setCancelHintVisible(hintWasVisible);
            ui.setTrayCancelEnabled(true);
            ui.processEvents();
        }
    }
    OverwriteKeyText(keyText);

    if (keyBytes.size() < RunKeyBytes) {
        // A run that nobody could ask for the key (unattended, or a key file that cannot be
        // read) has failed: it copies nothing, and that is an error, not a cancellation. Only
        // the user's Cancel in the key dialog cancels; a wrong key was counted already.
        if (IsUpdating && !asked && !wrongKey)
            ++cError;
        WipeKeyBytes(keyBytes);
        WipeKeyBytes(p.TAK);
        return true;
    }
    if (keyBytes.size() > RunKeyBytes) {
        std::fill(keyBytes.begin() + RunKeyBytes, keyBytes.end(), '\0');
        keyBytes.truncate(RunKeyBytes);
    }
    WipeKeyBytes(p.TAK);
    p.TAK = keyBytes;
    return false;
}
