// The clipboard against a real X server and xclip as the other client.
// gtest first: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include "gui/x11/clipboard.hpp"
#include <X11/Xatom.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include "support/need.hpp"
#include "support/xserver.hpp"

namespace {

// Tests an X11 clipboard object in this process against a second client, which is either an xclip
// child process or another Xlib connection. The clipboard answers requests only when somebody
// feeds it events, so the loops that wait for the other client also take events off the owner's
// connection and pass them to handleevent. Copying is checked by settext followed by a foreign
// read, pasting by gettext while xclip owns the selection. Large texts go through the incremental
// protocol, where the reader deletes a property to ask for the next piece.
class x11clipboardtest : public testing::Test {
 protected:
  void SetUp() override {
    FWTEST_NEED_PROGRAMS("Xvfb", "xclip");
    server = std::make_unique<fwtest::xserver>();
    display = XOpenDisplay(server->display().c_str());
    // When this assertion fails, googletest skips the test body but still calls TearDown, which
    // therefore checks display for null.
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }

  // Runs an X client command on our server while serving our selection, and
  // returns what it printed.
  std::string run(const std::string& command, x11clipboard& clipboard) {
    int out[2];
    // Without a pipe the result is the empty string, the same as for a command that prints
    // nothing.
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
      // The child's standard output becomes the pipe's write end. Both original descriptors can
      // then go, because the duplicate keeps the pipe open across exec.
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      setenv("DISPLAY", server->display().c_str(), 1);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves out the exit handlers and stdio flushing that
      // the child has inherited from the test process.
      _exit(127);
    }
    // The parent has to give up its write end, or read would never see end of file after the
    // command has finished.
    close(out[1]);
    std::string text;
    for (;;) {
      pollfd fds[2] = {{out[0], POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
      // Answers written by handleevent may still lie in Xlib's output buffer, so they are sent
      // before the wait. The 100 ms limit on poll also covers events Xlib has already queued,
      // which the socket no longer shows as readable.
      XFlush(display);
      poll(fds, 2, 100);
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        clipboard.handleevent(event);
      }
      // A command that ends without output raises only POLLHUP; read then returns 0 and the loop
      // ends.
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
      }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
  }

  std::unique_ptr<fwtest::xserver> server;
  Display* display = nullptr;
};

TEST_F(x11clipboardtest, othersreadwhatwecopiedinutf8andlatin1) {
  x11clipboard clipboard(display);
  clipboard.settext(u"active fal\u00e9 \u2713");
  EXPECT_TRUE(clipboard.owner());
  EXPECT_EQ(run("xclip -o -selection clipboard", clipboard), "active fal\xc3\xa9 \xe2\x9c\x93");
  // U+00E9 is the single byte e9 in Latin-1 but c3 a9 in UTF-8. U+2713 has no Latin-1 code, so the
  // STRING answer carries a question mark in its place.
  EXPECT_EQ(run("xclip -o -selection clipboard -t STRING", clipboard), "active fal\xe9 ?");
  std::string targets = run("xclip -o -selection clipboard -t TARGETS", clipboard);
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos);
  EXPECT_NE(targets.find("STRING"), std::string::npos);
  EXPECT_NE(targets.find("TIMESTAMP"), std::string::npos);
  EXPECT_NE(targets.find("MULTIPLE"), std::string::npos);
}

// Another client of the server, with a window to receive conversions on.
struct requestor {
  explicit requestor(const std::string& name) : display(XOpenDisplay(name.c_str())) {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // now() depends on this mask, as PropertyNotify is sent only to clients that select it.
    // SelectionNotify reaches the requestor without any mask.
    XSelectInput(display, window, PropertyChangeMask);
  }
  ~requestor() { XCloseDisplay(display); }
  Atom atom(const char* name) const { return XInternAtom(display, name, False); }
  // The server's time now.
  Time now() {
    // Appending zero bytes changes no content, yet the server reports it with a PropertyNotify
    // that carries its own clock.
    XChangeProperty(display, window, atom("NOW"), XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    for (;;) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == PropertyNotify && e.xproperty.atom == atom("NOW")) return e.xproperty.time;
    }
  }
  // Asks for target into property while the owner serves; the property the
  // answer names (None: refused).
  Atom convert(x11clipboard& owner, Atom target, Atom property) {
    XConvertSelection(display, atom("CLIPBOARD"), target, property, window, CurrentTime);
    XFlush(display);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      // Owner and requestor share one thread, so the owner's events must be handled here or the
      // answer awaited below would never be written.
      while (XPending(owner.display())) {
        XEvent e;
        XNextEvent(owner.display(), &e);
        owner.handleevent(e);
      }
      while (XPending(display)) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == SelectionNotify) return e.xselection.property;
      }
      pollfd fds[2] = {{ConnectionNumber(owner.display()), POLLIN, 0},
                       {ConnectionNumber(display), POLLIN, 0}};
      poll(fds, 2, 100);
    }
    // None is also the value for a refusal; the recorded failure keeps a timeout from passing as
    // one.
    ADD_FAILURE() << "no answer";
    return None;
  }
  // A property's 32-bit values or bytes, and its type.
  std::vector<long> values(Atom property, Atom* type = nullptr) {
    std::string bytes = read(property, type);
    // Xlib hands out each item of a format 32 property as a C long, so one value takes 8 bytes
    // where long has 64 bits.
    std::vector<long> r(bytes.size() / sizeof(long));
    std::memcpy(r.data(), bytes.data(), r.size() * sizeof(long));
    return r;
  }
  std::string read(Atom property, Atom* typeout = nullptr) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB are read, and False leaves the property in
    // place. A property that does not exist yields format 0 and no data, hence an empty string.
    XGetWindowProperty(display, window, property, 0, 1 << 20, False, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    if (typeout) *typeout = type;
    const size_t unit = format == 32 ? sizeof(long) : format / 8;
    std::string r(reinterpret_cast<const char*>(data), data ? count * unit : 0);
    if (data) XFree(data);
    return r;
  }

  Display* display;
  Window window;
};

