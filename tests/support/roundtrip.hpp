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

}  // namespace fwtest
