// ProgramFile: the full path of the running program on Linux, in a form
// whose folder the portable code can find.
//
// The portable code finds the program's folder by cutting its path at the
// last backslash, slash or colon, the rule of the Windows program. On Linux
// both characters may stand in a folder's name, so a path holding one of
// them is given instead through /proc/self/fd/N, a descriptor held open on
// the program's folder for the rest of the run: the cut then falls at the
// last slash and changing to that folder lands in the real one. A backslash
// or colon in the file's own name becomes '_' there (only the folder is
// ever used).
#pragma once

#include <string>

namespace kestrel::platform {

// The program's path from /proc/self/exe, as above; empty when unknown.
std::string programFilePath();

// The program's path from /proc/self/exe as it is; empty when unknown.
std::string programFileRealPath();

// The form above for a given absolute path: the path itself when it holds
// neither character, else the /proc/self/fd form; empty when the folder
// cannot be opened.
std::string cuttableProgramPath(const std::string& path);

}  // namespace kestrel::platform
