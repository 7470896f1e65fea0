/*
 * Ties X errors, which arrive after the request that caused them, to the scopes that foresaw them,
 * by comparing request serials with a list of ranges shared by the whole process. A scope opens a
 * range at the next serial and closes it when it ends; the handler marks a matching range or
 * prints the error.
 */
#include "gui/x11/xerrors.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

std::list<xexpectederrors::range> expected;

// Closed ranges whose requests the server has all answered can no longer match.
void forgetanswered(Display* display) {
  // Open ranges are kept whatever the serial, because a living scope still holds an iterator to
  // its own.
  const unsigned long answered = LastKnownRequestProcessed(display);
  std::erase_if(expected, [&](const xexpectederrors::range& r) {
    return r.display == display && r.last != ULONG_MAX && r.last <= answered;
  });
}

int onxerror(Display* display, XErrorEvent* e) {
  for (xexpectederrors::range& r : expected) {
    if (r.display != display || e->serial < r.first || e->serial > r.last) continue;
    if (std::find(r.codes.begin(), r.codes.end(), e->error_code) == r.codes.end()) continue;
    r.failed = true;
    return 0;
  }
  char text[256] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s; request %u.%u, resource 0x%lx, serial %lu\n", text,
               unsigned(e->request_code), unsigned(e->minor_code), e->resourceid, e->serial);
  std::fflush(stderr);
  return 0;
}

}  // namespace

xexpectederrors::xexpectederrors(Display* display, std::initializer_list<unsigned char> codes) {
  forgetanswered(display);
  frange = expected.insert(expected.end(), range{display, NextRequest(display), ULONG_MAX, codes});
}

xexpectederrors::~xexpectederrors() {
  // If the scope began at serial 41 and made two requests, NextRequest is now 43 and last becomes
  // 42. With no requests last would be 40, below first, so the range goes at once.
  frange->last = NextRequest(frange->display) - 1;
  if (frange->last < frange->first) expected.erase(frange);
}

bool xexpectederrors::failed() const { return frange->failed; }

void installxerrorhandler() { XSetErrorHandler(&onxerror); }

// Open ranges go too, so no scope on this display may outlive the call: its destructor would use
// an erased iterator.
void forgetxexpectations(Display* display) {
  std::erase_if(expected, [&](const xexpectederrors::range& r) { return r.display == display; });
}
