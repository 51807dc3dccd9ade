#pragma once

#include <QString>
#include <QtGlobal>

struct cParameters;

// Obtaining the run key of a profile that encrypts: from the key text stored in the profile,
// from a key file, or from the user in the key dialog.

// The key dialog as GAK sees it. The windows library registers the real dialog at start-up;
// without one no key is asked for.
class KeyPrompt
{
public:
    virtual ~KeyPrompt() = default;
    // Shows the key dialog modally for the profile `p` with `keyText` in its key field; true when
    // it was closed with OK, `keyText` then holding the field's text. Every other copy of the
    // typed text is overwritten (OverwriteKeyText) before the call returns.
    virtual bool askKey(cParameters& p, qint32 keySize, QString& keyText) = 0;
};
// Registers the key dialog (not owned); nullptr: none.
void SetKeyPrompt(KeyPrompt* prompt);
KeyPrompt* GetKeyPrompt();

// Obtains the run key into `p.TAK` (32 bytes) unless it is there already. A key, stored, read
// from the key file or typed, that does not match the profile's key check value (when it has
// one) is not used: it is logged and counted as an error ("DIRWRONGKEY"), and the key dialog
// asks again where it may. True when no usable key came: `p.TAK` is then empty and the caller
// stops the run.
[[nodiscard]] bool GAK(cParameters& p);

// Reads the key file of `p` (DirAesFileName, variables resolved), asking to retry ("DIRKEYNOTREAD")
// while it cannot be read or is too short. `Result` receives the key characters (32, each 0 to
// 255; empty after a failure), `v` the key text to show (empty for a binary file). Ejects the
// file's drive afterwards when the profile asks for it.
void RAK(cParameters& p, QString& v, QString& Result);
