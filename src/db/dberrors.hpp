#pragma once
// The database layer's exceptions and the fixed forms in which its messages are
// built: a component's own check reads "name : text", a missing link or a
// client-library failure reads "name: text", a check without a component gives
// the text alone.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "rtl/exception.hpp"
#include "rtl/widestring.hpp"

class tcomponent;

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EDatabaseError"; }
};

// A failure that a connection's client library reported. The message is the
// raising component's name, ": " and the text given to it.
class econnectionerror : public EDatabaseError {
 public:
  econnectionerror(const tcomponent* sender, std::string_view text, int32_t errorno,
                   widetext errormessage);
  const char* classname() const override { return "econnectionerror"; }

  int32_t error() const { return ferror; }
  const widetext& errormessage() const { return ferrormessage; }

 private:
  int32_t ferror;
  widetext ferrormessage;
};

// "%s" in format replaced by the arguments in turn; "%%" gives "%". A "%s"
// without an argument left stays as it is.
std::string formatmessage(std::string_view format, std::initializer_list<std::string_view> args);

// name + " : " + text; the text alone without a component or for an empty name.
[[noreturn]] void DatabaseError(std::string_view text, const tcomponent* component = nullptr);
// name + " : " + formatted text for any component, an empty name included;
// the formatted text alone without a component.
[[noreturn]] void DatabaseErrorFmt(std::string_view format,
                                   std::initializer_list<std::string_view> args,
                                   const tcomponent* component = nullptr);

class tdatabase;
class tdbtransaction;
// Raise "name: Database not assigned!" / "name: Transaction not set" when the
// asking component's link is missing.
void checkdatabase(std::string_view name, const tdatabase* database);
void checktransaction(std::string_view name, const tdbtransaction* transaction);
