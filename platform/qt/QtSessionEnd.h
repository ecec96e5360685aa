// QtSessionEnd: the program's end when the session ends under it, as on
// the close button: the exit request, the control thread parked by the
// stop watcher, the channels closed, exit code 0.
//
// Stop signals. SIGTERM (logout, systemd), SIGHUP (the terminal or the
// session is gone) and SIGINT (Ctrl+C in the terminal) raise the exit
// request (StopSignals: a self-pipe read by a thread of our own); the rest
// is the ordinary close path, Qt's event loop included.
//
// A lost display. When the X server or the Wayland compositor ends, Qt's
// display plugin writes a message ("The X11 connection broke ...") and then
// ends the process itself: exit(1) on the GUI thread for X11, which would
// destroy the program's static objects (the window, the boxes, the
// QApplication) while the control thread and the stop watcher still use
// them. The message handler installed here sees that message first, on
// the thread that writes it, lets it be printed, and never returns to Qt:
//   1. it raises the exit request and waits until the stop watcher has
//      taken it up (the stop request is set), so that the control thread
//      will park at its next event check instead of showing a report;
//   2. it marks the GUI thread gone (QtGuiThread): from then on nobody
//      waits for it. An open report box counts as not shown (as Yes), so
//      the control thread leaves it for its next event check and parks;
//      QtProcess ends the process at once when the stop watcher asks;
//   3. it waits while the stop watcher closes the channels and ends the
//      process with 0.
// Each wait is bounded (half a second): a control thread that cannot park
// (stuck in a read that never returns) does not keep the process alive;
// the handler then ends it itself, with 0. A second thread that meets the
// lost display meanwhile waits for the first one's end.
//
// An exit() that Qt calls without such a message (another version's text)
// comes to an exit handler registered after the program's static objects
// were made, so it runs before their destructors and takes the same steps;
// it never returns either. The program's own ends use _Exit and never run
// exit handlers.
#pragma once

#include <string_view>

#include "platform/Platform.h"

namespace kestrel::platform {

// True for the messages by which Qt's X11 and Wayland plugins say that the
// connection to the display is lost for good.
bool isDisplayLostMessage(std::string_view message);

// Sets up both watchers for `sink`. Once, on the GUI thread, when the
// window starts (the program's static objects exist by then).
void watchSessionEnd(InputSink& sink);

}  // namespace kestrel::platform
