/*
 * Runs the program's event loop and owns the state around it: the application lock, the event
 * queue, timers, registered handlers, the window list and the modal stack. The base class drives
 * the loop through onepass() and calls virtual steps, which the GUI class carries out with the
 * window system. Each pass fetches events, uses an empty queue to repaint, fire timers, run idle
 * handlers and sleep, and then dispatches at most one event. Modal windows and shutdown queries
 * run the same loop nested, on the same queue, so lists and windows can change during almost any
 * call. Termination ends every nested level, after which run() destroys the components and then
 * the remaining windows.
 */
#include "gui/application.hpp"

#include <algorithm>

#include "gui/fontalias.hpp"
#include "gui/guierrors.hpp"
#include "gui/wakeup.hpp"
#include "gui/widget.hpp"
#include "gui/window.hpp"
#include "rtl/exception.hpp"
#include "rtl/finally.hpp"
#include "rtl/sysexceptions.hpp"
#include "rtl/system.hpp"

namespace {

// Set by the constructor itself, so the object can be reached while it is being built and
// destroyed, when applicationholder does not hold it.
tguiapplication* theapplication = nullptr;
std::unique_ptr<tguiapplication> applicationholder;
windowsystemfactory thefactory = nullptr;

}  // namespace

const classinfo tcustomapplication::classinfo_{"tcustomapplication", &tcomponent::classinfo_};
const classinfo tguiapplication::classinfo_{"tguiapplication", &tcustomapplication::classinfo_};
const classinfo tinternalapplication::classinfo_{"tinternalapplication",
                                                 &tguiapplication::classinfo_};

// ---- tcustomapplication -----------------------------------------------------------

tcustomapplication::tcustomapplication()
    : tcomponent(nullptr), fmainthread(std::this_thread::get_id()) {
  // The creating thread becomes the main thread and holds the lock from the start; waitforevent()
  // lets it go while the loop sleeps.
  lock();
}

// Has to run on the main thread: unlock() lowers flockcount only there, and the loop below ends on
// that count.
tcustomapplication::~tcustomapplication() noexcept(false) {
  fqueue.clear();
  ftimers.stop();
  while (flockcount > 0) unlock();
}

void tcustomapplication::lock() {
  flock.lock();
  // Counted after the lock is taken, and in unlock() before it is released, so flockcount changes
  // only under the lock.
  if (ismainthread()) ++flockcount;
}

void tcustomapplication::unlock() {
  if (ismainthread()) --flockcount;
  flock.unlock();
}

int tcustomapplication::unlockall() {
  if (!ismainthread()) return 0;
  // Copied first, because unlock() lowers flockcount. The result goes to relockall(): a main
  // thread three levels deep gets 3 and later locks three times, while other threads get 0 and
  // relock nothing.
  const int levels = flockcount;
  for (int i = 0; i < levels; ++i) unlock();
  return levels;
}

void tcustomapplication::relockall(int levels) {
  for (int i = 0; i < levels; ++i) lock();
}

void tcustomapplication::postevent(eventptr event) {
  fqueue.push_back(std::move(event));
}

void tcustomapplication::removeevents(ieventreceiver* receiver) {
  std::erase_if(fqueue, [receiver](const eventptr& e) {
    // The kind is tested before the cast, as only notice events are tobjectevent here. A receiver
    // that goes away must have its events removed, or dispatchevent() would call it later.
    return e->kind == eventkind::notice && static_cast<tobjectevent&>(*e).receiver == receiver;
  });
}

void tcustomapplication::registerterminatequery(const void* owner, terminatequeryhandler handler) {
  fterminatequery.push_back({owner, std::move(handler)});
}

void tcustomapplication::registerterminated(const void* owner, notifyhandler handler) {
  fterminatedhandlers.push_back({owner, std::move(handler)});
}

void tcustomapplication::registeridle(const void* owner, idlehandler handler) {
  fidlehandlers.push_back({owner, std::move(handler)});
}

