#pragma once
// The root of every failure the system raises. Reporting needs the class name as
// declared (not the compiler's mangled type name), the message as 8-bit text in
// the system code page, and where it was raised.
#include <array>
#include <string>

class Exception {
 public:
  static constexpr int maxcallers = 16;

  explicit Exception(std::string message = {});
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception();

  // The class name exactly as declared; every descendant overrides it.
  virtual const char* classname() const { return "Exception"; }

  const std::string& message() const { return fmessage; }
  void setmessage(std::string message) { fmessage = std::move(message); }

  // Where the exception was first raised, and the return addresses of the frames
  // active then, innermost first. Filled when the object is thrown; a re-raise
  // after a clean-up keeps them.
  void* raiseaddress() const { return fraiseaddress; }
  int callercount() const { return fcallercount; }
  void* const* calleraddresses() const { return fcallers.data(); }
  bool raised() const { return fraised; }
  void setraise(void* address, void* const* callers, int count);

 private:
  std::string fmessage;
  void* fraiseaddress = nullptr;
  std::array<void*, maxcallers> fcallers{};
  int fcallercount = 0;
  bool fraised = false;
};
