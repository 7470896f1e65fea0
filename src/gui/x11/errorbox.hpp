#pragma once
// The run-time's message box on X: a small modal window of its own with the
// text, the caption as its title and one OK button. It opens its own display
// connection, since the application's window system is gone by the time the
// run-time's last report is shown; without a display, or once a connection of
// the program to its display was lost, nothing is shown.

// Shows the box and returns when Return, Space, Escape, a click on OK or the
// close box dismissed it. Ctrl+C (or Ctrl+Insert) puts the caption, the text
// and the button on the clipboard while the box is open.
void showerrorbox(const char* text, const char* caption);

// Initialisation step: makes showerrorbox the run-time's message box.
void initerrorbox();
