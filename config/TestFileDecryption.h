#pragma once

#include <QString>

class cParameters;

// The options dialog's test of the encryption settings: restores one stored file of the
// destination with the settings in `p` (decompressed, decrypted) into the program's private
// temporary folder. The key comes from where `p` keeps it (the key text, the key file, or the
// key dialog when neither gives 256 bits); when `p` locks a check value, a key whose check
// value differs is refused before anything is decrypted, with a box captioned `caption`.
// Failures of the restore show "DIRNOTRETRIEVED". Returns the restored file's Windows path,
// or the empty text. The key bytes are wiped before it returns.
QString DecryptTestFile(cParameters& p, const QString& testFile, const QString& caption);

// The message of a key that does not match the locked check value.
QString WrongKeyMessage();
