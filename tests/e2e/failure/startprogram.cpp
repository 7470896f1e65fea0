// A window program whose start-up fails: the body raises before any event is
// handled, so the unhandled-exception report is all that the user gets.
//   startprogram [long]   long: a report of more than one error box
#include <string>

#include "gui/unhandledexcept.hpp"
#include "gui/x11/errorbox.hpp"
#include "rtl/exceptions.hpp"
#include "rtl/system.hpp"

namespace {

void body() {
  const std::vector<std::string>& args = commandline();
  std::string message = "tmsemysqlconnection1: Server connect failed: no route";
  if (args.size() > 1 && args[1] == "long") message += std::string(1500, 'x');
  throw EComponentError(message);
}

const unitinfo units[] = {
    {"unhandledexcept", &initunhandledexcept, nullptr},
    {"errorbox", &initerrorbox, nullptr},
};

}  // namespace

int main(int argc, char** argv) { return runprogram(argc, argv, units, &body); }
