#include "gui/x11/clipboard.hpp"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "gui/x11/xerrors.hpp"

namespace {

// Another client that never answers must not hang the program.
constexpr std::chrono::milliseconds answertimeout{2000};
// A requestor that stops taking the pieces of a transfer is given up.
constexpr std::chrono::seconds transfertimeout{30};
// Room for the request's own header in the largest request.
constexpr size_t requestheader = 256;

// STRING is Latin-1, so a UTF-16 unit from 0x100 up has no byte of its own: 0xE9 stays one byte,
// 0x20AC becomes '?', and a surrogate pair becomes two of them.
std::string tolatin1(const widetext& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

x11clipboard::x11clipboard(Display* display) : fdisplay(display) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  fwindow = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly,
                          CopyFromParent, CWEventMask, &attributes);
  fclipboard = XInternAtom(display, "CLIPBOARD", False);
  futf8 = XInternAtom(display, "UTF8_STRING", False);
  ftargets = XInternAtom(display, "TARGETS", False);
  fincr = XInternAtom(display, "INCR", False);
  fmultiple = XInternAtom(display, "MULTIPLE", False);
  ftimestamp = XInternAtom(display, "TIMESTAMP", False);
  ftimeproperty = XInternAtom(display, "FENWRIGHT_TIME", False);
  fproperty = XInternAtom(display, "FENWRIGHT_CLIPBOARD", False);
  fchunk = static_cast<size_t>(XMaxRequestSize(display)) * 4 - requestheader;
}

x11clipboard::~x11clipboard() {
  // The server is asked as well as the flag: another client may have taken the selection while its
  // SelectionClear is still unread, and setting None would then take it from that client.
  if (fowned && XGetSelectionOwner(fdisplay, fclipboard) == fwindow)
    XSetSelectionOwner(fdisplay, fclipboard, None, CurrentTime);
  XDestroyWindow(fdisplay, fwindow);
  XFlush(fdisplay);
}

void x11clipboard::settext(const widetext& text) {
  futf8text = widetoutf8(text);
  // A real time, not CurrentTime: TIMESTAMP answers it, and the server
  // orders the owners of the selection by it.
  facquired = servertime();
  XSetSelectionOwner(fdisplay, fclipboard, fwindow, facquired);
  fowned = XGetSelectionOwner(fdisplay, fclipboard) == fwindow;
  XFlush(fdisplay);
}

