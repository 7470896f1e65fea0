// The event loop's contract, driven by toolkit events through the queue.
#include <chrono>
#include <thread>

#include "gui/guierrors.hpp"
#include "guifixture.hpp"
#include "rtl/exceptions.hpp"
#include "rtl/sysexceptions.hpp"

namespace {

using namespace std::chrono_literals;

// Logs each key it receives; a handler may act before it returns.
class tkeylogger : public twidget {
 public:
  // The widget is built without a parent and joins one last, so its rectangle and focus option are
  // already set by the time the parent gets it.
  tkeylogger(twidget& parent, std::vector<std::string>& log) : twidget(nullptr), flog(log) {
    setwidgetrect({0, 0, 50, 50});
    setoptionswidget(owbit(ow_tabfocus));
    setparentwidget(&parent);
  }
  // Runs after the key is logged; while it is empty, a key is only logged. What it throws leaves
  // dokeydown and reaches the loop.
  std::function<void(keyty)> onkey;
  // True while dokeydown runs, so a key delivered from within another key's handler fails the
  // check there.
  bool inside = false;

 protected:
  // The key is logged before onkey runs, so its line is there even when the handler throws. Each
  // key also asks for a repaint, which lets the tests see where the loop places painting relative
  // to the events.
  void dokeydown(keyeventinfo& info) override {
    EXPECT_FALSE(inside) << "two events dispatched at once";
    inside = true;
    flog.push_back("key " + std::string(1, char(info.key)));
    invalidate();
    if (onkey) {
      try {
        onkey(info.key);
      } catch (...) {
        // Without this reset, the key after a throwing one would fail the check above although
        // nothing was nested.
        inside = false;
        throw;
      }
    }
    inside = false;
    info.processed = true;
  }

 private:
  std::vector<std::string>& flog;
};

// Adds a shown window with a focused key logger to the bare application, and an exception handler
// that turns each reported exception into a log line.
class looptest : public guifixture {
 protected:
  void SetUp() override {
    // The base makes the application first; the window and the handler below need it.
    guifixture::SetUp();
    top = std::make_unique<ttoplevel>(log);
    keys = std::make_unique<tkeylogger>(*top, log);
    // Key events are addressed to the window, and the focus is what leads them on to the logger.
    top->win().setfocusedwidget(keys.get());
    app().onexception = [this](tobject*, const Exception& e, const widetext&, bool& handled) {
      log.push_back("exception " + e.message());
      handled = true;
    };
  }
  // The reverse of SetUp: the child goes before its parent and both before the application. A test
  // may have reset the two pointers itself; resetting them again does nothing.
  void TearDown() override {
    keys.reset();
    top.reset();
    guifixture::TearDown();
  }
  void key(char c) {
    // The window id is read through top, so this works only while top exists and has its window.
    ws().inject(std::make_unique<tkeyevent>(eventkind::keypress, top->win().winid(), keyty(c),
                                            widetext(), 0));
  }
  // The log without the repaint lines (and consecutive paints merged).
  std::vector<std::string> nopaint() const {
    // Tests that compare this list leave open when and how often the window painted: "key A",
    // "paint", "key B" becomes "key A", "key B".
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l != "paint") out.push_back(l);
    return out;
  }

  std::unique_ptr<ttoplevel> top;
  std::unique_ptr<tkeylogger> keys;
};

// Five keys ask for five repaints, but the full log, paint lines included, must hold a single one
// after the last key.
TEST_F(looptest, aburstisdispatchedinorderbeforeanyrepaint) {
  for (char c : std::string("ABCDE")) key(c);
  rununtilidle();
  EXPECT_EQ(log, (std::vector<std::string>{"key A", "key B", "key C", "key D", "key E", "paint"}));
}

TEST_F(looptest, atimerdueduringaburstfiresafterit) {
  // The timer is due before the first 3 ms sleep ends, yet its line has to come after key C,
  // because queued events go first.
  ttimer timer(1, [this] { log.push_back("timer"); }, true);
  timer.setenabled(true);
  keys->onkey = [](keyty) { std::this_thread::sleep_for(3ms); };
  for (char c : std::string("ABC")) key(c);
  rununtilidle();
  EXPECT_EQ(nopaint(), (std::vector<std::string>{"key A", "key B", "key C", "timer"}));
}

