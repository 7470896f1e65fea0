// Sets up and closes what the program sets up through Xlib, Xft and
// fontconfig (the display, the input method, the default font, the
// clipboard's window), as the program does; with "leak" it also leaves one
// atom name that XGetAtomName gave it unfreed, a leak of its own through
// Xlib. Run under LeakSanitizer with the project's suppressions.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

#include "gui/application.hpp"
#include "gui/x11/unit.hpp"
#include "gui/x11/windowsystem.hpp"

int main(int argc, char** argv) {
  const bool leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
  initx11windowsystem();
  auto& system = dynamic_cast<tx11windowsystem&>(application()->windowsystem());
  char* name = XGetAtomName(system.display(), XInternAtom(system.display(), "WM_PROTOCOLS", False));
  if (!name) return 2;
  std::printf("%s\n", name);
  if (!leak) XFree(name);
  name = nullptr;
  freeapplication();
  return 0;
}
