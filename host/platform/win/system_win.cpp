// Windows forms of the operating-system services: known folders, CreateProcess, the shell's
// default handler, DPAPI for the protected store, the wide command line and environment, and
// path resolution through open handles. Every text crossing into the system is converted from
// UTF-8 to UTF-16 and back; nothing goes through the ANSI code page.
#include <windows.h>
#include <dpapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <stdexcept>

#include "common/files.h"
#include "platform/system.h"
#include "platform/win/unicode_win.h"

namespace fs = std::filesystem;

namespace halovarde::platform {
namespace {

using win::LastErrorText;
using win::Narrow;
using win::Wide;

// Answers an empty path when the system cannot supply the folder. The returned string must be
// freed after a failure too, and CoTaskMemFree accepts null.
fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) out = path;
  CoTaskMemFree(path);
  return out;
}

// One argument quoted by the rules CommandLineToArgvW reads back.
std::wstring QuoteArgument(const std::wstring& arg) {
  // An empty argument must be quoted or it would vanish from the command line. Backslashes alone
  // need no quoting, as they are special only before a quote.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote itself: one backslash
    // and a quote become three backslashes and a quote. Before any other character the count is
    // unchanged.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote follows, so trailing backslashes are doubled to keep it from being escaped.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

fs::path SecretFile(const std::string& key) {
  std::string hex;
  // Two hex digits per byte make a valid file name of any character and keep keys distinct that
  // differ only in case: "a/" becomes 612f.bin.
  for (unsigned char c : key) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return KnownFolder(FOLDERID_LocalAppData) / "fr.halovarde.desktop" / "secrets" / (hex + ".bin");
}

// The final path of an existing file or folder (links and junctions followed), without the
// "\\?\" prefix the system adds.
fs::path FinalPath(const fs::path& existing, std::error_code& ec) {
  // Access 0 is enough to ask for the path, and full sharing avoids a conflict with programs that
  // have the entry open. Folders can be opened only with the backup flag.
  HANDLE h = CreateFileW(existing.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec.assign(static_cast<int>(GetLastError()), std::system_category());
    return {};
  }
  std::wstring buf(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  // When the path fits, `n` is its length without the null; otherwise it is the size needed. A
  // value at or above the buffer size therefore means another try with a larger buffer.
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  }
  // Read before CloseHandle, which may change it.
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (n == 0 || n >= buf.size()) {
    ec.assign(static_cast<int>(err), std::system_category());
    return {};
  }
  buf.resize(n);
  // This longer prefix must be tested first, since it also begins with the shorter one. Cutting 8
  // characters and putting two backslashes back turns \\?\UNC\server\share into \\server\share.
  if (buf.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + buf.substr(8);
  if (buf.starts_with(L"\\\\?\\")) return buf.substr(4);
  return buf;
}

}  // namespace

Folders StandardFolders(const std::string& identifier) {
  const fs::path id = PathFromUtf8(identifier);
  Folders f;
  f.config = KnownFolder(FOLDERID_RoamingAppData) / id;
  // Config and data are one folder, and so are cache and local data, with the logs inside.
  // Emptying the cache folder as a whole would delete local data too.
  f.data = f.config;
  f.local_data = KnownFolder(FOLDERID_LocalAppData) / id;
  f.cache = f.local_data;
  f.log = f.local_data / "logs";
  f.temp = fs::temp_directory_path();
  f.downloads = KnownFolder(FOLDERID_Downloads);
  return f;
}

fs::path ExecutablePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) throw std::runtime_error(LastErrorText());
    // A path that does not fit is cut and `n` equals the buffer size, so only a smaller `n` is a
    // full path. The buffer doubles until then: 260, 520 and so on.
    if (n < buf.size()) return fs::path(buf.substr(0, n));
    buf.resize(buf.size() * 2);
  }
}

void LaunchDetached(const fs::path& program, const std::vector<std::string>& args) {
  // The program's path also comes first in the command line, because the child reads it as its
  // argument zero.
  std::wstring command = QuoteArgument(program.wstring());
  for (const auto& a : args) command += L" " + QuoteArgument(Wide(a));
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. The child
  // inherits no handles.
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
    throw std::runtime_error(LastErrorText());
  }
  // Closing these handles gives up the host's references; the child keeps running.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

void LaunchSequence(const fs::path&, const std::vector<std::string>&, int, const fs::path&) {
  // On Windows the installer sequence is the PowerShell command (platform/win/installer_win.cpp).
  throw std::runtime_error("LaunchSequence is not used on Windows");
}

