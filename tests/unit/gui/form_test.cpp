// Forms on the in-memory window system: creation from a stored definition,
// the window the loaded step shows, the close path, and the order in which
// a form is torn down.
#include "app/main_mfm.hpp"
#include "classes/modules.hpp"
#include "classes/objectdata.hpp"
#include "classes/streambuilder.hpp"
#include "gui/guierrors.hpp"
#include "gui/mseform.hpp"
#include "guifixture.hpp"
#include "rtl/exceptions.hpp"

namespace {

// Points to the running test's log, or is null when nothing should be noted. Destructors and
// canclose write through it, so the entries of different objects end up in one sequence.
std::vector<std::string>* destroyed = nullptr;

// A component that notes its destruction by name.
class trecorder : public tcomponent {
 public:
  trecorder(tcomponent* owner, const char* name) : tcomponent(owner) { setname(name); }
  ~trecorder() noexcept(false) override {
    if (destroyed) destroyed->push_back(name());
  }
};

// A focusable widget owned by the form but placed inside the client area. Ownership and parenthood
// are separate, and it is the parent that decides when it goes during shutdown.
class trecordingwidget : public tpublishedwidget {
 public:
  trecordingwidget(tcomponent* owner, twidget& parent, const char* name, rectty rect)
      : tpublishedwidget(owner) {
    setname(name);
    setwidgetrect(rect);
    // The widget can take the focus by tab, arrow keys and mouse, which the focus and close tests
    // depend on.
    setoptionswidget(owbit(ow_tabfocus) | owbit(ow_arrowfocus) | owbit(ow_mousefocus));
    setparentwidget(&parent);
  }
  ~trecordingwidget() noexcept(false) override {
    if (destroyed) destroyed->push_back(name());
  }
  bool refuse = false;
  bool canclose(twidget* newfocus) override {
    // Noted before the answer is worked out, so the log also shows a question that was refused.
    if (destroyed) destroyed->push_back("canclose " + name());
    return !refuse && tpublishedwidget::canclose(newfocus);
  }
};

class ttestfo : public tmainform {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tmainform::tmainform;
  ~ttestfo() noexcept(false) override {
    if (destroyed) destroyed->push_back("form");
  }
};
const classinfo ttestfo::classinfo_{"ttestfo", &tmainform::classinfo_};

// A form class that has no stored definition.
class tnodefinitionfo : public tmainform {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tmainform::tmainform;
};
const classinfo tnodefinitionfo::classinfo_{"tnodefinitionfo", &tmainform::classinfo_};

// Writes a form named testfo with the main form's own entries and two more. The two end() calls
// close the property list and the empty list of children.
template <size_t capacity>
constexpr void describe(streamwriter<capacity>& s) {
  s.signature();
  s.component("ttestfo", "testfo");
  describemainformentries(s);
  // Entries the client area announces only to skip them.
  s.prop("container.bounds_x", 5);
  s.prop("container.anchors", 3);
  s.end();
  s.end();
}
// The bytes are produced at compile time, and constinit makes the compiler reject a record that
// would need start-up code.
constexpr auto stream = encodestream<[](auto& s) { describe(s); }>();
constinit const auto record = objectdatarecord(stream);

class formtest : public guifixture {
 protected:
  void SetUp() override {
    guifixture::SetUp();
    // Empties the registry first, so that ttestfo's definition is the only one known and
    // tnodefinitionfo is sure to have none.
    freeobjectdatalist();
    registerobjectdata(record, ttestfo::classinfo_, "");
    destroyed = &log;
  }
  void TearDown() override {
    // Cleared before the base tears down the application, so whatever is destroyed from here on is
    // no longer logged. The definitions go last, when nothing can load from them any more.
    destroyed = nullptr;
    guifixture::TearDown();
    freeobjectdatalist();
  }
  ttestfo* form = nullptr;
};

TEST_F(formtest, theloadedstepshowsthewindowexactlyandunactivated) {
  bool sawvariable = false;
  ttestfo* const* variable = &form;
  app().createform(form);
  ASSERT_TRUE(form);
  sawvariable = *variable == form;
  EXPECT_TRUE(sawvariable);
  EXPECT_EQ(form->owner(), &app());
  EXPECT_EQ(form->name(), "testfo");
  // The stored position belongs to the window, so the client area itself starts at 0, 0. The
  // window record below shows the same size at 160, 581.
  EXPECT_EQ(form->container()->widgetrect(), (rectty{0, 0, 371, 194}));
  EXPECT_EQ(form->container()->scrollframe()->zoomwidthstep(), 1.0);
  EXPECT_TRUE(form->hasoption(fo_main));
  EXPECT_TRUE(form->hasoption(fo_terminateonclose));
  EXPECT_FALSE(form->hasoption(fo_freeonclose));
  EXPECT_EQ(app().mainwindow(), &form->window());

  const memorywindow* w = ws().find(form->window().winid());
  ASSERT_TRUE(w);
  EXPECT_EQ(w->clientrect, (rectty{160, 581, 371, 194}));
  EXPECT_TRUE(w->info.title.empty());
  EXPECT_TRUE(w->visible);
  EXPECT_FALSE(w->activated);
  EXPECT_EQ(w->paints, 0) << "the content is painted by the loop";
  EXPECT_FALSE(form->hasstate(cs_loading));
  EXPECT_FALSE(form->container()->hasstate(cs_loading | cs_reading));
}

TEST_F(formtest, theeventloopstartnoticearrivesthroughthequeue) {
  app().createform(form);
  // The handler is attached after the form has been created and is still called, because the
  // notice waits in the queue until the loop runs.
  form->oneventloopstart = [this](tcustommseform&) { log.push_back("eventloopstart"); };
  EXPECT_TRUE(log.empty());
  rununtilidle();
  EXPECT_EQ(log.front(), "eventloopstart");
}

TEST_F(formtest, afailedcreationdestroystheformandemptiesthevariable) {
  // Creating the window now fails while the form is being loaded. The form has already been
  // constructed by then, so it must be destroyed again and leave the variable, the application and
  // the module list empty.
  ws().setrefusecreate(true);
  try {
    app().createform(form);
    FAIL() << "no exception";
  } catch (const eguierror& e) {
    EXPECT_EQ(e.message(), "Can not create window");
  }
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(app().componentcount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"form"}));
  EXPECT_TRUE(modulelist().empty());
}

