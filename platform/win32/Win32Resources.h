// Win32Resources: the numbers of the resources that the Win32 backend looks
// up in the program file.
//
// The program's resource script (programs/kestrel-win32/kestrel.rc.in)
// includes this header and stores each resource under its number here; the
// backend loads them from the module that started the process. A program
// built without them gets the system's defaults (Windows' plain program
// icon). Plain #defines, because the resource compiler reads this file too.
#pragma once

// The icon group of the program: 16, 32 and 48 pixels. As the lowest
// numbered icon of the file, it is also the one Explorer shows.
#define KESTREL_ICON_RESOURCE 1