void OpenWithDefaultHandler(const std::string& url) {
  // When this variable is set and not empty, the named program gets the URL as its single argument
  // and the shell is not asked.
  if (auto opener = Env("HALOVARDE_URL_OPENER"); opener && !opener->empty()) {
    LaunchDetached(PathFromUtf8(*opener), {url});
    return;
  }
  auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success by a value above 32; the handle type is only a historical form.
  if (rc <= 32) throw std::runtime_error(LastErrorText());
}

fs::path FindOnPath(const std::string& name) {
  std::wstring found(MAX_PATH, L'\0');
  // The extension is added only when `name` has none.
  DWORD n = SearchPathW(nullptr, Wide(name).c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
  if (n == 0) return {};
  // As the first result did not fit, `n` is the size needed and the search is repeated. If the
  // second result does not fit either, the answer is empty, as for a program that is not found.
  if (n >= found.size()) {
    found.resize(n + 1);
    n = SearchPathW(nullptr, Wide(name).c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (n == 0 || n >= found.size()) return {};
  }
  found.resize(n);
  return found;
}

void SecretSet(const std::string& key, const std::string& value) {
  DATA_BLOB in{static_cast<DWORD>(value.size()), reinterpret_cast<BYTE*>(const_cast<char*>(value.data()))};
  DATA_BLOB out{};
  // Sealed for the current Windows user, so another account cannot open the value. With the
  // interface forbidden, a case that would need a prompt fails instead.
  if (!CryptProtectData(&in, L"Halovarde", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    throw std::runtime_error(LastErrorText());
  }
  std::string sealed(reinterpret_cast<char*>(out.pbData), out.cbData);
  // The system allocated this buffer; it may be freed only after the copy above.
  LocalFree(out.pbData);
  const fs::path file = SecretFile(key);
  std::error_code ec;
  // The error is ignored here because a missing folder makes the write below throw.
  fs::create_directories(file.parent_path(), ec);
  WriteFileAtomically(file, sealed);
}

std::optional<std::string> SecretGet(const std::string& key) {
  auto sealed = ReadFileBytes(SecretFile(key));
  // No stored file means no secret, while contents that cannot be unsealed throw below.
  if (!sealed) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(sealed->size()), reinterpret_cast<BYTE*>(sealed->data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    throw std::runtime_error(LastErrorText());
  }
  std::string value(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return value;
}

void SecretDelete(const std::string& key) {
  std::error_code ec;
  fs::remove(SecretFile(key), ec);
}

std::optional<std::string> Env(const char* name) {
  const std::wstring wide_name = Wide(name);
  // Cleared first, so that an error left by an earlier call is not taken for this one's.
  SetLastError(ERROR_SUCCESS);
  DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  // The first call counts the terminating null and the second does not: "abc" gives 4, then 3, and
  // the resize drops the extra character.
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
  value.resize(n);
  return Narrow(value);
}

std::vector<std::string> CommandLine(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  // If the split fails, `wide` is null and the list stays empty; LocalFree accepts null.
  for (int i = 0; wide && i < count; ++i) out.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return out;
}

std::optional<std::string> HostName() {
  DWORD n = 0;
  // Expected to fail: it only puts the needed size, null included, into `n`. The second call
  // replaces that by the length without the null.
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &n);
  std::wstring name(n, L'\0');
  if (n == 0 || !GetComputerNameExW(ComputerNameDnsHostname, name.data(), &n) || n == 0) return std::nullopt;
  name.resize(n);
  return Narrow(name);
}

fs::path MachineDataFolder() { return KnownFolder(FOLDERID_ProgramData) / "Halovarde"; }

fs::path WeaklyCanonical(const fs::path& path, std::error_code& ec) {
  ec.clear();
  // The system itself removes "." and ".." before it looks at the file system.
  fs::path existing = path.lexically_normal();
  fs::path rest;
  // Climbs until something exists, collecting the names passed. For C:\a\b\c where only C:\a
  // exists, `rest` becomes c, then b\c, and the answer is the final path of C:\a followed by b\c.
  while (GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const fs::path parent = existing.parent_path();
    // The climb also ends at a root or at the last part of a relative path; `ec` stays clear, as
    // there was nothing to resolve.
    if (parent == existing || parent.empty()) return path.lexically_normal();  // nothing of it exists
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = parent;
  }
  fs::path resolved = FinalPath(existing, ec);
  if (ec) return {};
  return (rest.empty() ? resolved : resolved / rest).lexically_normal();
}

bool SameEntryName(const fs::path& a, const fs::path& b) {
  // The length -1 means null-terminated, and TRUE ignores case without regard to the user's
  // language: "Report.TXT" and "report.txt" are the same entry.
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace halovarde::platform
