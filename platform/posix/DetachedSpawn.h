// spawnDetached: starts a program without waiting for it.
//
// The program is looked up on the PATH and given an argument vector, never
// a command line: no shell sees it, so blanks, quotes or other characters
// in an argument are just characters. The child starts in a process group
// of its own (a Ctrl+C meant for us does not reach it), with the default
// handling of SIGPIPE and an empty signal mask, in our current directory,
// with our environment. A thread of our own waits for its end, so no
// zombie stays behind and nothing has to handle SIGCHLD; given `ended`,
// that thread then calls it with the child's exit status (128 plus the
// signal's number when a signal ended it). The caller never waits.
//
// Returns false when the program could not be started (not found on the
// PATH, not executable); then nothing runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrel::platform {

bool spawnDetached(const std::vector<std::string>& argv, std::function<void(int status)> ended = {});

}  // namespace kestrel::platform
