// UserFolder: where the Linux programs run when they are installed from the
// package, and the writes that takes: making the user's Kestrel folder, and
// keeping the help file in it that of the installed version.
//
// The portable program runs in its own folder: the setup file, the files it
// names and the help file lie beside the program. Installed (the program in
// a bin/ folder, the shipped samples in ../share/kestrel/ and no setup file
// beside the program), that folder is shared and read-only, so each user
// gets a folder of their own, $XDG_CONFIG_HOME/kestrel (by default
// ~/.config/kestrel), and the program runs as if its file lay there.
//
// The folder is made on the first start from the shipped samples: the help
// file, the sample log and the setup file that names it. A file is copied
// only when the folder holds nothing of its name: each copy is written
// under no name (or a hidden one), then linked to its name, which fails
// rather than replace anything, so nothing the user has is ever overwritten
// and nobody ever sees half a file. The setup file comes last: once it is
// there the folder is left alone for good, whatever the user later removes
// or changes; until then (a start cut short) the next start completes it.
// Removing the setup file therefore brings back whichever samples are
// missing, and only those. The help file alone is not the user's: at every
// start it is made the installed one again when it differs (or is
// missing), so that Help shows the help of the version installed; a link
// of that name is left alone.
#pragma once

#include <string>

namespace kestrel::platform {

// The file names the folder is made of, the setup file last.
inline constexpr const char* kUserFolderFiles[] = {"Kestrel Help.txt", "spots.log", "KestrelUS003.set"};

// The shipped samples' folder (<prefix>/share/kestrel) when `programPath`
// (absolute, as the system gives it) is an installed program's; empty when
// the program runs from a folder of its own.
std::string installedSamplesFolder(const std::string& programPath);

// The user's Kestrel folder: $XDG_CONFIG_HOME/kestrel when that is an
// absolute path, else <home>/.config/kestrel, where <home> is `home` when
// absolute, else the home folder of the password database. A relative or
// empty XDG_CONFIG_HOME is ignored, as the XDG base directory rules say.
// Empty when no absolute home folder is known.
std::string userKestrelFolder(const char* xdgConfigHome, const char* home);

// Makes `folder` (missing parents too, mode 0700) and copies into it from
// `samples` the files above that it lacks, unless its setup file is already
// there; then only the help file follows the samples' one. False with `error` set when that fails; what was made stays.
bool prepareUserFolder(const std::string& samples, const std::string& folder, std::string& error);

// Where a program whose file is `programPath` runs. Not installed: its own
// path, unchanged. Installed: the user's folder is prepared and the result
// is a path of a file "name" in it (in the cuttable form of ProgramFile.h).
// Empty with `error` set when the folder cannot be found or made.
struct RunPlace {
    std::string programPath;
    bool userFolder = false;
    std::string error;
};
RunPlace placeToRun(const std::string& programPath, const std::string& name, const char* xdgConfigHome,
                    const char* home);

}  // namespace kestrel::platform