TEST_F(looptest, theloopsleepsuntilthenexttimer) {
  // Nothing queued and no timer: the wait gets no time-out; with a timer it
  // wakes when the timer is due, and the timer fires in the next pass.
  int fired = 0;
  ttimer timer(20, [&] { ++fired; }, true);
  timer.setenabled(true);
  // With no wait callback nothing ends the loop from the wait, so the idle handler below has to,
  // once the timer has fired.
  ws().onwait = nullptr;
  app().registeridle(this, [&](bool&) {
    if (fired) app().setterminated(true);
  });
  // The clock is read after the timer was enabled, so slightly less than 20 ms can remain; hence
  // the bound of 19 ms.
  const auto start = std::chrono::steady_clock::now();
  app().run();
  EXPECT_EQ(fired, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 19ms);
  // The handler holds a reference to the local fired and must not outlive this function.
  app().unregisterhandlers(this);
}

// Exceptions come from three places: a dispatched event, a timer and an idle handler. Each must be
// logged at its own point in the order, with the loop carrying on to the next step.
TEST_F(looptest, exceptionsofeveryguardedstepgotohandleexceptionandtheloopgoeson) {
  ttimer timer(0, [] { throw EInOutError("timer failed", 5); }, true);
  timer.setenabled(true);
  bool idlethrown = false;
  app().registeridle(this, [&](bool&) {
    // Throws only the first time; otherwise each idle pass would add another line to the log.
    if (!idlethrown) {
      idlethrown = true;
      throw Exception("idle failed");
    }
  });
  keys->onkey = [](keyty k) {
    if (k == 'B') throw Exception("dispatch failed");
    // EAbort is the silent exception: the expected log goes from key C straight to key D, with no
    // exception line between them.
    if (k == 'C') throw EAbort("Operation aborted");
  };
  key('A');
  key('B');
  key('C');
  key('D');
  rununtilidle();
  app().unregisterhandlers(this);
  EXPECT_EQ(nopaint(), (std::vector<std::string>{"key A", "key B", "exception dispatch failed",
                                                 "key C", "key D", "exception timer failed",
                                                 "exception idle failed"}));
}

TEST_F(looptest, afailedrepaintisreportedandthenextwindowstillpaints) {
  std::vector<std::string> otherlog;
  class tbadpaint : public ttoplevel {
   public:
    using ttoplevel::ttoplevel;

   protected:
    void dopaint(tcanvas& c) override {
      // Logged before the throw, so otherlog counts the attempts to paint.
      ttoplevel::dopaint(c);
      throw Exception("paint failed");
    }
  };
  // This window paints into its own log, while its exception goes to the application's handler and
  // so into the fixture's. A single line in otherlog also shows that the failed repaint is not
  // tried again before the loop ends.
  tbadpaint bad(otherlog, {300, 20, 50, 50});
  rununtilidle();
  EXPECT_EQ(otherlog, (std::vector<std::string>{"paint"}));
  EXPECT_EQ(log, (std::vector<std::string>{"paint", "exception paint failed"}));
}

// A failure of the exception handling itself has nothing left to report it:
// the pass ends without a word, the next one dispatches the next event and
// the loop still returns as usual.
TEST_F(looptest, afailureinsidetheexceptionhandlingisdiscardedandthenextpassgoeson) {
  int handled = 0;
  // Replaces the fixture's handler, so no exception lines are logged here; the counter alone shows
  // that it was called, once, for key A.
  app().onexception = [&handled](tobject*, const Exception&, const widetext&, bool&) {
    ++handled;
    throw Exception("handler failed too");
  };
  keys->onkey = [](keyty k) {
    if (k == 'A') throw Exception("first");
  };
  key('A');
  key('B');
  rununtilidle();
  EXPECT_EQ(nopaint(), (std::vector<std::string>{"key A", "key B"}));
  EXPECT_EQ(handled, 1);
  // The depth must be back at zero even though the handler was left by a throw.
  EXPECT_EQ(app().exceptiondepth(), 0);
  EXPECT_FALSE(app().running());
}