// The owner pointer is only compared, never followed. One call clears the owner's entries from all
// three lists.
void tcustomapplication::unregisterhandlers(const void* owner) {
  auto mine = [owner](const auto& e) { return e.owner == owner; };
  std::erase_if(fterminatequery, mine);
  std::erase_if(fterminatedhandlers, mine);
  std::erase_if(fidlehandlers, mine);
}

bool tcustomapplication::terminatequery() {
  // Index walk: a handler may take itself or others off the list.
  for (size_t i = 0; i < fterminatequery.size(); ++i) {
    // A handler that leaves the flag alone agrees. The first refusal ends the query, so later
    // handlers are not asked.
    bool terminate = true;
    // Copied out of the list, since a handler that unregisters itself would otherwise destroy the
    // function it is running in.
    terminatequeryhandler handler = fterminatequery[i].handler;
    handler(terminate);
    if (!terminate) return false;
  }
  return true;
}

void tcustomapplication::runidlehandlers() {
  bool again;
  do {
    again = false;
    for (size_t i = 0; i < fidlehandlers.size(); ++i) {
      bool more = false;
      idlehandler handler = fidlehandlers[i].handler;
      handler(more);
      // One handler asking for more repeats the whole round, including handlers that did not ask.
      // The repetition stops as soon as an event is waiting or the program is terminated.
      again = again || more;
    }
  } while (again && fqueue.empty() && !systempending() && !fterminated);
}

void tcustomapplication::showexception(const Exception&, const widetext&) {}

void tcustomapplication::handleexception(tobject* sender, const widetext& leadingtext) {
  // An exception raised while another is being reported is dropped here, which prevents endless
  // reporting.
  if (fexceptiondepth != 0) return;
  // Works only inside a catch block, where there is a current exception; elsewhere it returns
  // without effect.
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  const Exception* e = nullptr;
  try {
    std::rethrow_exception(current);
  } catch (const Exception& caught) {
    e = &caught;  // kept alive by current
  } catch (...) {
    return;  // not an Exception: not shown
  }
  ++fexceptiondepth;
  finally lower{[this] { --fexceptiondepth; }};
  // EAbort ends an operation quietly: neither the event nor showexception() hears of it.
  if (dynamic_cast<const EAbort*>(e)) return;
  bool handled = false;
  if (onexception) onexception(sender ? sender : this, *e, leadingtext, handled);
  if (!handled) showexception(*e, leadingtext);
}

// Returns true when another pass should follow. The ending test is repeated after each stage,
// because painting, timers, idle handlers and waiting can all run code that ends the loop.
bool tcustomapplication::onepass(const std::function<bool()>& done) {
  auto ending = [&] { return fterminated || windowsystemlost() || done(); };
  try {
    fetchevents();
    // Painting, timers and idle work wait until the queue is drained. With three queued events and
    // no new ones, three passes dispatch them and the fourth repaints.
    if (fqueue.empty()) {
      // Repeated until a round paints nothing, as painting one window may invalidate another.
      while (repaintwindows()) {
      }
      if (ending()) return false;
      if (!systempending()) {
        try {
          ftimers.firedue();
        } catch (...) {
          handleexception(this);
        }
        if (!systempending() && fqueue.empty()) {
          try {
            runidlehandlers();
          } catch (...) {
            handleexception(this);
          }
        }
      }
      if (ending()) return false;
      updatecursorandstacking();
      // Sleeps only if the steps above left nothing to do. A timer may have invalidated a window
      // after the repaint, and that has to be painted first.
      if (fqueue.empty() && !systempending() && !invalidafterrepaint())
        waitforevent(ftimers.timeout());
      fetchevents();
    }
    if (ending()) return false;
    fetchevents();
    // Tested again because fetchevents() can run a nested loop that empties the queue.
    if (!fqueue.empty()) {
      // Taken off the queue before dispatch, since the handler may open a modal loop that works on
      // this same queue.
      eventptr event = std::move(fqueue.front());
      fqueue.pop_front();
      try {
        dispatchevent(*event);
      } catch (...) {
        // The event is released before the report, whose handlers may run for a long time.
        event.reset();
        handleexception(this);
      }
    }
    updatecursorandstacking();
  } catch (...) {
    // What reaches here failed inside the exception handling itself, or in
    // a step that has no guard of its own (fetching, waiting, stacking,
    // the cursor), and nothing is left that could report it. The pass ends
    // and the next one begins: the loop lets nothing out, so run() always
    // gets to destroy its forms after it.
  }
  return !ending();
}

