#pragma once

class TRowScrollArea;

// The accessible face of a TRowScrollArea (a list of drawn rows). Installs its factory once.
void InstallRowListAccessible();
// The selection of the area's rows changed: assistive technology is told so.
void NotifyRowListSelection(TRowScrollArea* area);
// The rows changed: the row items handed out so far are dropped, the list says it was rebuilt.
void ResetRowList(TRowScrollArea* area);