// The ICCCM asks every owner for both: the time it took the selection, and
// several conversions in one request.
TEST_F(x11clipboardtest, answerstimestampandmultiple) {
  requestor other(server->display());
  x11clipboard clipboard(display);
  // Both stamps come from the server's clock and bracket settext, so the time the clipboard
  // reports must lie between them.
  const Time before = other.now();
  clipboard.settext(u"active false");
  const Time after = other.now();

  const Atom stamp = other.atom("STAMP");
  ASSERT_EQ(other.convert(clipboard, other.atom("TIMESTAMP"), stamp), stamp);
  Atom type = None;
  const std::vector<long> time = other.values(stamp, &type);
  EXPECT_EQ(type, XA_INTEGER);
  ASSERT_EQ(time.size(), 1u);
  EXPECT_GE(static_cast<Time>(time[0]), before);
  EXPECT_LE(static_cast<Time>(time[0]), after);
  // xclip writes an INTEGER answer in decimal.
  EXPECT_EQ(run("xclip -o -selection clipboard -t TIMESTAMP", clipboard),
            std::to_string(time[0]) + "\n");

  // Pairs of target and property; the ones that cannot be served come back
  // with their target None.
  const Atom pairtype = other.atom("ATOM_PAIR"), list = other.atom("LIST");
  const long pairs[] = {static_cast<long>(other.atom("UTF8_STRING")), static_cast<long>(other.atom("P1")),
                        static_cast<long>(other.atom("TIMESTAMP")), static_cast<long>(other.atom("P2")),
                        static_cast<long>(other.atom("NO_SUCH_TARGET")), static_cast<long>(other.atom("P3")),
                        static_cast<long>(other.atom("MULTIPLE")), static_cast<long>(other.atom("P4"))};
  // The 8 counts longs, not bytes: four pairs. The owner reads them from the property named in the
  // request and writes its verdict back there.
  XChangeProperty(other.display, other.window, list, pairtype, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs), 8);
  ASSERT_EQ(other.convert(clipboard, other.atom("MULTIPLE"), list), list);
  const std::vector<long> answered = other.values(list, &type);
  EXPECT_EQ(type, pairtype);
  ASSERT_EQ(answered.size(), 8u);
  EXPECT_EQ(answered[0], pairs[0]);
  EXPECT_EQ(answered[2], pairs[2]);
  EXPECT_EQ(answered[4], static_cast<long>(None));
  EXPECT_EQ(answered[6], static_cast<long>(None));
  EXPECT_EQ(other.read(other.atom("P1")), "active false");
  // The selection was not taken again in between, so the stamp equals the one fetched directly.
  EXPECT_EQ(other.values(other.atom("P2")), time);
  EXPECT_EQ(other.read(other.atom("P3")), "");

  // Without a property MULTIPLE has no pairs: refused.
  EXPECT_EQ(other.convert(clipboard, other.atom("MULTIPLE"), None), static_cast<Atom>(None));
}

TEST_F(x11clipboardtest, wepastewhatanotherclientowns) {
  x11clipboard clipboard(display);
  widetext text;
  EXPECT_FALSE(clipboard.hastext());
  EXPECT_FALSE(clipboard.gettext(text));
  // xclip stays in the background as the owner until the server ends.
  run("printf 'from xclip \\342\\234\\223' | xclip -i -selection clipboard >/dev/null", clipboard);
  EXPECT_FALSE(clipboard.owner());
  // xclip takes the selection in its background process; give it a moment.
  Atom selection = XInternAtom(display, "CLIPBOARD", False);
  // Waits at most 200 times 10 ms, about two seconds.
  for (int i = 0; i < 200 && XGetSelectionOwner(display, selection) == None; ++i) usleep(10000);
  EXPECT_TRUE(clipboard.hastext());
  ASSERT_TRUE(clipboard.gettext(text));
  // The octal escapes given to printf are the bytes e2 9c 93, which is U+2713 in UTF-8.
  EXPECT_EQ(text, u"from xclip \u2713");
  // Taking the selection back answers from our own text again.
  clipboard.settext(u"ours");
  ASSERT_TRUE(clipboard.gettext(text));
  EXPECT_EQ(text, u"ours");
}

