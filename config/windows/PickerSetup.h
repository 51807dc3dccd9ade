#pragma once

#include <QString>

class TDrivePicker;

// Sets a dialog's drive picker up the way every dialog does, in this order: the program's
// settings file, the section "Drive Lists" and `prefix` ("Src", "Dest", "Profiles"), English,
// network shares when the profile browses the network, volume information when it asks for
// it; then Init.
void SetUpDrivePicker(TDrivePicker* picker, const QString& prefix);
