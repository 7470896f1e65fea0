#pragma once
// The main window's three widgets on a form in the in-memory window system,
// set up as the stored definition sets them, and helpers that feed them
// toolkit events the way the window system delivers them.
#include <gtest/gtest.h>

#include <memory>

#include "gui/application.hpp"
#include "gui/memorywindowsystem.hpp"
#include "gui/fontalias.hpp"
#include "gui/mseform.hpp"
#include "gui/popupmenu.hpp"
#include "gui/widgets/button.hpp"
#include "gui/widgets/dbstringgrid.hpp"
#include "gui/widgets/edit.hpp"
#include "gui/window.hpp"

// Counts executions of the button: the notify event's receiver.
struct executecounter : tobject {
  int count = 0;
  tobject* sender = nullptr;
  static void onexecute(tobject* self, tobject* sender) {
    auto* c = static_cast<executecounter*>(self);
    ++c->count;
    c->sender = sender;
  }
  tmethod method() { return {&onexecute, this}; }
};

// Stands in for the window system's menu: remembers what was shown and
// chooses the entry a test asks for.
struct recordingpopup : popupmenubackend {
  int shown = 0;
  std::vector<menuentry> entries;
  pointty at;
  int choose = -1;
  int show(const std::vector<menuentry>& e, int x, int y) override {
    ++shown;
    entries = e;
    at = {x, y};
    return choose;
  }
};

class mainwindow : public testing::Test {
 protected:
  void SetUp() override {
    installmemorywindowsystem();
    form = new tcustommseform(application());  // owned by the application
    form->setwidgetrect({160, 581, 371, 194});
    form->container()->setwidgetrect({0, 0, 371, 194});

    grid = new tdbstringgrid(form);
    grid->setparentwidget(form->container());
    grid->setwidgetrect({16, 16, 146, 82});
    grid->setoptionsgrid(ogbit(og_rowinserting) | ogbit(og_rowdeleting) |
                         ogbit(og_focuscellonenter) | ogbit(og_autofirstrow) |
                         ogbit(og_colchangeontabkey) | ogbit(og_wrapcol) | ogbit(og_autopopup) |
                         ogbit(og_mousescrollcol));
    grid->fixcols()->setcount(1);
    grid->fixcols()->col(0).setwidth(15);
    grid->fixrows()->setcount(1);
    grid->fixrows()->row(0).setheight(15);
    grid->setdatarowheight(15);
    grid->setreffontheight(13);

    button = new tbutton(form);
    button->setparentwidget(form->container());
    button->settaborder(1);
    button->setwidgetrect({16, 160, 146, 19});
    button->setstate(asbit(as_localcaption) | asbit(as_localonexecute));
    button->setcaption(u"Set Query Active");
    button->setonexecute(counter.method());

    edit = new tedit(form);
    edit->setparentwidget(form->container());
    edit->getframe();  // as "frame.dummy" asks for it
    edit->settaborder(2);
    edit->setwidgetrect({176, 160, 172, 19});
    edit->setreffontheight(13);

    for (twidget* w : {static_cast<twidget*>(grid), static_cast<twidget*>(button),
                       static_cast<twidget*>(edit)})
      w->loaded();
    window().createwinid();
    window().show(false);
    setpopupmenubackend(&popup);
  }

  void TearDown() override {
    setpopupmenubackend(nullptr);
    delete form;
  }

  twindow& window() { return form->window(); }
  twidget* focus() { return window().focusedwidget(); }

  void activate() {
    twindowevent e(eventkind::focusin, window().winid());
    window().dispatch(e);
  }
  void key(keyty k, shiftstatesty shift = 0, widetext chars = {}) {
    tkeyevent down(eventkind::keypress, window().winid(), k, chars, shift);
    window().dispatch(down);
    if (shift & ss_repeat) return;
    tkeyevent up(eventkind::keyrelease, window().winid(), k, chars, shift);
    window().dispatch(up);
  }
  void keydown(keyty k, shiftstatesty shift = 0) {
    tkeyevent e(eventkind::keypress, window().winid(), k, {}, shift);
    window().dispatch(e);
  }
  void keyup(keyty k, shiftstatesty shift = 0) {
    tkeyevent e(eventkind::keyrelease, window().winid(), k, {}, shift);
    window().dispatch(e);
  }
  void type(std::u16string_view text) {
    for (char16_t c : text) {
      keyty k = c >= u'a' && c <= u'z' ? keyty(c - 32) : keyty(c);
      key(k, 0, widetext(1, c));
    }
  }
  // pos in the window's client coordinates; held: the buttons held before.
  void mouse(eventkind kind, pointty pos, mousebuttonty button = mb_none, shiftstatesty held = 0) {
    tmouseevent e(kind, window().winid(), pos, button, held);
    window().dispatch(e);
  }
  void click(pointty pos, mousebuttonty b = mb_left, shiftstatesty shift = 0) {
    shiftstatesty bit = b == mb_left ? ss_left : b == mb_right ? ss_right : ss_middle;
    mouse(eventkind::mousemove, pos, mb_none, shift);
    mouse(eventkind::buttonpress, pos, b, shift | bit);
    mouse(eventkind::buttonrelease, pos, b, shift | bit);
  }
  static pointty centre(twidget* w) {
    return {w->bounds_x() + w->bounds_cx() / 2, w->bounds_y() + w->bounds_cy() / 2};
  }

  tcustommseform* form = nullptr;
  tdbstringgrid* grid = nullptr;
  tbutton* button = nullptr;
  tedit* edit = nullptr;
  // A tobject may throw from its destructor, which a test fixture must not.
  std::unique_ptr<executecounter> counterholder = std::make_unique<executecounter>();
  executecounter& counter = *counterholder;
  recordingpopup popup;
};
