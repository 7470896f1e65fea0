// The program body: start the units, create the main form, run the loop.
#include "app/main.hpp"
#include "app/main_mfm.hpp"
#include "gui/application.hpp"
#include "gui/showmessage.hpp"
#include "gui/unhandledexcept.hpp"
#include "gui/windowsystemunit.hpp"
#include "mysql/mysqldynlib.hpp"
#include "rtl/system.hpp"

namespace {

// The toolkit's unit: its window system is the platform's, and its
// finalisation frees the application object with whatever it still holds.
void toolkitinitialization() { initwindowsystem(); }
void toolkitfinalization() { freeapplication(); }

void reporterinitialization() {
  initerrorbox();
  initunhandledexcept();
}

// Start-up order; finalisation runs in reverse.
const unitinfo units[] = {
    {"toolkit", &toolkitinitialization, &toolkitfinalization},
    {"failurereporter", &reporterinitialization, nullptr},
    {"messagewindow", &initshowmessage, nullptr},
    mysqldynlib_unit,
    {"main_mfm", &main_mfm_initialization, nullptr},
};

void body() {
  application()->createform(mainfo);
  application()->run();
}

}  // namespace

int main(int argc, char** argv) { return runprogram(argc, argv, units, &body); }
