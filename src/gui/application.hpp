#pragma once
// The application object: the queue of pending events, the handler lists that
// forms register, the state of the run, the application lock, the window
// system and its timers, and the event loop that ties them together.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "classes/component.hpp"
#include "gui/guievents.hpp"
#include "gui/timer.hpp"
#include "gui/wakeup.hpp"
#include "gui/windowsystem.hpp"

class Exception;
class twindow;
class twidget;

class tcustomapplication : public tcomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  using terminatequeryhandler = std::function<void(bool& terminate)>;
  using notifyhandler = std::function<void()>;
  using idlehandler = std::function<void(bool& again)>;
  // The application's exception event; setting handled suppresses the
  // exception window.
  using exceptionhandler =
      std::function<void(tobject* sender, const Exception& e, const widetext& leadingtext, bool& handled)>;

  tcustomapplication();
  // Destroys what it still owns and discards every event still queued.
  ~tcustomapplication() noexcept(false) override;

  // Runs the event loop until termination is requested, tells the
  // terminated handlers, then destroys the owned components, the last
  // created first, and the window-system windows still open. When the loop
  // ended because the window system was lost, that failure is raised last.
  void run();
  // The operating system ends the session now, after the program consented
  // to it, and ends the process as soon as the program returns: the rest of
  // run (the terminated handlers, the destruction of the forms) and the
  // program's end run here. Never returns.
  [[noreturn]] void endsession();
  bool running() const { return frunning; }
  bool terminated() const { return fterminated; }
  bool terminating() const { return fterminating; }
  // Sets the terminated state directly; the loop ends after the current pass.
  void setterminated(bool value) { fterminated = value; }

  // Handles the exception being caught now (call only inside a catch block).
  virtual void handleexception(tobject* sender = nullptr, const widetext& leadingtext = {});
  int exceptiondepth() const { return fexceptiondepth; }
  exceptionhandler onexception;
  // Shows one exception; called by handleexception. The base shows nothing.
  virtual void showexception(const Exception& e, const widetext& leadingtext);

  // ---- queue --------------------------------------------------------------
  void postevent(eventptr event);
  // Drops the queued notices for receiver (it is going away).
  void removeevents(ieventreceiver* receiver);
  size_t queuedcount() const { return fqueue.size(); }

  // ---- handler lists: owner is the registering object, used for removal -----
  void registerterminatequery(const void* owner, terminatequeryhandler handler);
  void registerterminated(const void* owner, notifyhandler handler);
  void registeridle(const void* owner, idlehandler handler);
  void unregisterhandlers(const void* owner);
  // Asks every terminate-query handler; false when one refused.
  bool terminatequery();

  // ---- threads and the application lock -------------------------------------
  std::thread::id mainthread() const { return fmainthread; }
  bool ismainthread() const { return std::this_thread::get_id() == fmainthread; }
  // Recursive; the main thread holds it from creation, and the loop lets go
  // of every level only while it waits.
  void lock();
  void unlock();

  ttimerservice& timers() { return ftimers; }

 protected:
  // The loop of the passes; nested runs (modal windows) pass the condition
  // under which they end.
  void eventloop(const std::function<bool()>& done);
  // One pass; false when the loop is to end.
  bool onepass(const std::function<bool()>& done);

  // Window-system hooks of the loop, filled by the GUI application.
  virtual void fetchevents() = 0;
  virtual bool systempending() = 0;
  virtual bool repaintwindows() = 0;  // one round over the windows; true if one painted
  virtual bool invalidafterrepaint() = 0;
  virtual void updatecursorandstacking() = 0;
  virtual void waitforevent(int timeoutms) = 0;
  virtual void dispatchevent(tguievent& event) = 0;
  virtual void destroyremainingwindows() = 0;
  // Whether the window system is gone: every loop, nested ones too, ends.
  virtual bool windowsystemlost() { return false; }
  // Raises the failure that the lost window system is.
  virtual void raisewindowsystemlost() {}

  // Lets go of every level the main thread holds; relockall takes them again.
  int unlockall();
  void relockall(int levels);

  std::deque<eventptr> fqueue;

 private:
  template <class H>
  struct entry {
    const void* owner;
    H handler;
  };
  void runidlehandlers();
  void notifyterminated();

  std::vector<entry<terminatequeryhandler>> fterminatequery;
  std::vector<entry<notifyhandler>> fterminatedhandlers;
  std::vector<entry<idlehandler>> fidlehandlers;
  std::recursive_mutex flock;
  int flockcount = 0;
  std::thread::id fmainthread;
  ttimerservice ftimers;
  int fexceptiondepth = 0;
  bool frunning = false;
  bool fterminated = false;

 protected:
  bool fterminating = false;
};