Time x11clipboard::servertime() {
  // Appending nothing changes nothing but still reports the change, with the
  // server's time.
  XChangeProperty(fdisplay, fwindow, ftimeproperty, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  struct wanted {
    Window window;
    Atom atom;
  } w{fwindow, ftimeproperty};
  auto match = [](Display*, XEvent* e, XPointer arg) -> Bool {
    const auto* w = reinterpret_cast<const wanted*>(arg);
    return e->type == PropertyNotify && e->xproperty.window == w->window &&
           e->xproperty.atom == w->atom;
  };
  XEvent event;
  XIfEvent(fdisplay, &event, match, reinterpret_cast<XPointer>(&w));
  return event.xproperty.time;
}

bool x11clipboard::gettext(widetext& text) {
  // Asking ourselves through convert would fail: the SelectionRequest would sit in our own queue
  // while waitfor looks for nothing but the reply, until the time-out.
  if (fowned) {
    text = utf8towide(futf8text);
    return true;
  }
  Atom type = None;
  std::string data;
  if (!convert(futf8, type, data)) return false;
  // The type of the data that came decides the decoding, not the target that was asked for.
  if (type == futf8) text = utf8towide(data);
  else if (type == XA_STRING) text = latin1towide(data);
  else return false;
  return true;
}

bool x11clipboard::hastext() {
  if (fowned) return true;
  if (XGetSelectionOwner(fdisplay, fclipboard) == None) return false;
  Atom type = None;
  std::string data;
  // An owner that does not list its targets may still give text when asked.
  if (!convert(ftargets, type, data) || type != XA_ATOM) return true;
  // readproperty stores 32-bit items as longs, so with 8-byte longs 24 bytes are three atoms.
  const size_t count = data.size() / sizeof(long);
  const long* atoms = reinterpret_cast<const long*>(data.data());
  for (size_t i = 0; i < count; ++i)
    if (static_cast<Atom>(atoms[i]) == futf8 || static_cast<Atom>(atoms[i]) == XA_STRING)
      return true;
  return false;
}

// Takes just events of the given type on our window; the others stay queued for the event loop.
// The deadline covers the whole call, so unrelated traffic does not extend it.
bool x11clipboard::waitfor(int type, XEvent& event) {
  auto deadline = std::chrono::steady_clock::now() + answertimeout;
  XFlush(fdisplay);
  for (;;) {
    // Looked at before polling, because an event already in Xlib's queue no longer makes the
    // socket readable.
    if (XCheckTypedWindowEvent(fdisplay, fwindow, type, &event)) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(fdisplay), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
    // Moves what arrived into Xlib's queue without blocking.
    XEventsQueued(fdisplay, QueuedAfterReading);
  }
}

bool x11clipboard::convert(Atom target, Atom& type, std::string& data) {
  // Clears what an earlier, abandoned conversion may have left, so that it cannot be taken for
  // this answer.
  XDeleteProperty(fdisplay, fwindow, fproperty);
  XConvertSelection(fdisplay, fclipboard, target, fproperty, fwindow, CurrentTime);
  XEvent event;
  if (!waitfor(SelectionNotify, event)) return false;
  if (event.xselection.property == None) return false;
  // The owner's writing of the property came before its notice: that change
  // is not one of the pieces that an INCR transfer waits for.
  XEvent stale;
  // This has to come before readproperty deletes the property: that delete makes an INCR sender
  // write its first piece, whose notice would otherwise be discarded here.
  while (XCheckTypedWindowEvent(fdisplay, fwindow, PropertyNotify, &stale)) {
  }
  if (!readproperty(type, data)) return false;
  if (type == fincr) return readincr(type, data);
  return true;
}

// Reads and deletes our property; the delete tells an INCR sender to go on.
bool x11clipboard::readproperty(Atom& type, std::string& data) {
  data.clear();
  long offset = 0;
  for (;;) {
    Atom actualtype = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(fdisplay, fwindow, fproperty, offset, 65536, False, AnyPropertyType,
                           &actualtype, &format, &items, &after, &value) != Success)
      return false;
    type = actualtype;
    // 32-bit items come as longs on the client side.
    size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    if (value) {
      data.append(reinterpret_cast<const char*>(value), items * unit);
      XFree(value);
    }
    // The offset counts 32-bit units whatever the format: 262144 items of format 8 advance it by
    // 65536, as do 65536 items of format 32.
    offset += static_cast<long>(items * static_cast<unsigned long>(format) / 32);
    if (after == 0) break;
  }
  XDeleteProperty(fdisplay, fwindow, fproperty);
  // A property that does not exist reads successfully but with type None, which counts as failure
  // here.
  return type != None;
}

// Joins the pieces until an empty one arrives. Each wait has its own time-out, so a long transfer
// may last longer than one time-out as long as pieces keep coming. On entry data holds the
// sender's size estimate, which is dropped.
bool x11clipboard::readincr(Atom& type, std::string& data) {
  data.clear();
  for (;;) {
    XEvent event;
    // Our own delete of the property also raises a PropertyNotify, with state PropertyDelete; it
    // is skipped along with those for other properties.
    do {
      if (!waitfor(PropertyNotify, event)) return false;
    } while (event.xproperty.atom != fproperty || event.xproperty.state != PropertyNewValue);
    std::string chunk;
    if (!readproperty(type, chunk)) return false;
    if (chunk.empty()) return true;
    data += chunk;
  }
}

bool x11clipboard::handleevent(const XEvent& event) {
  if (event.type == SelectionClear && event.xselectionclear.window == fwindow) {
    if (event.xselectionclear.selection == fclipboard) {
      fowned = false;
      // Transfers under way are not disturbed, as each holds its own copy of the text.
      futf8text.clear();
    }
    return true;
  }
  if (event.type == SelectionRequest && event.xselectionrequest.owner == fwindow) {
    // No timer watches the transfers; the next request is the occasion to clear out those that
    // have stalled.
    dropstaletransfers();
    answer(event.xselectionrequest);
    return true;
  }
  if (event.type == PropertyNotify) return continueincr(event.xproperty);
  if (event.type == DestroyNotify) {
    const Window gone = event.xdestroywindow.window;
    // The window is gone, so its transfers are erased directly, without endtransfer's XSelectInput
    // on it.
    return std::erase_if(ftransfers, [&](const transfer& t) { return t.requestor == gone; }) > 0;
  }
  return false;
}