// Nested loops share the terminated flag, so setting it ends all levels, whatever their own done()
// says.
void tcustomapplication::eventloop(const std::function<bool()>& done) {
  while (onepass(done)) {
  }
}

void tcustomapplication::run() {
  frunning = true;
  fmainthread = std::this_thread::get_id();
  {
    finally clear{[this] { frunning = false; }};
    // This outermost loop has no end condition of its own; it stops on termination or when the
    // window system is lost.
    eventloop([] { return false; });
    notifyterminated();
  }
  destroycomponents();
  destroyremainingwindows();
  // The program ends as after a close, and then through its report.
  if (windowsystemlost()) raisewindowsystemlost();
}

void tcustomapplication::notifyterminated() {
  for (size_t i = 0; i < fterminatedhandlers.size(); ++i) {
    // Copied for the same reason as in terminatequery(): the handler may remove its own entry.
    notifyhandler handler = fterminatedhandlers[i].handler;
    handler();
  }
}

void tcustomapplication::endsession() {
  // The same closing steps, in the same order, that run() takes after its loop, handed over as one
  // function.
  endprogram([this] {
    {
      finally clear{[this] { frunning = false; }};
      notifyterminated();
    }
    destroycomponents();
    destroyremainingwindows();
  });
}

// ---- tguiapplication ------------------------------------------------------------------

tguiapplication::tguiapplication() {
  // Set first, so a call to application() during the start finds this object and does not create a
  // second one.
  theapplication = this;
  try {
    // The window system opens the default font as it starts, so the aliases
    // that choose that font must be known first.
    readfontaliases(commandline());
    if (!thefactory) throw eguierror("No window system is installed");
    fwindowsystem = thefactory();
    openwakeup();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the pointer and the
    // wakeup are undone here.
    theapplication = nullptr;
    closewakeup();
    throw;
  }
}

tguiapplication::~tguiapplication() noexcept(false) {
  finally closing{[this] {
    fqueue.clear();
    timers().stop();
    fwindows.clear();
    fwindowsystem.reset();
    closewakeup();
    if (theapplication == this) theapplication = nullptr;
  }};
  // Components go while the window system still exists, as their windows need it. The block above
  // runs afterwards, even if this call throws.
  destroycomponents();
}

void tguiapplication::wakeup() { signalwakeup(); }

void tguiapplication::destroyfailedform(tcomponent* form) { delete form; }

void tguiapplication::registerwindow(twindow& window) {
  if (std::find(fwindows.begin(), fwindows.end(), &window) == fwindows.end())
    fwindows.push_back(&window);
}

// Drops each pointer the application keeps to the window, so it must be called before the window
// is freed.
void tguiapplication::unregisterwindow(twindow& window) {
  std::erase(fwindows, &window);
  std::erase(fmodalwindows, &window);
  if (factivewindow == &window) factivewindow = nullptr;
  if (fmainwindow == &window) fmainwindow = nullptr;
}

twindow* tguiapplication::findwindow(winidty id) const {
  // Zero means no window. Without this test, a registered window whose winid() is zero would
  // match.
  if (!id) return nullptr;
  for (twindow* w : fwindows)
    if (w->winid() == id) return w;
  return nullptr;
}

void tguiapplication::showexception(const Exception& e, const widetext& leadingtext) {
  // Without a hook the exception passes unreported.
  if (showexceptionhook) showexceptionhook(e, leadingtext);
}