TEST_F(formtest, aformclasswithoutitsdefinitionfailstoload) {
  tnodefinitionfo* other = nullptr;
  try {
    app().createform(other);
    FAIL() << "no exception";
  } catch (const emse& e) {
    // rfind with position 0 only tests the start of the message, so text after the class name is
    // allowed.
    EXPECT_EQ(std::string(e.message()).rfind("Resource not found tnodefinitionfo", 0), 0u)
        << e.message();
  }
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(app().componentcount(), 0);
}

// Within each group the last one made goes first: tedit1 before sg1, and q1 before
// tmsemysqlconnection1. The widgets leave while their window still exists, and the components only
// after it is gone.
TEST_F(formtest, shutdowndestroystheclientareaswidgetsthenthewindowthenthecomponents) {
  app().createform(form);
  twidget& c = *form->container();
  new trecordingwidget(form, c, "sg1", {16, 16, 146, 82});
  new trecordingwidget(form, c, "tbutton1", {16, 160, 146, 19});
  new trecordingwidget(form, c, "tedit1", {176, 160, 172, 19});
  new trecorder(form, "tmsemysqlconnection1");
  new trecorder(form, "tmsedatasource1");
  new trecorder(form, "tmsesqltransaction1");
  new trecorder(form, "q1");
  form->ondestroy = [this](tcustommseform&) { log.push_back("ondestroy"); };
  form->ondestroyed = [this](tcustommseform& f) {
    // The owner is checked to show that the form has already been taken out of the application
    // when this handler runs.
    log.push_back(f.owner() ? "ondestroyed, still owned" : "ondestroyed");
  };
  form->onterminated = [this](tcustommseform&) { log.push_back("terminated"); };
  ws().ondestroywindow = [this](winidty) { log.push_back("window"); };
  // Queued before the loop starts, so run() ends by itself.
  app().postevent(std::make_unique<tterminateevent>());
  app().run();
  // "form" is the test class's own destructor, which runs before the
  // toolkit's part of the form is torn down.
  EXPECT_EQ(log, (std::vector<std::string>{"terminated", "form", "ondestroy", "tedit1", "tbutton1",
                                           "sg1", "window", "q1", "tmsesqltransaction1",
                                           "tmsedatasource1", "tmsemysqlconnection1",
                                           "ondestroyed"}));
  EXPECT_EQ(app().componentcount(), 0);
}

// Widget a is asked twice, first as the focused widget and then again when the form asks its
// widgets in turn, where b follows. The form's own handlers come after all have agreed.
TEST_F(formtest, closingthemainwindowasksthefocusedwidgetandtheformthenterminates) {
  app().createform(form);
  twidget& c = *form->container();
  auto* a = new trecordingwidget(form, c, "a", {0, 0, 10, 10});
  new trecordingwidget(form, c, "b", {20, 0, 10, 10});
  a->setfocus();
  form->onbeforeclosequery = [this](tcustommseform&, modalresultty&) { log.push_back("before"); };
  form->onclose = [this](tcustommseform&) { log.push_back("onclose"); };
  form->onterminatequery = [this](bool&) { log.push_back("terminatequery"); };
  const winidty id = form->window().winid();
  ws().inject(std::make_unique<twindowevent>(eventkind::close, id));
  ws().ondestroywindow = [this](winidty) { log.push_back("window"); };
  app().run();
  const std::vector<std::string> expected{"before",  "canclose a",     "canclose a", "canclose b",
                                          "onclose", "terminatequery", "window"};
  // Guards the iterator arithmetic below. Only the start of the log is compared, so entries added
  // after the window has gone do not matter.
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + long(expected.size())), expected);
}

