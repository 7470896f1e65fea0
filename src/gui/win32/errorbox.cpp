// The run-time's message box on Windows: MessageBoxA with no owner window and
// style 0 (one OK button, no icon).
#include "gui/windowsystemunit.hpp"

#include <windows.h>

#include "rtl/errorboxchannel.hpp"

namespace {
void showerrorbox(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, 0); }
}  // namespace

void initerrorbox() { messageboxhook = &showerrorbox; }
