/*
 * Gives each kind of run-time failure its own type, so that a handler can select it by catch
 * clause, and its own name, which classname answers through the Exception base. The classes derive
 * directly from Exception and not from one another: a handler for EOverflow does not take an
 * EIntOverflow, while one for Exception takes them all. Apart from EInOutError they inherit the
 * base's constructors. A new class needs its own classname override, or it answers with the
 * inherited one.
 */
#pragma once
// The run-time's own exception classes: an operation stopped without a report
// (`EAbort`), and the classes that processor faults and the run-time's checks
// are turned into.
#include "rtl/exception.hpp"

// A handler for Exception catches this too, so code that reports errors but should stay silent on
// an abort must catch EAbort first.
class EAbort : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EAbort"; }
};

// Errors 1 and 203 share one object made at start, so a handler should not treat it as its own to
// change.
class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EOutOfMemory"; }
};

// A file error of the run-time; its error code is the run-time error number.
class EInOutError : public Exception {
 public:
  // The base's constructors are not inherited here, so an EInOutError can't be made without its
  // error code.
  EInOutError(std::string message, int errorcode) : Exception(std::move(message)), errorcode(errorcode) {}
  const char* classname() const override { return "EInOutError"; }
  int errorcode;
};

class EDivByZero : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EDivByZero"; }
};

class ERangeError : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "ERangeError"; }
};

// Like EOutOfMemory, one shared object serves error 204.
class EInvalidPointer : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EInvalidPointer"; }
};

class EOverflow : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EOverflow"; }
};

class EInvalidOp : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EInvalidOp"; }
};

class EAbstractError : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EAbstractError"; }
};

class EIntOverflow : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EIntOverflow"; }
};

class EAccessViolation : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EAccessViolation"; }
};

class EControlC : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EControlC"; }
};

class EPrivilege : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EPrivilege"; }
};

class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EInvalidCast"; }
};

class EVariantError : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EVariantError"; }
};

class EAssertionFailed : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EAssertionFailed"; }
};

class EIntfCastError : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EIntfCastError"; }
};

class ESafecallException : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "ESafecallException"; }
};