TEST_F(formtest, arefusedclosekeepsthewindowopen) {
  app().createform(form);
  auto* a = new trecordingwidget(form, *form->container(), "a", {0, 0, 10, 10});
  a->refuse = true;
  const winidty id = form->window().winid();
  ws().inject(std::make_unique<twindowevent>(eventkind::close, id));
  bool open = false;
  // The loop waits once the close event has been handled, so the state is read here. Ending the
  // loop is then up to the test, since the refused close did not do it.
  ws().onwait = [&] {
    open = ws().find(id) && ws().find(id)->visible && !app().terminated();
    app().setterminated(true);
  };
  app().run();
  EXPECT_TRUE(open);
}

TEST_F(formtest, whileamodalwindowisopenacloseofthemainwindowchangesnothing) {
  app().createform(form);
  const winidty mainid = form->window().winid();
  // Shares the test's log and shows its window only when showmodal is called below.
  ttoplevel modal(log, {0, 0, 50, 50});
  class tmodalchild : public twidget {
   public:
    tmodalchild(twidget& parent, std::vector<std::string>& log) : twidget(nullptr), flog(log) {
      setparentwidget(&parent);
    }
    bool canclose(twidget*) override {
      flog.push_back("modal asked");
      // Refuses, so the modal window stays open until endmodal is called at the second wait.
      return false;
    }

   private:
    std::vector<std::string>& flog;
  };
  tmodalchild child(modal, log);
  int waits = 0;
  ws().onwait = [&] {
    if (++waits == 1) {
      ws().inject(std::make_unique<twindowevent>(eventkind::close, mainid));
    } else {
      modal.win().endmodal(mr_ok);
    }
  };
  EXPECT_EQ(modal.win().showmodal(), mr_ok);
  // The close was sent to the main window, yet the modal window's child was asked. That shows the
  // event was handled and not merely lost.
  EXPECT_NE(std::find(log.begin(), log.end(), "modal asked"), log.end());
  EXPECT_TRUE(ws().find(mainid) && ws().find(mainid)->visible);
  EXPECT_FALSE(app().terminated());
}

TEST_F(formtest, firstactivationfocusesthelowesttaborder) {
  app().createform(form);
  twidget& c = *form->container();
  auto* first = new trecordingwidget(form, c, "first", {0, 0, 10, 10});
  auto* second = new trecordingwidget(form, c, "second", {20, 0, 10, 10});
  // The tab order runs against the order of creation, so focusing simply the first widget made
  // would fail the test.
  first->settaborder(1);
  second->settaborder(0);
  EXPECT_EQ(form->window().focusedwidget(), nullptr);
  // Creating the form does not activate its window, so the activation has to be injected here.
  ws().inject(std::make_unique<twindowevent>(eventkind::focusin, form->window().winid()));
  twidget* focused = nullptr;
  ws().onwait = [&] {
    focused = form->window().focusedwidget();
    app().setterminated(true);
  };
  app().run();
  EXPECT_EQ(focused, second);
}

}  // namespace

namespace {

// Makes the protected loaded() step callable without a stored definition, and keeps the
// differences it passes on instead of applying them.
class tscaled : public tpublishedwidget {
 public:
  using tpublishedwidget::tpublishedwidget;
  std::vector<int> deltas;
  void runloaded() { loaded(); }

 protected:
  void dofontheightdelta(int delta) override { deltas.push_back(delta); }
};

TEST_F(formtest, thefontheightrulepassesthedifferencetothestoredreference) {
  // The in-memory default font is 13 pixels high.
  struct step {
    int reference;
    bool autoscale;
    std::vector<int> deltas;
  };
  // The difference is the measured height minus the reference: 13 - 10 = 3 and 13 - 16 = -3.
  // Nothing is passed on when the two are equal, when the reference is 0 or when ow_autoscale is
  // off.
  for (const step& s : {step{13, true, {}}, step{10, true, {3}}, step{16, true, {-3}},
                        step{0, true, {}}, step{10, false, {}}}) {
    tscaled w(nullptr);
    w.setoptionswidget(s.autoscale ? owbit(ow_autoscale) : 0);
    w.setreffontheight(s.reference);
    w.runloaded();
    EXPECT_EQ(w.deltas, s.deltas) << "reference " << s.reference;
    EXPECT_EQ(w.reffontheight(), 13) << "the measured height becomes the reference";
  }
}

}  // namespace
