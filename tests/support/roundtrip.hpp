#pragma once
// A positive marker for "nothing else happens": an X round trip that the
// program itself answers. Every toolkit window system, and each error box,
// keeps a small clipboard window that answers selection requests; a request
// sent straight to it comes back once the program's loop has fetched it.
// The program answers no request while a handler runs, so a reply shows that
// the handler under way when it was sent has returned and that what the
// program did in it (statements, windows, texts) is done. The error box
// handles its events one by one, so there the reply also shows that every
// event before it was handled.
#include <chrono>
#include <string>

namespace fwtest {

// Sends the request to the clipboard window of the client that made window
// (an X window id, as xdotool gives it) and waits for the answer; false when
// there is no such window or no answer came in time.
bool programroundtrip(const std::string& display, unsigned long window,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
bool programroundtrip(const std::string& display, const std::string& window,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The same for the toolkit's windows in the order of their events. The
// toolkit answers the clipboard as it fetches events, ahead of those still
// queued, so programroundtrip alone shows only that they have been fetched.
// An Expose goes through the queue like any other event, and the window is
// repainted only once the queue is empty: this paints one pixel of window
// (a toolkit form's top-level window) in a colour of its own, sends an
// Expose for it and waits until the program has painted it over. Then every
// event that came before has been handled, and what its handlers did (a
// window opened, a statement sent) has reached the server.
bool programhandledall(const std::string& display, unsigned long window,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
bool programhandledall(const std::string& display, const std::string& window,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace fwtest