bool tguiapplication::terminate(twindow* sender) {
  fterminating = true;
  finally clear{[this] { fterminating = false; }};
  // canclose() may run code that destroys windows, so the walk uses a copy and checks each window
  // against the live list before touching it.
  const std::vector<twindow*> others = fwindows;
  for (twindow* w : others) {
    // The sender is not asked. If B of A, B and C asks to terminate, only A and C are queried,
    // then the registered handlers; one refusal leaves the program running.
    if (w == sender) continue;
    const auto& now = fwindows;
    if (std::find(now.begin(), now.end(), w) == now.end()) continue;
    if (!w->owner().canclose(nullptr)) return false;
  }
  if (!terminatequery()) return false;
  setterminated(true);
  return true;
}

bool tguiapplication::candefocus() {
  // Asks only the focused widget of each window; windows without one do not object.
  for (twindow* w : fwindows)
    if (twidget* f = w->focusedwidget(); f && !f->canclose(nullptr)) return false;
  return true;
}

void tguiapplication::runmodal(twindow& window, const std::function<bool()>& done) {
  fmodalwindows.push_back(&window);
  finally pop{[&] {
    // Searched from the back, so a nested run of the same window removes its own entry: with A, B,
    // A on the stack, the entry at index 2 goes. If unregisterwindow() has already removed the
    // window, there is nothing to pop.
    auto it = std::find(fmodalwindows.rbegin(), fmodalwindows.rend(), &window);
    if (it != fmodalwindows.rend()) fmodalwindows.erase(std::next(it).base());
  }};
  eventloop(done);
}

bool tguiapplication::queryshutdown() {
  // Cleared before the event is posted, as the nested loop waits for handleterminate() to set it.
  // That happens on a refusal too, so the result is read from terminated().
  fshutdownanswered = false;
  postevent(std::make_unique<tterminateevent>(true));
  eventloop([this] { return fshutdownanswered; });
  return terminated();
}

void tguiapplication::checksignals() {
  // The query runs a nested loop inside the fetch, so events may have been dispatched, or the
  // program terminated, by the time fetchevents() returns.
  if (takewakeups()) queryshutdown();
}

void tguiapplication::fetchevents() {
  fwindowsystem->fetchevents(fqueue);
  checksignals();
}

bool tguiapplication::systempending() { return fwindowsystem->pending(); }

bool tguiapplication::repaintwindows() {
  bool painted = false;
  const std::vector<twindow*> all = fwindows;
  for (twindow* w : all) {
    if (std::find(fwindows.begin(), fwindows.end(), w) == fwindows.end()) continue;
    try {
      // update() stands on the left so that it is called for every window; the other way round,
      // the first painted window would stop the rest from being updated.
      painted = w->update() || painted;
    } catch (...) {
      // One failing window does not keep the others from painting. It does not count as painted,
      // so it cannot by itself keep the repaint loop going.
      handleexception(this);
    }
  }
  if (painted) fwindowsystem->flush();
  return painted;
}

bool tguiapplication::invalidafterrepaint() {
  for (const twindow* w : fwindows)
    if (w->hasinvalid() && w->visible() && w->haswinid()) return true;
  return false;
}

// Flushes pending output, which onepass() needs before it sleeps and after each dispatch.
void tguiapplication::updatecursorandstacking() { fwindowsystem->flush(); }

void tguiapplication::waitforevent(int timeoutms) {
  // Every level of the application lock is let go while the loop sleeps.
  const int levels = unlockall();
  finally relock{[&] { relockall(levels); }};
  fwindowsystem->wait(timeoutms, wakehandle());
}

