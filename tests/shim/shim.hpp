#pragma once
// The shim's machinery shared by its forwarders: the real library's entry
// points, the trace and the chosen failure.
#include <mysql.h>

#include <string>
#include <type_traits>

namespace fwshim {

void* realsymbol(const char* name);

// One argument as the trace shows it.
std::string traced(const char* text);
std::string traced(char* buffer);
std::string traced(MYSQL* handle);
std::string traced(MYSQL_STMT* handle);
std::string traced(MYSQL_RES* handle);
std::string traced(const void* pointer);
template <class T>
  requires std::is_arithmetic_v<T> || std::is_enum_v<T>
std::string traced(T value) {
  if constexpr (std::is_enum_v<T>) return std::to_string(static_cast<long long>(value));
  else return std::to_string(value);
}
template <class T>
  requires std::is_pointer_v<T> && (!std::is_same_v<T, const char*>) && (!std::is_same_v<T, char*>)
std::string traced(T pointer) {
  return traced(static_cast<const void*>(pointer));
}

void record(const char* name, const std::string& arguments);
template <class... A>
void recordcall(const char* name, A... args) {
  std::string text;
  ((text += (text.empty() ? "" : ", ") + traced(args)), ...);
  record(name, text);
}

// Whether this call of name is the one to fail.
bool failnow(const char* name);

// Holds this call of name until the file that FENWRIGHT_SHIM_HOLD names
// exists, when it is the one to hold.
void holdnow(const char* name);

// Records the failure of a refused call where the real library records its
// own: on the statement, or for rows that fail to arrive (mysql_stmt_fetch)
// and for calls on a client connection, on the client connection.
void seterror(const char* name, MYSQL_STMT* stmt);
void seterror(const char* name, MYSQL* mysql);
template <class... A>
void refuse(const char* name, A... args) {
  auto first = [name](auto arg, auto...) {
    using T = decltype(arg);
    if constexpr (std::is_same_v<T, MYSQL_STMT*> || std::is_same_v<T, MYSQL*>) seterror(name, arg);
  };
  if constexpr (sizeof...(A) > 0) first(args...);
}

template <class F>
F resolve(const char* name) {
  return reinterpret_cast<F>(realsymbol(name));
}

// Forgets a handle's label once the library has freed it, so that a handle
// made later at the same address gets a new one.
void forgethandle(const void* handle);

template <class F, class... A>
auto forward(F real, const char* name, A... args) {
  recordcall(name, args...);
  holdnow(name);
  using R = std::invoke_result_t<F, A...>;
  if constexpr (!std::is_void_v<R>) {
    if (failnow(name)) {
      refuse(name, args...);
      if constexpr (std::is_pointer_v<R>) return R(nullptr);
      else return R(1);
    }
  }
  return real(args...);
}

}  // namespace fwshim
