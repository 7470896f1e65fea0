#pragma once
// The push button's three mouse marks and its keyboard activation as a small
// state machine. The widget feeds it classified input and executes when it is
// told to; repainting follows the look it reports.
enum class buttonkey { other, space, ret, period };

class buttonmarks {
 public:
  bool pressedhere() const { return fpressedhere; }
  bool armed() const { return farmed; }
  bool pointerover() const { return fpointerover; }
  // The pressed look shows while the button is armed.
  bool pressedlook() const { return farmed; }

  // Left press inside the button: it captures the mouse and arms.
  void leftpress();
  // Pointer move or pause; leftheld is the left button's state at the time.
  void pointermove(bool inside, bool leftheld);
  void pointerleave();
  // Left release: whether the button executes.
  bool leftrelease();

  // Keys reach the machine only from a focused button; plain is true when the
  // event carries no Shift, Ctrl, Alt, mouse-button, keypad or repeat mark.
  // Both return whether the key was handled and set execute when the button
  // must run.
  bool keydown(buttonkey key, bool plain, bool& execute);
  bool keyup(buttonkey key, bool plain, bool& execute);
  // Focus loss ends a keyboard press without executing.
  void reset();

 private:
  bool fpressedhere = false;
  bool farmed = false;
  bool fpointerover = false;
  bool fspacedown = false;
};