void tguiapplication::adddoubleclick(tmouseevent& event) {
  // A press that completed a double click cannot begin another. With dblclicktime at 400, presses
  // at 1000, 1200, 1400 and 1600 give single, double, single, double; a gap of exactly 400 is too
  // long.
  const bool again = !flastpressdouble && event.window == flastpresswindow &&
                     event.button == flastpressbutton &&
                     event.timestamp - flastpresstime < uint32_t(dblclicktime);
  if (again) event.shiftstate |= ss_double;
  flastpressdouble = again;
  flastpresswindow = event.window;
  flastpressbutton = event.button;
  flastpresstime = event.timestamp;
}

void tguiapplication::handleclose(twindow& window) {
  if (twindow* modal = modalwindow(); modal && modal != &window) {
    // Only the modal window's own close check hears of it; its answer
    // changes nothing.
    modal->owner().canclose(nullptr);
    return;
  }
  window.close();
}

void tguiapplication::handleterminate(tterminateevent& event) {
  // Only the registered handlers decide here; the windows' own close checks belong to terminate().
  if (terminatequery()) setterminated(true);
  if (event.shutdown) fshutdownanswered = true;
}

void tguiapplication::dispatchevent(tguievent& event) {
  switch (event.kind) {
    case eventkind::notice: {
      auto& e = static_cast<tobjectevent&>(event);
      if (e.receiver) e.receiver->receiveevent(e);
      return;
    }
    case eventkind::terminate:
      handleterminate(static_cast<tterminateevent&>(event));
      return;
    case eventkind::close: {
      auto& e = static_cast<twindowevent&>(event);
      // Closing the application window is a request to end the program and not just to close one
      // window.
      if (e.window == fwindowsystem->applicationwindow()) {
        tterminateevent request;
        handleterminate(request);
      } else if (twindow* w = findwindow(e.window)) {
        handleclose(*w);
      }
      return;
    }
    default:
      break;
  }
  // Every kind not handled above is taken to be a window event, so a new kind without a window
  // needs its own case.
  auto& e = static_cast<twindowevent&>(event);
  twindow* w = findwindow(e.window);
  if (!w) return;
  const bool input = event.kind == eventkind::keypress || event.kind == eventkind::keyrelease ||
                     event.kind == eventkind::buttonpress ||
                     event.kind == eventkind::buttonrelease || event.kind == eventkind::mousemove;
  // A modal window blocks only input to the others; their remaining events still get through.
  if (twindow* modal = modalwindow(); modal && modal != w && input) return;
  // Comes after the modal check, so a blocked press does not count as the first of a double click,
  // and before dispatch, so the window sees ss_double.
  if (event.kind == eventkind::buttonpress) adddoubleclick(static_cast<tmouseevent&>(event));
  w->dispatch(e);
}

void tguiapplication::destroyremainingwindows() {
  // What the application owned went above. A top-level widget that another
  // object holds stays that object's to free; its window-system window goes
  // now, as the loop that served it has ended.
  const std::vector<twindow*> remaining = fwindows;
  for (twindow* w : remaining)
    if (std::find(fwindows.begin(), fwindows.end(), w) != fwindows.end()) w->destroywinid();
}

// The pointer is tested because the window system is absent early in construction and late in
// destruction.
bool tguiapplication::windowsystemlost() { return fwindowsystem && fwindowsystem->lost(); }

void tguiapplication::raisewindowsystemlost() { throw eguierror(fwindowsystem->lostmessage()); }

// ---- the process's application ---------------------------------------------------------

tguiapplication* application() {
  // The constructor sets theapplication, so the pointer returned below is valid once this line has
  // succeeded.
  if (!theapplication) applicationholder = std::make_unique<tinternalapplication>();
  return theapplication;
}

bool applicationexists() { return theapplication != nullptr; }

void freeapplication() {
  // The holder is emptied first, so that nothing reaches the object through
  // it while it is destroyed; application() still answers until the end.
  std::unique_ptr<tguiapplication> app = std::move(applicationholder);
  app.reset();
  theapplication = nullptr;
}

// Has to be called before the first application(), whose constructor raises an error without a
// factory. It does not affect an application that already exists.
void setwindowsystemfactory(windowsystemfactory factory) { thefactory = factory; }