class tguiapplication : public tcustomapplication {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // Double-click interval for mouse input.
  static constexpr int dblclicktime = 400;

  // Sets up the window system from the installed factory.
  tguiapplication();
  ~tguiapplication() noexcept(false) override;

  // Creates a form of class T owned by the application: the new form is in
  // var before its loading runs; when construction or loading fails the
  // partly built form is destroyed, var is emptied and the exception goes on.
  template <class T>
  void createform(T*& var) {
    var = nullptr;
    T* form = new T(this);  // owned by the application from here on
    var = form;
    try {
      form->load();
    } catch (...) {
      var = nullptr;
      destroyfailedform(form);
      throw;
    }
  }

  // Terminates the application: asks the other top-level windows' widgets
  // and the terminate-query handlers; true when the application is then
  // terminated. sender is the window that asks (its own widget is not asked).
  bool terminate(twindow* sender = nullptr);
  // Whether every window's focused widget can give up the focus.
  bool candefocus();

  // Shows the exception window through showexceptionhook.
  void showexception(const Exception& e, const widetext& leadingtext) override;
  // Installed by the exception window's unit; until then exceptions are
  // dropped after handleexception's bookkeeping.
  static inline void (*showexceptionhook)(const Exception& e, const widetext& leadingtext) = nullptr;

  twindowsystem& windowsystem() { return *fwindowsystem; }
  // Wakes a blocked wait from any thread or signal handler.
  void wakeup();

  // ---- windows --------------------------------------------------------------
  void registerwindow(twindow& window);
  void unregisterwindow(twindow& window);
  twindow* findwindow(winidty id) const;
  const std::vector<twindow*>& windows() const { return fwindows; }
  twindow* activewindow() const { return factivewindow; }
  void setactivewindow(twindow* window) { factivewindow = window; }
  twindow* mainwindow() const { return fmainwindow; }
  void setmainwindow(twindow* window) { fmainwindow = window; }
  // The innermost modal window, or null.
  twindow* modalwindow() const { return fmodalwindows.empty() ? nullptr : fmodalwindows.back(); }
  // Runs a nested loop until the window's modal run ends.
  void runmodal(twindow& window, const std::function<bool()>& done);

  // The operating system asks the program to end: queue the terminate
  // request, run the passes until it is handled; true (consent) when the
  // application is then terminated.
  bool queryshutdown();

 protected:
  void fetchevents() override;
  bool systempending() override;
  bool repaintwindows() override;
  bool invalidafterrepaint() override;
  void updatecursorandstacking() override;
  void waitforevent(int timeoutms) override;
  void dispatchevent(tguievent& event) override;
  void destroyremainingwindows() override;
  bool windowsystemlost() override;
  void raisewindowsystemlost() override;

 private:
  void destroyfailedform(tcomponent* form);
  void handleclose(twindow& window);
  void handleterminate(tterminateevent& event);
  void checksignals();
  void adddoubleclick(tmouseevent& event);

  std::unique_ptr<twindowsystem> fwindowsystem;
  std::vector<twindow*> fwindows;
  std::vector<twindow*> fmodalwindows;
  twindow* factivewindow = nullptr;
  twindow* fmainwindow = nullptr;
  bool fshutdownanswered = false;
  // The last press, for double clicks.
  winidty flastpresswindow = 0;
  mousebuttonty flastpressbutton = mb_none;
  uint32_t flastpresstime = 0;
  bool flastpressdouble = false;
};

class tinternalapplication : public tguiapplication {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tguiapplication::tguiapplication;
};

// The application object of the process, created by the first call: it takes
// the application lock, sets up the window system (with the application
// window) and its timers, and reads the font aliases from the command line.
tguiapplication* application();
// Whether the application object exists.
bool applicationexists();
// Frees the application object (the toolkit's finalisation).
void freeapplication();

// Makes the window system that application() sets up; set by the window
// system's unit (a test installs the in-memory one itself). Without one,
// application() fails: a program that did not install its own would
// otherwise run without a window.
using windowsystemfactory = std::unique_ptr<twindowsystem> (*)();
void setwindowsystemfactory(windowsystemfactory factory);
