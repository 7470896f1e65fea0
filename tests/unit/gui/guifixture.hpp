#pragma once
// A fresh application on the in-memory window system for each test, and a
// log that the test's objects write to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/application.hpp"
#include "gui/memorywindowsystem.hpp"
#include "gui/window.hpp"

class guifixture : public ::testing::Test {
 protected:
  void SetUp() override {
    installmemorywindowsystem();
    application();
  }
  void TearDown() override { freeapplication(); }

  tguiapplication& app() { return *application(); }
  tmemorywindowsystem& ws() { return static_cast<tmemorywindowsystem&>(app().windowsystem()); }

  // Runs the loop until it finds nothing to do, then ends it.
  void rununtilidle() {
    ws().onwait = [this] { app().setterminated(true); };
    app().run();
  }

  std::vector<std::string> log;
};

// A top-level widget with its own window, shown at once.
class ttoplevel : public twidget {
 public:
  explicit ttoplevel(std::vector<std::string>& log, rectty rect = {10, 20, 200, 100})
      : twidget(nullptr), flog(log), fwindow(*this) {
    setwidgetrect(rect);
    setcolor(cl_background);
    fwindow.show(false);
  }
  twindow& win() { return fwindow; }

 protected:
  void dopaint(tcanvas&) override { flog.push_back("paint"); }

 private:
  std::vector<std::string>& flog;
  twindow fwindow;
};