void x11clipboard::beginincr(Window requestor, Atom property, Atom type, std::string data) {
  // A repeated request for the same property starts that transfer afresh.
  std::erase_if(ftransfers,
                [&](const transfer& t) { return t.requestor == requestor && t.property == property; });
  // Before the INCR property appears, so that its deletion is seen.
  XSelectInput(fdisplay, requestor, PropertyChangeMask | StructureNotifyMask);
  const long size = static_cast<long>(data.size());  // a lower bound, as the protocol asks
  XChangeProperty(fdisplay, requestor, property, fincr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  ftransfers.push_back(
      {requestor, property, type, std::move(data), 0, std::chrono::steady_clock::now()});
}

bool x11clipboard::continueincr(const XPropertyEvent& event) {
  bool ours = false;
  for (size_t i = 0; i < ftransfers.size(); ++i) {
    transfer& t = ftransfers[i];
    if (t.requestor != event.window) continue;
    ours = true;
    // Our own writes, and the requestor's other properties (one of them may
    // be another transfer's), come by as well.
    if (event.atom != t.property || event.state != PropertyDelete) continue;
    t.lastactive = std::chrono::steady_clock::now();
    const size_t piece = std::min(fchunk, t.data.size() - t.sent);
    // The requestor may go at any time; its DestroyNotify ends the transfer.
    xexpectederrors requestorgone(fdisplay, {BadWindow});
    XChangeProperty(fdisplay, t.requestor, t.property, t.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.data.data() + t.sent),
                    static_cast<int>(piece));
    t.sent += piece;
    if (piece == 0) endtransfer(i);  // the empty piece was the end
    XFlush(fdisplay);
    return true;
  }
  return ours;
}

void x11clipboard::endtransfer(size_t index) {
  const Window requestor = ftransfers[index].requestor;
  ftransfers.erase(ftransfers.begin() + static_cast<std::ptrdiff_t>(index));
  for (const transfer& t : ftransfers)
    if (t.requestor == requestor) return;
  xexpectederrors requestorgone(fdisplay, {BadWindow});
  XSelectInput(fdisplay, requestor, NoEventMask);
}

void x11clipboard::dropstaletransfers() {
  const auto now = std::chrono::steady_clock::now();
  // Runs from the back because endtransfer erases the entry at i, which shifts the later ones
  // down.
  for (size_t i = ftransfers.size(); i-- > 0;)
    if (now - ftransfers[i].lastactive > transfertimeout) endtransfer(i);
}

bool x11clipboard::serve(Window requestor, Atom target, Atom property) {
  if (target == ftargets) {
    const long targets[] = {static_cast<long>(ftargets),   static_cast<long>(futf8),
                            static_cast<long>(XA_STRING),  static_cast<long>(ftimestamp),
                            static_cast<long>(fmultiple)};
    XChangeProperty(fdisplay, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets),
                    static_cast<int>(std::size(targets)));
    return true;
  }
  if (target == ftimestamp) {
    const long time = static_cast<long>(facquired);
    XChangeProperty(fdisplay, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  std::string value;
  if (target == futf8) value = futf8text;
  else if (target == XA_STRING) value = tolatin1(utf8towide(futf8text));
  else return false;
  if (value.size() > fchunk) {
    beginincr(requestor, property, target, std::move(value));
    return true;
  }
  XChangeProperty(fdisplay, requestor, property, target, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
  return true;
}

// The requestor's property holds pairs of a target and a property; each pair
// is served as a request of its own, and one that cannot be has its target
// replaced by None.
bool x11clipboard::servemultiple(Window requestor, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fdisplay, requestor, property, 0, 1 << 16, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success)
    return false;
  std::vector<long> pairs;
  if (data && format == 32 && count % 2 == 0) {
    const long* values = reinterpret_cast<const long*>(data);
    pairs.assign(values, values + count);
  }
  if (data) XFree(data);
  if (pairs.empty()) return false;
  for (size_t i = 0; i < pairs.size(); i += 2) {
    const Atom target = static_cast<Atom>(pairs[i]), into = static_cast<Atom>(pairs[i + 1]);
    // MULTIPLE does not nest, and a pair without a property asks for nothing.
    if (target == fmultiple || into == None || !serve(requestor, target, into)) pairs[i] = None;
  }
  XChangeProperty(fdisplay, requestor, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()),
                  static_cast<int>(pairs.size()));
  return true;
}

void x11clipboard::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Obsolete clients leave the property None: then the target names it.
  Atom property = request.property == None ? request.target : request.property;
  // The requestor's window is another client's: it may be gone already.
  xexpectederrors requestorgone(fdisplay, {BadWindow});
  bool ok = false;
  if (fowned && request.selection == fclipboard) {
    // MULTIPLE names its pairs in the property, which it cannot do without one.
    ok = request.target == fmultiple
             ? request.property != None && servemultiple(request.requestor, request.property)
             : serve(request.requestor, request.target, property);
  }
  reply.property = ok ? property : None;
  XSendEvent(fdisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(fdisplay);
}
