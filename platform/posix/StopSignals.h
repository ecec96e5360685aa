// watchStopSignals: the signals by which a desktop or a terminal asks a
// program to end, taken as a request rather than as the end itself.
//
// SIGTERM (logout, systemd, kill), SIGHUP (the terminal or the session is
// gone) and SIGINT (Ctrl+C in the terminal the program was started from)
// would end the process at once, under its threads. Once watched, each of
// them calls `stop` instead, on a thread of our own, once per signal that
// comes (a second signal while the first is handled calls it again; `stop`
// must bear that).
//
// The handlers do only what a signal handler may: write the signal's
// number to a pipe (the self-pipe pattern). The watching thread reads the
// pipe and calls `stop`, in ordinary thread context, so `stop` may take
// locks and ring bells. The pipe is closed on exec and the handlers fall
// back to the default in a started program; the signal mask is untouched.
// Call it once per process, before the signals matter; it returns false when
// the pipe or a handler could not be set up (the signals then end the
// process as before).
#pragma once

#include <functional>

namespace kestrel::platform {

bool watchStopSignals(std::function<void()> stop);

}  // namespace kestrel::platform
