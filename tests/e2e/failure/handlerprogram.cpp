// A window program with one button whose handler raises the failure named on
// the command line; the toolkit shows it in the exception window and goes on.
//   handlerprogram mysql|abort|nullwrite|intdiv|floatoverflow
//   handlerprogram startfail   the main window is shown, then the start-up fails
#include <cfloat>
#include <string>

#include "gui/application.hpp"
#include "gui/mseform.hpp"
#include "gui/showmessage.hpp"
#include "gui/unhandledexcept.hpp"
#include "gui/widgets/button.hpp"
#include "gui/x11/errorbox.hpp"
#include "mysql/mysqlconnection.hpp"
#include "rtl/runerrors.hpp"
#include "rtl/system.hpp"

// The window system unit (its header brings the X headers along).
void initx11windowsystem();

namespace {

std::string failure;
volatile int intsink;
volatile double floatsink;

// The sanitizer would stop at these operations before the processor faults.
__attribute__((noinline, no_sanitize("undefined"))) void writenull() {
  volatile int* volatile p = nullptr;
  *p = 1;
}
__attribute__((noinline, no_sanitize("undefined"))) void dividebyzero() {
  volatile int zero = 0;
  intsink = 1 / zero;
}
__attribute__((noinline)) void overflowfloat() {
  volatile double big = DBL_MAX;
  floatsink = big * 10.0;
}

void btnexec(tobject*, tobject*) {
  if (failure == "mysql") {
    tcomponent connection(nullptr);
    connection.setname("tmsemysqlconnection1");
    throw emysqlerror(&connection, "Server connect failed: Unknown server host", 2005,
                      u"Unknown server host", "HY000");
  }
  if (failure == "abort") raiseabort();
  if (failure == "nullwrite") writenull();
  if (failure == "intdiv") dividebyzero();
  if (failure == "floatoverflow") overflowfloat();
}

void body() {
  const std::vector<std::string>& args = commandline();
  failure = args.size() > 1 ? args[1] : "mysql";
  tguiapplication* app = application();
  auto* form = new tcustommseform(app);  // owned by the application
  form->setoptions(fobit(fo_main) | fobit(fo_terminateonclose));
  form->setcaption(u"failures");
  form->setwidgetrect({100, 100, 300, 120});
  form->container()->setwidgetrect({0, 0, 300, 120});
  auto* button = new tbutton(form);
  button->setparentwidget(form->container());
  button->setwidgetrect({20, 20, 160, 30});
  button->setcaption(u"Raise");
  button->setonexecute({&btnexec, nullptr});
  button->loaded();
  form->loaded();
  if (failure == "startfail") {
    // As a failed connect while the form loads: the window is up, the loop never runs.
    app->windowsystem().flush();
    tcomponent connection(nullptr);
    connection.setname("tmsemysqlconnection1");
    throw emysqlerror(&connection, "Server connect failed: Unknown server host", 2005,
                      u"Unknown server host", "HY000");
  }
  app->run();
}

const unitinfo units[] = {
    {"unhandledexcept", &initunhandledexcept, nullptr},
    {"errorbox", &initerrorbox, nullptr},
    {"x11windowsystem", &initx11windowsystem, nullptr},
    {"showmessage", &initshowmessage, nullptr},
    {"application", nullptr, &freeapplication},
};

}  // namespace

int main(int argc, char** argv) { return runprogram(argc, argv, units, &body); }
