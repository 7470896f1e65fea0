// The client library DLL beside the program: the sign-in methods that
// Debian's Linux library loads as plugins are built into it, so that an
// account identified with any of them (MySQL 8's default
// caching_sha2_password among them) can sign in from Windows; the two that
// send the password as it is are not there.
#include <gtest/gtest.h>
#include <mysql.h>
#include <windows.h>

#include <memory>

namespace {

// The first members of every client plugin's descriptor, and the type of the
// sign-in methods, as mysql/client_plugin.h has them (its other headers are
// the library's internal ones, not for a program).
struct plugindescriptor {
  int type;
  unsigned interfaceversion;
  const char* name;
};
constexpr int authenticationplugin = 2;

struct library {
  HMODULE module = LoadLibraryA("libmysql.dll");
  ~library() {
    if (module) FreeLibrary(module);
  }
  template <class F>
  F* entry(const char* name) const {
    return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
};

TEST(clientlibrary, has_the_sign_in_methods_built_in_but_not_the_clear_text_ones) {
  const library dll;
  ASSERT_NE(dll.module, nullptr) << "libmysql.dll not found beside the test";
  // The library's own declarations, with their calling convention.
  auto* init = dll.entry<decltype(mysql_init)>("mysql_init");
  auto* close = dll.entry<decltype(mysql_close)>("mysql_close");
  auto* error = dll.entry<decltype(mysql_error)>("mysql_error");
  auto* find = dll.entry<decltype(mysql_client_find_plugin)>("mysql_client_find_plugin");
  ASSERT_TRUE(init && close && error && find);
  const std::unique_ptr<MYSQL, decltype(close)> mysql(init(nullptr), close);
  ASSERT_NE(mysql, nullptr);
  for (const char* name : {"caching_sha2_password", "sha256_password", "client_ed25519", "mysql_native_password"}) {
    const auto* plugin =
        reinterpret_cast<const plugindescriptor*>(find(mysql.get(), name, authenticationplugin));
    ASSERT_NE(plugin, nullptr) << name << ": " << error(mysql.get());
    EXPECT_STREQ(plugin->name, name);
    EXPECT_EQ(plugin->type, authenticationplugin);
  }
  // Looked for as plugin files, which are not there either.
  for (const char* name : {"mysql_clear_password", "dialog"})
    EXPECT_EQ(find(mysql.get(), name, authenticationplugin), nullptr) << name;
}

}  // namespace
