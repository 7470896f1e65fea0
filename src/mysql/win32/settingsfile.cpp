// The settings file on Windows: the user's application-data folder
// (%APPDATA%\fenwright\), then the program's own folder; others can read it
// when its access list lets anybody but its owner, the operating system and
// the administrators read its data.
#include <windows.h>

#include <aclapi.h>
#include <shlobj.h>

#include "mysql/settingsfile.hpp"
#include "rtl/finally.hpp"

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

std::string programfolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that does not fit is cut and reported with the full buffer size, so n equal to MAX_PATH
  // means truncation and gives no folder.
  if (n == 0 || n >= MAX_PATH) return {};
  std::string s(path, n);
  const size_t slash = s.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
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

// Why others can read the open file, or empty when none can.
std::string othersreadable(HANDLE file) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // owner and dacl point into descriptor and must not be used after it is freed, so the release
  // waits until the function is left.
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return "holds a password and its access list cannot be read; only its owner may read it";
  finally release{[&] { LocalFree(descriptor); }};
  // A null list grants everybody access, unlike an empty one, which grants nobody any: with
  // AceCount 0 the loop finds nothing and the result is empty.
  if (!dacl) return "holds a password and has no access list, so everybody can read it; only its owner may read it";
  std::vector<BYTE> me = currentusersid();
  constexpr ACCESS_MASK readrights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    // Inherit-only entries do not apply to the file itself. Deny entries are passed over too, so a
    // deny does not offset an allow found here.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (!(allowed->Mask & readrights)) continue;
    PSID sid = &allowed->SidStart;
    if ((owner && EqualSid(sid, owner)) || (!me.empty() && EqualSid(sid, me.data())) ||
        iswellknown(sid, WinLocalSystemSid) || iswellknown(sid, WinBuiltinAdministratorsSid))
      continue;
    return "holds a password and can be read by other users; only its owner may read it";
  }
  return {};
}

}  // namespace

std::vector<std::string> connectionsettingspaths() {
  std::vector<std::string> paths;
  char appdata[MAX_PATH];
  // When the system names no such folder this place is left out, so the program's folder may be
  // the sole entry, or the list may be empty.
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appdata) == S_OK)
    paths.push_back(std::string(appdata) + "\\fenwright\\connection.conf");
  if (std::string folder = programfolder(); !folder.empty()) paths.push_back(folder + "\\connection.conf");
  return paths;
}

settingsfile readsettingsfile(const std::string& path) {
  // READ_CONTROL is what lets othersreadable query the owner and the access list through this
  // handle. Sharing only reads makes the open fail while somebody has the file open for writing,
  // and keeps new writers out until it is closed.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
    // Checked after each block, so content exceeds the limit by at most one buffer before the
    // failure. Exactly 65536 bytes still pass.
    if (file.content.size() > maxsettingsfilesize)
      failsettingsfile(path, "is larger than " + std::to_string(maxsettingsfilesize) + " bytes");
  }
  // Asks about the open handle, not the path, so the answer concerns the very file whose bytes
  // were read.
  file.othersreadable = othersreadable(h);
  return file;
}