// A step with no guard of its own (here the wait) fails unreported too, and
// what arrived meanwhile is dispatched by the next pass.
TEST_F(looptest, afailureinthewaitisdiscardedandthenextpassgoeson) {
  int waits = 0;
  // The first wait queues C and fails, the next pass dispatches C, and the second wait ends the
  // loop. That makes two waits in all.
  ws().onwait = [&] {
    if (++waits == 1) {
      key('C');
      throw Exception("wait failed");
    }
    app().setterminated(true);
  };
  app().run();
  EXPECT_EQ(nopaint(), (std::vector<std::string>{"key C"}));
  EXPECT_EQ(waits, 2);
}

TEST_F(looptest, anexceptionwhileanotherishandledisnotshown) {
  app().onexception = [this](tobject*, const Exception& e, const widetext&, bool& handled) {
    log.push_back("shown " + e.message());
    try {
      throw Exception("nested");
    } catch (...) {
      // The call sits inside the catch block, where the nested exception is the current one. Were
      // it shown, this handler would be entered again and log "shown nested".
      app().handleexception(&app());
    }
    handled = true;
  };
  keys->onkey = [](keyty) { throw Exception("outer"); };
  key('A');
  rununtilidle();
  EXPECT_EQ(nopaint(), (std::vector<std::string>{"key A", "shown outer"}));
}

TEST_F(looptest, acloserequestduringahandlerisdispatchedafterit) {
  class tclosinglogger : public ttoplevel {
   public:
    using ttoplevel::ttoplevel;
    // A pointer filled in after construction, because the inherited constructor takes no such
    // argument and the base keeps its own log private.
    std::vector<std::string>* events = nullptr;

   protected:
    bool windowclosequery() override {
      events->push_back("close");
      app()->setterminated(true);
      return true;
    }
    // A local class cannot reach the test object's app(), so it asks for the application itself.
    static tguiapplication* app() { return application(); }
  };
  keys.reset();
  top.reset();
  auto closing = std::make_unique<tclosinglogger>(log);
  closing->events = &log;
  // Declared after closing, so it is destroyed before its parent.
  tkeylogger logger(*closing, log);
  closing->win().setfocusedwidget(&logger);
  const winidty id = closing->win().winid();
  logger.onkey = [&](keyty k) {
    // B is already queued when A's handler adds the close request, so the close comes third: after
    // A has ended and after B.
    if (k == 'A') ws().inject(std::make_unique<twindowevent>(eventkind::close, id));
    log.push_back("end " + std::string(1, char(k)));
  };
  // key() is no use here: it takes the window id from top, which is now null.
  for (char c : std::string("AB"))
    ws().inject(std::make_unique<tkeyevent>(eventkind::keypress, id, keyty(c), widetext(), 0));
  rununtilidle();
  EXPECT_EQ(nopaint(), (std::vector<std::string>{"key A", "end A", "key B", "end B", "close"}));
  EXPECT_FALSE(closing->win().haswinid()) << "an accepted close destroys the window at once";
}

// Lost while a modal window's loop runs inside a handler: both loops end, run
// ends as after a close (terminated handlers, then the owned components), and
// then raises the loss.
TEST_F(looptest, alostwindowsystemendseveryloopandisraisedaftertheforms) {
  class towned : public tcomponent {
   public:
    towned(tcomponent* owner, std::vector<std::string>& log) : tcomponent(owner), flog(log) {}
    ~towned() noexcept(false) override { flog.push_back("destroyed"); }

   private:
    std::vector<std::string>& flog;
  };
  // No delete here: the application owns the component and destroys it as run ends, which the
  // "destroyed" line proves.
  new towned(&app(), log);
  app().registerterminated(this, [this] { log.push_back("terminated"); });
  keys->onkey = [this](keyty) {
    ws().onwait = [this] {
      log.push_back("lost");
      ws().lose();
      key('B');  // never dispatched
      ws().onwait = [] { ADD_FAILURE() << "the loop waited on a lost window system"; };
    };
    // The condition never becomes true, so only the loss can end the modal loop. The line logged
    // next shows that runmodal returns normally and leaves the raising to run.
    app().runmodal(top->win(), [] { return false; });
    log.push_back("modal ended");
  };
  key('A');
  std::string failure = "(none)";
  try {
    app().run();
  } catch (const eguierror& e) {
    failure = e.message();
  }
  app().unregisterhandlers(this);
  EXPECT_EQ(failure, "Connection to the window system in memory lost");
  EXPECT_EQ(nopaint(),
            (std::vector<std::string>{"key A", "lost", "modal ended", "terminated", "destroyed"}));
}

