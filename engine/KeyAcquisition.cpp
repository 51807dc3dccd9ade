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
        UserInterface::instance().setCancelHintVisible(false);
        const qint32 answer = ShowProblem(QStringLiteral("DIRKEYNOTREAD"), values, code);
        UserInterface::instance().setCancelHintVisible(true);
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
    const bool binaryFile = p.DirAesStorage == 1 && p.DirAesBinary;
    if (p.DirAesStorage == 0) {
        keyText = p.DirAesKey;
        keyBytes = KeyTextToBytes(keyText);
    } else if (p.DirAesStorage == 1) {
        QString result;
        RAK(p, keyText, result);
        keyBytes = KeyStringToBytes(result);
        OverwriteKeyText(result);
    }

    if (keyBytes.size() < RunKeyBytes) {
        MyLog.Write(QStringLiteral("DIRKEY"), {RunKeyBits});
        HandleSound(p.Problem3Sound, p.Problem3Beep, p.Problem3File);
        if (p.Problem3Message && IsUpdating && !binaryFile && g_prompt) {
            UserInterface& ui = UserInterface::instance();
            ui.setCancelHintVisible(false);
            ui.setTrayCancelEnabled(false);
            if (g_prompt->askKey(p, RunKeyBits, keyText)) {
                WipeKeyBytes(keyBytes);
                keyBytes = KeyTextToBytes(keyText);
            }
            ui.setCancelHintVisible(true);
            ui.setTrayCancelEnabled(true);
            ui.processEvents();
        }
    }
    OverwriteKeyText(keyText);

    if (keyBytes.size() < RunKeyBytes) {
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
