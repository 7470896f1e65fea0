/*
 * Turns mouse and key input into a yes or no on executing the button. A press sets the armed mark,
 * moving off the button clears it, and a release executes only while it is set. Mouse and space
 * bar share that mark.
 */
#include "gui/buttonmarks.hpp"

void buttonmarks::leftpress() {
  fpressedhere = true;
  farmed = true;
  fpointerover = true;
}

void buttonmarks::pointermove(bool inside, bool leftheld) {
  if (inside) {
    fpointerover = true;
    // Coming back with the button still held re-arms the click.
    if (leftheld && fpressedhere) farmed = true;
  } else {
    fpointerover = false;
    farmed = false;
  }
}

void buttonmarks::pointerleave() {
  fpointerover = false;
  farmed = false;
}

bool buttonmarks::leftrelease() {
  fpressedhere = false;
  if (!farmed) return false;
  farmed = false;
  return true;
}

bool buttonmarks::keydown(buttonkey key, bool plain, bool& execute) {
  execute = false;
  if (!plain) return false;
  switch (key) {
    case buttonkey::space:
      fspacedown = true;
      farmed = true;
      return true;
    case buttonkey::ret:
    case buttonkey::period:
      execute = true;
      return true;
    case buttonkey::other:
      break;
  }
  return false;
}

bool buttonmarks::keyup(buttonkey key, bool plain, bool& execute) {
  execute = false;
  // A space release without a recorded space press, as after reset, is left unhandled.
  if (key != buttonkey::space || !fspacedown) return false;
  fspacedown = false;
  if (!farmed) return false;
  farmed = false;
  // A release with a modifier held only undoes the pressed look.
  execute = plain;
  return true;
}

void buttonmarks::reset() {
  fspacedown = false;
  // A mouse press in progress keeps its arming, so losing focus during a click does not cancel it.
  if (!fpressedhere) farmed = false;
}
