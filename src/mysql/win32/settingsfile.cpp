// The settings file on Windows: the user's application-data folder
// (%APPDATA%\fenwright\), then the program's own folder; others can read it
// when its access list lets anybody but its owner, the operating system and
// the administrators read its data. Paths are found and opened through the
// wide-character calls, so that a user or folder name that the ANSI code page
// cannot hold still works; they travel as UTF-8 and become the system code
// page's text only in a message.
#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include "mysql/settingsfile.hpp"
#include "rtl/finally.hpp"
#include "rtl/widestring.hpp"

namespace {

std::string lasterrortext(DWORD error) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
  // fourth-last argument, hence the cast of a pointer's address. IGNORE_INSERTS is needed because
  // no arguments are supplied for placeholders in the message.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string s = n && text ? std::string(text, n) : "error " + std::to_string(error);
  // The text comes from the system's local heap, so LocalFree must release it, after the copy into
  // s. On failure text is still null, which LocalFree accepts.
  LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

const wchar_t* wide(const widetext& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

widetext widefrom(const wchar_t* text) { return widetext(reinterpret_cast<const char16_t*>(text)); }

std::string programfolder() {
  // A path may be longer than MAX_PATH; the buffer grows until it holds it.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : widetoutf8(widefrom(path.substr(0, slash).c_str()));
}

std::string appdatafolder() {
  wchar_t* folder = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  finally release{[&] { CoTaskMemFree(folder); }};
  return found == S_OK && folder ? widetoutf8(widefrom(folder)) : std::string();
}

// The well-known trustees that may read anything anyway.
bool iswellknown(PSID sid, WELL_KNOWN_SID_TYPE type) {
  BYTE buffer[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof buffer;
  return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

// Returns a copy of the SID's bytes, because the SID in TOKEN_USER points into the local buffer.
// Empty means that the user could not be determined.
std::vector<BYTE> currentusersid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  finally close{[&] { CloseHandle(token); }};
  DWORD size = 0;
  // The first call is expected to fail; it only reports the size needed for the second.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  const DWORD length = GetLengthSid(user->User.Sid);
  const auto* bytes = static_cast<const BYTE*>(user->User.Sid);
  return std::vector<BYTE>(bytes, bytes + length);
}

// The account or group as Windows names it ("BUILTIN\\Users"), or its SID
// when it has no name here.
std::string trusteename(PSID sid) {
  wchar_t name[256], domain[256];
  DWORD namesize = 256, domainsize = 256;
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sid, name, &namesize, domain, &domainsize, &use)) {
    const widetext n = widefrom(name), d = widefrom(domain);
    return widetosys(d.empty() ? n : d + u"\\" + n);
  }
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "an unknown account";
  finally release{[&] { LocalFree(text); }};
  return widetosys(widefrom(text));
}

// Why others can read the open file, or empty when none can: who may read it,
// and the commands that leave it to the user alone. A file inherits what its
// folder grants (under C:\\Program Files every user may read), which the
// first command ends; a reader granted on the file itself is then removed by
// name.
std::string othersreadable(HANDLE file, const std::string& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return "holds a password and its access list cannot be read; only its owner may read it";
  finally release{[&] { LocalFree(descriptor); }};
  if (!dacl) return "holds a password and has no access list, so everybody can read it; only its owner may read it";
  std::vector<BYTE> me = currentusersid();
  constexpr ACCESS_MASK readrights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
  std::string readers, removals;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (!(allowed->Mask & readrights)) continue;
    PSID sid = &allowed->SidStart;
    if ((owner && EqualSid(sid, owner)) || (!me.empty() && EqualSid(sid, me.data())) ||
        iswellknown(sid, WinLocalSystemSid) || iswellknown(sid, WinBuiltinAdministratorsSid))
      continue;
    const std::string name = trusteename(sid);
    if (readers.find("\"" + name + "\"") != std::string::npos) continue;
    readers += (readers.empty() ? "\"" : ", \"") + name + "\"";
    if (!(header->AceFlags & INHERITED_ACE)) removals += " /remove:g \"" + name + "\"";
  }
  if (readers.empty()) return {};
  const std::string quoted = "\"" + settingspathtext(path) + "\"";
  std::string advice = "icacls " + quoted + " /inheritance:r /grant:r \"%USERNAME%:R\"";
  if (!removals.empty()) advice += ", then icacls " + quoted + removals;
  return "holds a password and can be read by other users (" + readers +
         "); only its owner may read it: " + advice;
}

}  // namespace

std::vector<std::string> connectionsettingspaths() {
  std::vector<std::string> paths;
  if (std::string appdata = appdatafolder(); !appdata.empty())
    paths.push_back(appdata + "\\fenwright\\connection.conf");
  if (std::string folder = programfolder(); !folder.empty()) paths.push_back(folder + "\\connection.conf");
  return paths;
}

std::string settingspathtext(const std::string& path) { return widetosys(utf8towide(path)); }

settingsfile readsettingsfile(const std::string& path) {
  const widetext name = utf8towide(path);
  HANDLE h = CreateFileW(wide(name), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    failsettingsfile(path, "cannot be opened: " + lasterrortext(error));
  }
  finally close{[&] { CloseHandle(h); }};
  if (GetFileType(h) != FILE_TYPE_DISK) failsettingsfile(path, "is not a regular file");
  settingsfile file;
  file.found = true;
  for (;;) {
    char buffer[4096];
    DWORD n = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr))
      failsettingsfile(path, "cannot be read: " + lasterrortext(GetLastError()));
    if (n == 0) break;
    file.content.append(buffer, n);
    if (file.content.size() > maxsettingsfilesize)
      failsettingsfile(path, "is larger than " + std::to_string(maxsettingsfilesize) + " bytes");
  }
  file.othersreadable = othersreadable(h, path);
  return file;
}
