#pragma once
// The toolkit's window-system failures.
#include "rtl/exceptions.hpp"

class eguierror : public eerror {
 public:
  using eerror::eerror;
  const char* classname() const override { return "eguierror"; }
};
