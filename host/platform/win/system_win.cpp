// Windows forms of the operating-system services: known folders, CreateProcess, the shell's
// default handler and DPAPI for the protected store. Not built on Linux.
#include <windows.h>
#include <dpapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/files.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace halovarde::platform {
namespace {

std::wstring Wide(std::string_view s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string LastErrorText() {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = text ? fs::path(text).string() : "system error";
  LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
  return out;
}

fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) out = path;
  CoTaskMemFree(path);
  return out;
}

// One argument quoted by the rules CommandLineToArgvW reads back.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

fs::path SecretFile(const std::string& key) {
  std::string hex;
  for (unsigned char c : key) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return KnownFolder(FOLDERID_LocalAppData) / "fr.halovarde.desktop" / "secrets" / (hex + ".bin");
}

}  // namespace

Folders StandardFolders(const std::string& identifier) {
  Folders f;
  f.config = KnownFolder(FOLDERID_RoamingAppData) / identifier;
  f.data = f.config;
  f.local_data = KnownFolder(FOLDERID_LocalAppData) / identifier;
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
    if (n < buf.size()) return fs::path(buf.substr(0, n));
    buf.resize(buf.size() * 2);
  }
}

void LaunchDetached(const fs::path& program, const std::vector<std::string>& args) {
  std::wstring command = QuoteArgument(program.wstring());
  for (const auto& a : args) command += L" " + QuoteArgument(Wide(a));
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
    throw std::runtime_error(LastErrorText());
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

void LaunchSequence(const fs::path&, const std::vector<std::string>&, int, const fs::path&) {
  // On Windows the installer sequence is the PowerShell command (update/installer.cpp).
  throw std::runtime_error("LaunchSequence is not used on Windows");
}

void OpenWithDefaultHandler(const std::string& url) {
  if (auto opener = Env("HALOVARDE_URL_OPENER"); opener && !opener->empty()) {
    LaunchDetached(*opener, {url});
    return;
  }
  auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) throw std::runtime_error(LastErrorText());
}

fs::path FindOnPath(const std::string& name) {
  wchar_t found[MAX_PATH];
  if (SearchPathW(nullptr, Wide(name).c_str(), L".exe", MAX_PATH, found, nullptr) == 0) return {};
  return found;
}

void SecretSet(const std::string& key, const std::string& value) {
  DATA_BLOB in{static_cast<DWORD>(value.size()), reinterpret_cast<BYTE*>(const_cast<char*>(value.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"Halovarde", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    throw std::runtime_error(LastErrorText());
  }
  std::string sealed(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  const fs::path file = SecretFile(key);
  fs::create_directories(file.parent_path());
  WriteFileAtomically(file, sealed);
}

std::optional<std::string> SecretGet(const std::string& key) {
  auto sealed = ReadFileBytes(SecretFile(key));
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
  const wchar_t* v = _wgetenv(Wide(name).c_str());
  if (!v) return std::nullopt;
  int n = WideCharToMultiByte(CP_UTF8, 0, v, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, v, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace halovarde::platform
