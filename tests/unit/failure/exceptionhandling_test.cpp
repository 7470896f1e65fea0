/*
 * Throws exceptions into the application's handler and checks what comes out, with an in-memory
 * window system in place of a real display. The first tests answer through the onexception
 * callback and watch the depth counter, which must be back at 0 however handling ends. The later
 * ones leave the exception to the message window, whose nested event loop blocks the throwing
 * call. Input for that loop therefore comes from the window system's onwait callback, set before
 * the exception is raised.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/application.hpp"
#include "gui/clipboard.hpp"
#include "gui/memorywindowsystem.hpp"
#include "gui/messagebutton.hpp"
#include "gui/showmessage.hpp"
#include "rtl/exceptions.hpp"
#include "rtl/runerrors.hpp"
#include "rtl/sysexceptions.hpp"
#include "rtl/system.hpp"

namespace {

class appfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Goes in before the application is fetched; the cast below checks that the application really
    // runs on it. If that check fails, the test body is skipped, but TearDown still runs.
    installmemorywindowsystem();
    app = application();
    ws = dynamic_cast<tmemorywindowsystem*>(&app->windowsystem());
    ASSERT_NE(ws, nullptr);
  }
  void TearDown() override {
    // The hook is a static member, so freeing the application would not reset it and the next test
    // would inherit it.
    tguiapplication::showexceptionhook = nullptr;
    freeapplication();
  }
  // Raises what raise throws and lets the application handle it, as a
  // guarded step of the event loop does.
  void handle(const std::function<void()>& raise) {
    try {
      raise();
    } catch (...) {
      // Only the sender is passed, so the call has to sit inside the catch block, where the
      // current exception can still be retrieved. Whatever handleexception itself throws leaves
      // handle as well.
      app->handleexception(app);
    }
  }
  tguiapplication* app = nullptr;
  tmemorywindowsystem* ws = nullptr;
};

// Shares no base with Exception, so only a catch-all handler can catch it.
struct notanexception {};

TEST_F(appfixture, handleexception_counts_its_depth_and_shows_neither_aborts_nor_foreign_objects) {
  std::vector<std::string> seen;
  // Starts at -1 so that a callback that never ran cannot be mistaken for one that saw depth 0.
  int depthseen = -1;
  app->onexception = [&](tobject* sender, const Exception& e, const widetext&, bool& handled) {
    EXPECT_EQ(sender, app);
    seen.push_back(e.classname());
    depthseen = app->exceptiondepth();
    handled = true;
  };
  handle([] { throw EReadError("shown"); });
  handle([] { throw EAbort("Operation aborted"); });
  handle([] { throw notanexception{}; });
  // Three throws, one entry: EAbort and the foreign object are swallowed without reaching the
  // callback.
  EXPECT_EQ(seen, std::vector<std::string>{"EReadError"});
  EXPECT_EQ(depthseen, 1);
  EXPECT_EQ(app->exceptiondepth(), 0);
}

// The heap failing a request is the run-time's out-of-memory error, shown like
// any other, not a foreign object that goes unseen.
TEST_F(appfixture, bad_alloc_is_shown_as_out_of_memory) {
  errorproc = &runerrortoexcept;  // as the program's start installs it
  std::vector<std::string> seen;
  app->onexception = [&](tobject*, const Exception& e, const widetext&, bool& handled) {
    seen.push_back(std::string(e.classname()) + " : " + e.message());
    handled = true;
  };
  handle([] { throw std::bad_alloc(); });
  // The fixture does not restore this global, so the test clears it itself.
  errorproc = nullptr;
  EXPECT_EQ(seen, std::vector<std::string>{"EOutOfMemory : Out of memory"});
}

TEST_F(appfixture, an_exception_met_while_one_is_handled_is_not_taken_up) {
  int calls = 0;
  app->onexception = [&](tobject*, const Exception&, const widetext&, bool& handled) {
    ++calls;
    // Raised at depth 1, so it must return without calling the callback again. If it were taken
    // up, each call would raise another and the recursion would not end.
    handle([] { throw EReadError("second"); });
    handled = true;
  };
  handle([] { throw EReadError("first"); });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(app->exceptiondepth(), 0);
}

TEST_F(appfixture, a_failure_while_reporting_leaves_after_the_depth_is_lowered) {
  app->onexception = [&](tobject*, const Exception&, const widetext&, bool&) {
    throw EComponentError("reporting failed");
  };
  EXPECT_THROW(handle([] { throw EReadError("first"); }), EComponentError);
  // A depth left at 1 would make every later exception look nested, and it would be dropped
  // unseen.
  EXPECT_EQ(app->exceptiondepth(), 0);
}

// ---- the exception window ----------------------------------------------------

class exceptionwindow : public appfixture {
 protected:
  void SetUp() override {
    appfixture::SetUp();
    initshowmessage();
  }
  // The open message window's id, or 0.
  winidty messagewinid() const {
    tshowmessagewidget* w = tshowmessagewidget::current();
    return w && w->messagewindow().haswinid() ? w->messagewindow().winid() : 0;
  }
  void key(keyty k, shiftstatesty shift = 0, widetext chars = {}) {
    // The id is looked up at the moment of injection, so a window has to be open by then;
    // otherwise the event is addressed to 0.
    ws->inject(std::make_unique<tkeyevent>(eventkind::keypress, messagewinid(), k, chars, shift));
    ws->inject(std::make_unique<tkeyevent>(eventkind::keyrelease, messagewinid(), k, chars, shift));
  }
  // Shows an exception; at the nested loop's first wait, look runs and then
  // close is done; the window must then close.
  void showandclose(const std::function<void()>& look, const std::function<void()>& close) {
    int waits = 0;
    ws->onwait = [&] {
      ASSERT_LT(++waits, 50) << "the window did not close";
      if (waits == 1) {
        look();
        close();
      }
    };
    // Returns only once the window has closed; look and close run inside this call.
    handle([] { throw EReadError("tmsemysqlconnection1: Server connect failed"); });
    // The callback refers to locals of this function and must not outlive them.
    ws->onwait = nullptr;
    EXPECT_EQ(tshowmessagewidget::current(), nullptr);
    EXPECT_EQ(app->exceptiondepth(), 0);
  }
};

TEST_F(exceptionwindow, shows_the_message_titled_exception_centred_with_ok_focused) {
  twidget mainwidget(nullptr);
  mainwidget.setwidgetrect({100, 100, 300, 200});
  twindow mainwindow(mainwidget);
  mainwindow.show(true);
  // Gives the message window an active window to be transient for, and one to hand activation back
  // to when it closes.
  app->setactivewindow(&mainwindow);
  showandclose(
      [&] {
        tshowmessagewidget* w = tshowmessagewidget::current();
        ASSERT_NE(w, nullptr);
        const memorywindow* mw = ws->find(messagewinid());
        ASSERT_NE(mw, nullptr);
        EXPECT_EQ(mw->info.title, u"Exception");
        EXPECT_TRUE(mw->info.dialog);
        EXPECT_EQ(mw->info.transientfor, mainwindow.winid());
        EXPECT_TRUE(mw->visible);
        EXPECT_TRUE(mw->activated);
        EXPECT_EQ(w->text(), u"tmsemysqlconnection1: Server connect failed");
        // The 28 characters are the line break (2) and the text up to and including the $ (26);
        // the rest is not compared.
        EXPECT_EQ(w->detail().substr(0, 28), u"\r\nAn exception occurred at $");
        EXPECT_EQ(w->messagewindow().focusedwidget(), &w->okbutton());
        EXPECT_EQ(w->okbutton().caption(), u"&OK");
        const messagelayout& l = w->layout();
        const rectty area = ws->workarea();
        // Half of the space left over goes before the window: a client width of 300 in an area
        // 1000 wide at x 0 gives x 350.
        EXPECT_EQ(mw->clientrect, (rectty{area.x + (area.cx - l.clientwidth) / 2,
                                          area.y + (area.cy - l.clientheight) / 2, l.clientwidth,
                                          l.clientheight}));
        // The text from (10, 10) in the message font; the button's caption without its mark.
        const int baseline = 10 + ws->defaultfont()->ascent();
        bool textdrawn = false, okdrawn = false;
        for (const std::string& op : ws->drawlog) {
          // rfind with position 0 tests for a prefix. The space after the baseline keeps 22 from
          // matching 220.
          if (op.rfind("text 10," + std::to_string(baseline) + " ", 0) == 0 &&
              op.ends_with(" tmsemysqlconnection1: Server connect failed"))
            textdrawn = true;
          if (op.rfind("text ", 0) == 0 && op.ends_with(" OK")) okdrawn = true;
          EXPECT_EQ(op.find("&OK"), std::string::npos);
        }
        EXPECT_TRUE(textdrawn);
        EXPECT_TRUE(okdrawn);
        // A second exception meanwhile is not shown, and this window stays.
        handle([] { throw EReadError("meanwhile"); });
        // The first exception is still being handled while its window is open, so the depth is
        // already 1 and the second is dropped.
        EXPECT_EQ(tshowmessagewidget::current(), w);
        EXPECT_EQ(w->text(), u"tmsemysqlconnection1: Server connect failed");
      },
      [&] { key(key_return, 0, u"\r"); });
  // The window that was active before is active again.
  EXPECT_TRUE(ws->find(mainwindow.winid())->activated);
}

TEST_F(exceptionwindow, every_way_of_closing_ends_it_alike) {
  struct way {
    const char* name;
    std::function<void()> close;
  };
  const way ways[] = {
      {"Return", [&] { key(key_return, 0, u"\r"); }},
      {"Space", [&] { key(key_space, 0, u" "); }},
      {"O", [&] { key(keyty(u'O'), 0, u"o"); }},
      {"Alt+O", [&] { key(keyty(u'O'), ss_alt); }},
      {"Escape", [&] { key(key_escape); }},
      {"close box", [&] { ws->inject(std::make_unique<twindowevent>(eventkind::close, messagewinid())); }},
      {"click", [&] {
         // Read when the click is made, because no message window exists yet while the table is
         // being built.
         const rectty b = tshowmessagewidget::current()->okbutton().widgetrect();
         const pointty at{b.x + b.cx / 2, b.y + b.cy / 2};
         ws->inject(std::make_unique<tmouseevent>(eventkind::buttonpress, messagewinid(), at, mb_left, ss_left));
         ws->inject(std::make_unique<tmouseevent>(eventkind::buttonrelease, messagewinid(), at, mb_left, ss_left));
       }},
  };
  // All turns share one application, so each also shows that the window opens again after the
  // previous close.
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    showandclose([] {}, w.close);
  }
}

// A key held down since before the window opened reaches it only as repeats.
TEST_F(exceptionwindow, repeats_of_the_closing_keys_leave_it_open) {
  int waits = 0;
  // Stays false if the repeats close the window, since the second wait then never finds it open.
  bool openafterrepeats = false;
  ws->onwait = [&] {
    ASSERT_LT(++waits, 50) << "the window did not close";
    if (waits == 1) {
      for (keyty k : {key_return, key_period, key_space, keyty(u'O'), key_escape})
        for (shiftstatesty alt : {shiftstatesty(0), shiftstatesty(ss_alt)})
          ws->inject(std::make_unique<tkeyevent>(eventkind::keypress, messagewinid(), k, widetext{},
                                                 ss_repeat | alt));
      // A release that follows only repeats must not count as the end of a button press.
      ws->inject(std::make_unique<tkeyevent>(eventkind::keyrelease, messagewinid(), key_space, widetext{}, 0));
    } else if (waits == 2) {
      openafterrepeats = tshowmessagewidget::current() != nullptr;
      key(key_return, 0, u"\r");
    }
  };
  handle([] { throw EReadError("tmsemysqlconnection1: Server connect failed"); });
  ws->onwait = nullptr;
  EXPECT_TRUE(openafterrepeats);
  EXPECT_EQ(tshowmessagewidget::current(), nullptr);
}

TEST_F(exceptionwindow, copy_keys_put_the_text_and_the_detail_on_the_clipboard) {
  struct copykey {
    keyty key;
    shiftstatesty shift;
  };
  for (const copykey& k : {copykey{key_c, ss_ctrl}, copykey{key_x, ss_ctrl}, copykey{key_delete, ss_shift}}) {
    // Overwrites what the previous turn copied, so a key that copies nothing cannot pass on old
    // text.
    copytoclipboard(u"before");
    widetext expected;
    showandclose(
        [&] {
          tshowmessagewidget* w = tshowmessagewidget::current();
          // Taken while the window is open, as the widget is gone by the time the clipboard is
          // compared.
          expected = w->text() + w->detail();
          // Injected ahead of the Escape that close sends, so the copy comes before the closing.
          key(k.key, k.shift);
        },
        [&] { key(key_escape); });
    widetext got;
    ASSERT_TRUE(pastefromclipboard(got));
    EXPECT_EQ(got, expected);
    EXPECT_NE(got.find(u"\r\nAn exception occurred at $"), widetext::npos);
    EXPECT_NE(got.find(u"\r\nEReadError : tmsemysqlconnection1: Server connect failed\r\n"), widetext::npos);
  }
}

TEST_F(exceptionwindow, an_active_window_that_asks_for_it_gets_the_message_centred_on_itself) {
  twidget owner(nullptr);
  owner.setwidgetrect({100, 200, 400, 300});
  // The option is a bit number, hence the shift.
  twindow window(owner, 1u << wo_windowcentermessage);
  app->setactivewindow(&window);
  tshowmessagewidget w(u"Hi", u"Exception", 0, {});
  const messagelayout& l = w.layout();
  // The widget is laid out on construction, without being shown. A 200 by 100 layout would land at
  // x 100 + 200 / 2 = 200 and y 200 + 200 / 2 = 300.
  EXPECT_EQ(w.widgetrect(),
            (rectty{100 + (400 - l.clientwidth) / 2, 200 + (300 - l.clientheight) / 2, l.clientwidth, l.clientheight}));
  // The window is a local that ends with the test, while the application lives on until TearDown.
  app->setactivewindow(nullptr);
}

TEST_F(exceptionwindow, zero_characters_are_copied_as_blanks) {
  // Built from a character list because a plain literal would end at the first zero. Text and
  // detail are joined on copying, giving "a b", the line break and a final blank.
  const widetext text{u'a', 0, u'b'};
  tshowmessagewidget w(text, u"Exception", 0, widetext{u'\r', u'\n', 0});
  w.copytoclipboard();
  widetext got;
  ASSERT_TRUE(pastefromclipboard(got));
  EXPECT_EQ(got, u"a b\r\n ");
}

}  // namespace
