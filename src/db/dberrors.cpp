/*
 * Builds the texts of database errors and raises them. The raising functions put the component's
 * name before the text, and DatabaseErrorFmt first fills in its arguments through formatmessage.
 * The two check functions return quietly when the link is present, so a caller can go straight on
 * to use it.
 */
#include "db/dberrors.hpp"

#include "classes/component.hpp"

namespace {
// Null becomes an empty name, so a connection error without a sender starts with ": ".
std::string componentname(const tcomponent* c) { return c ? c->name() : std::string(); }
}  // namespace

econnectionerror::econnectionerror(const tcomponent* sender, std::string_view text,
                                   int32_t errorno, widetext errormessage)
    : EDatabaseError(componentname(sender) + ": " + std::string(text)),
      ferror(errorno),
      ferrormessage(std::move(errormessage)) {}

std::string formatmessage(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string result;
  result.reserve(format.size());
  auto arg = args.begin();
  // An argument is appended without being scanned again, so a % inside it stays. The format "%s:
  // 5%%" with the argument "a%s" gives "a%s: 5%".
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        result += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 's' && arg != args.end()) {
        result += *arg++;
        ++i;
        continue;
      }
    }
    result += format[i];
  }
  return result;
}

void DatabaseError(std::string_view text, const tcomponent* component) {
  if (component && !component->name().empty())
    throw EDatabaseError(component->name() + " : " + std::string(text));
  throw EDatabaseError(std::string(text));
}

void DatabaseErrorFmt(std::string_view format, std::initializer_list<std::string_view> args,
                      const tcomponent* component) {
  std::string text = formatmessage(format, args);
  if (component) throw EDatabaseError(component->name() + " : " + text);
  throw EDatabaseError(std::move(text));
}

void checkdatabase(std::string_view name, const tdatabase* database) {
  if (!database) throw EDatabaseError(std::string(name) + ": Database not assigned!");
}

void checktransaction(std::string_view name, const tdbtransaction* transaction) {
  if (!transaction) throw EDatabaseError(std::string(name) + ": Transaction not set");
}