TEST_F(looptest, eventsstillqueuedattheendarediscarded) {
  // The queue holds A, terminate, B, C, so the loop stops with two keys undelivered.
  key('A');
  ws().inject(std::make_unique<tterminateevent>());
  key('B');
  key('C');
  ws().onwait = [] { ADD_FAILURE() << "the loop waited after the terminate request"; };
  app().run();
  freeapplication();  // discards B and C
  EXPECT_EQ(nopaint(), (std::vector<std::string>{"key A"}));
}

TEST_F(looptest, aterminatequeryhandlercanrefuse) {
  int asked = 0;
  app().registerterminatequery(this, [&](bool& terminate) {
    // The first request gives 1 > 1 and is refused, so A is still dispatched; the second gives 2 >
    // 1 and is granted, which leaves B in the queue.
    terminate = ++asked > 1;
  });
  ws().inject(std::make_unique<tterminateevent>());
  key('A');
  ws().inject(std::make_unique<tterminateevent>());
  key('B');
  ws().onwait = [] {};
  app().run();
  app().unregisterhandlers(this);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(nopaint(), (std::vector<std::string>{"key A"}));
}

TEST_F(looptest, thesecondpressinsidetheintervalisadoubleclick) {
  class tclicks : public twidget {
   public:
    tclicks(twidget& parent, std::vector<std::string>& log) : twidget(nullptr), flog(log) {
      setwidgetrect({0, 0, 100, 100});
      setparentwidget(&parent);
    }

   protected:
    void mouseevent(mouseeventinfo& info) override {
      if (info.kind == eventkind::buttonpress)
        flog.push_back((info.shiftstate & ss_double) ? "double" : "single");
    }

   private:
    std::vector<std::string>& flog;
  };
  // The key logger also covers the point (5, 5) and would compete for the presses.
  keys.reset();
  tclicks clicks(*top, log);
  const winidty id = top->win().winid();
  // 1399 comes 399 after 1000 and is a double. 1500 follows that double closely but starts a new
  // pair. 2000 comes 500 later, too late, and 2400 comes exactly 400 after 2000, which no longer
  // counts as inside the interval.
  for (uint32_t t : {1000u, 1399u, 1500u, 2000u, 2400u}) {
    ws().inject(std::make_unique<tmouseevent>(eventkind::buttonpress, id, pointty{5, 5}, mb_left,
                                              ss_left, t));
    ws().inject(std::make_unique<tmouseevent>(eventkind::buttonrelease, id, pointty{5, 5},
                                              mb_left, ss_left, t + 1));
  }
  rununtilidle();
  // A third press inside the interval starts a new pair.
  EXPECT_EQ(nopaint(),
            (std::vector<std::string>{"single", "double", "single", "single", "single"}));
}

TEST_F(looptest, theshutdownsignalisaterminaterequest) {
  ws().onwait = [] {};
  // The signal goes to the test process itself, whose default action would be to end. The wait
  // callback does nothing, so the signal is the only thing that can end the loop.
  app().registeridle(this, [](bool&) { ::raise(SIGTERM); });
  app().run();
  app().unregisterhandlers(this);
  EXPECT_TRUE(app().terminated());
}

}  // namespace

namespace {

// A program whose window system did not install itself fails at start
// instead of running on windows that nobody sees.
TEST(applicationstart, withoutawindowsystemtheapplicationisnotmade) {
  // Undoes what an earlier test in this process installed. Tests on guifixture are not affected,
  // since each SetUp installs the memory window system again.
  setwindowsystemfactory(nullptr);
  try {
    application();
    ADD_FAILURE() << "an application without a window system";
  } catch (const eguierror& e) {
    EXPECT_EQ(e.message(), "No window system is installed");
  }
  // The failed start must not leave a half-made application behind.
  EXPECT_FALSE(applicationexists());
}

}  // namespace
