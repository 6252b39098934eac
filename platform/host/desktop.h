// The desktop of a real run of the program (HostMain opens it before the program's entry
// and closes it after; ui tests use neither). The process that opens it first holds the
// single-instance lock for its life, answers at the desktop socket and shows the desktop
// window from its first paint on.
#pragma once

#include "platform/user/user.h"

// True when this process is to run the program. False when it must end at once with
// *exitCode: a second start that has handed over to the running copy (0), or a start that
// cannot run: no desktop window can be opened, or no lock can be taken (non-zero, the
// reason on stderr). CloseDesktop follows either way.
bool OpenDesktop(int* exitCode);
void CloseDesktop();
// The desktop window shows the program's icon (DrawProgramIcon of this module).
void SetDesktopIcon(HINSTANCE program);