// Far more than one request holds: the pieces of the incremental protocol.
TEST_F(x11clipboardtest, largetextsgobothwaysinpieces) {
  // Each round adds 15 bytes but only 12 UTF-16 units, and the multibyte characters mean that a
  // piece may end in the middle of one.
  std::string big;
  while (big.size() < 3'000'000) big += "0123456789\xc3\xa4\xe2\x82\xac";
  const std::string file = ::testing::TempDir() + "x11clipboardbig.txt";
  FILE* f = fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(big.data(), 1, big.size(), f);
  fclose(f);

  x11clipboard clipboard(display);
  // The redirection matters: xclip's background process would otherwise keep the pipe's write end
  // open, and run would not return.
  run("xclip -i -selection clipboard " + file + " >/dev/null", clipboard);
  Atom selection = XInternAtom(display, "CLIPBOARD", False);
  for (int i = 0; i < 200 && XGetSelectionOwner(display, selection) == None; ++i) usleep(10000);
  widetext text;
  ASSERT_TRUE(clipboard.gettext(text));
  // Compared inside EXPECT_TRUE so that a failure prints the size instead of megabytes of text.
  EXPECT_TRUE(text == utf8towide(big)) << text.size();

  // The added character tells our own text apart from the one xclip supplied.
  clipboard.settext(text + u"!");
  const std::string served = run("xclip -o -selection clipboard", clipboard);
  EXPECT_EQ(served.size(), big.size() + 1);
  EXPECT_TRUE(served == big + "!");
  EXPECT_EQ(clipboard.transfers(), 0u);
  remove(file.c_str());
}

// One requestor may fetch two targets at once, each in pieces on a property
// of its own; neither transfer may hold up the other.
TEST_F(x11clipboardtest, tworequestsofoneclientgoinpiecessidebyside) {
  // Plain digits take one byte in UTF-8 as well as in Latin-1, so both targets must deliver
  // exactly big.size() bytes.
  std::u16string big;
  while (big.size() < 1'000'000) big += u"0123456789";
  x11clipboard clipboard(display);
  clipboard.settext(big);

  Display* other = XOpenDisplay(server->display().c_str());
  ASSERT_NE(other, nullptr);
  const Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(other, w, PropertyChangeMask);
  const Atom selection = XInternAtom(other, "CLIPBOARD", False);
  const Atom incr = XInternAtom(other, "INCR", False);
  const Atom targets[2] = {XInternAtom(other, "UTF8_STRING", False), XA_STRING};
  const Atom properties[2] = {XInternAtom(other, "FIRST", False), XInternAtom(other, "SECOND", False)};
  for (int k = 0; k < 2; ++k)
    XConvertSelection(other, selection, targets[k], properties[k], w, CurrentTime);
  // Both requests go out before the clipboard handles any event, so the two transfers overlap.
  XFlush(other);

  std::string received[2];
  bool started[2] = {false, false}, done[2] = {false, false};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(done[0] && done[1]) && std::chrono::steady_clock::now() < until) {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {ConnectionNumber(other), POLLIN, 0}};
    XFlush(display);
    XFlush(other);
    poll(fds, 2, 100);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      clipboard.handleevent(event);
    }
    while (XPending(other)) {
      XEvent event;
      XNextEvent(other, &event);
      // Index of the request an event belongs to, or -1 for events to skip, such as the
      // PropertyDelete notices caused by our own reads.
      int k = -1;
      if (event.type == SelectionNotify) {
        k = event.xselection.property == properties[0] ? 0 : event.xselection.property == properties[1] ? 1 : -1;
      } else if (event.type == PropertyNotify && event.xproperty.state == PropertyNewValue) {
        k = event.xproperty.atom == properties[0] ? 0 : event.xproperty.atom == properties[1] ? 1 : -1;
        if (k >= 0 && !started[k]) continue;  // the INCR announcement: SelectionNotify follows
      }
      if (k < 0 || done[k]) continue;
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      // True deletes the property once it has been read completely, which is the signal for the
      // owner to store the next piece. The limit of 1 << 24 units, 64 MiB, lets one call take a
      // whole piece.
      XGetWindowProperty(other, w, properties[k], 0, 1 << 24, True, AnyPropertyType, &type, &format,
                         &count, &after, &data);
      // The first read must find the INCR marker, later ones append data, and a piece of length
      // zero ends that transfer.
      if (!started[k]) {
        ASSERT_EQ(type, incr) << "target " << k;
        started[k] = true;
      } else if (count == 0) {
        done[k] = true;
      } else {
        received[k].append(reinterpret_cast<const char*>(data), count);
      }
      if (data) XFree(data);
    }
  }
  XCloseDisplay(other);
  EXPECT_TRUE(done[0] && done[1]);
  EXPECT_EQ(received[0].size(), big.size());
  EXPECT_EQ(received[1].size(), big.size());
  EXPECT_EQ(clipboard.transfers(), 0u);
}

}  // namespace
