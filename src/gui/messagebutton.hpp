#pragma once
// The button of the message window: a push button that ends the window's
// modal run when it executes.
#include "gui/widgets/button.hpp"

class tmessagebutton : public tcustombutton {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tcustombutton::tcustombutton;
};
