// A program built from the toolkit alone, with the program body's shape: its
// main form comes from a stored definition with the main window's geometry,
// and a widget on it logs the input it receives. Every handler that runs
// writes a line to the file named by FWTEST_LOG, so a test can tell which
// handlers ran and in which order.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/main_mfm.hpp"
#include "classes/objectdata.hpp"
#include "classes/streambuilder.hpp"
#include "gui/application.hpp"
#include "gui/mseform.hpp"
#include "gui/x11/unit.hpp"
#include "rtl/system.hpp"

namespace {

void logline(const std::string& line) {
  const char* path = std::getenv("FWTEST_LOG");
  if (!path) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

class tlogwidget : public tpublishedwidget {
 public:
  explicit tlogwidget(tcomponent* owner) : tpublishedwidget(owner) {
    setoptionswidget(owbit(ow_mousefocus) | owbit(ow_tabfocus) | owbit(ow_arrowfocus));
    setcolor(cl_foreground);
  }

 protected:
  void dokeydown(keyeventinfo& info) override {
    logline("key " + std::to_string(info.key));
    info.processed = true;
  }
  void mouseevent(mouseeventinfo& info) override {
    if (info.kind == eventkind::buttonpress) logline("press");
  }
  void dofocus() override {
    logline("focus");
    tpublishedwidget::dofocus();
  }
};

class twindowtestfo : public tmainform {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit twindowtestfo(tcomponent* owner) : tmainform(owner) {
    auto* w = new tlogwidget(this);  // owned by the form
    w->setname("log1");
    w->setwidgetrect({16, 16, 146, 82});
    w->setparentwidget(container());
    oneventloopstart = [](tcustommseform&) { logline("eventloopstart"); };
    onclose = [](tcustommseform&) { logline("close"); };
    onterminated = [](tcustommseform&) { logline("terminated"); };
    ondestroy = [](tcustommseform&) { logline("destroy"); };
  }
};

const classinfo twindowtestfo::classinfo_{"twindowtestfo", &tmainform::classinfo_};
twindowtestfo* windowtestfo = nullptr;

// The main form's own entries, under a class of this program's.
template <size_t capacity>
constexpr void describe(streamwriter<capacity>& s) {
  s.signature();
  s.component("twindowtestfo", "windowtestfo");
  describemainformentries(s);
  s.end();
  s.end();
}

constexpr auto stream = encodestream<[](auto& s) { describe(s); }>();
constinit const auto record = objectdatarecord(stream);

void toolkitinitialization() { initx11windowsystem(); }
void toolkitfinalization() {
  freeapplication();
  logline("finalized");
}
void registration() { registerobjectdata(record, twindowtestfo::classinfo_, ""); }

const unitinfo units[] = {
    {"toolkit", &toolkitinitialization, &toolkitfinalization},
    {"windowtest_mfm", &registration, nullptr},
};

void body() {
  application()->createform(windowtestfo);
  logline("created");
  application()->run();
}

}  // namespace

int main(int argc, char** argv) { return runprogram(argc, argv, units, &body); }
