// The Windows forms of platform/, run under wine: known folders and the environment, the child
// command line, DPAPI, the consent files, the folder scope, the bridge's file commands on
// non-ASCII names, and the Authenticode check of installers (fixtures signed by
// authenticode_fixtures.sh, in the folder HALOVARDE_TEST_AUTHENTICODE_DIR).
#include <gtest/gtest.h>

#include "test_support.h"  // first: Winsock before windows.h

#include <winioctl.h>

#include <chrono>
#include <optional>
#include <thread>

#include "app/host.h"
#include "bridge/bridge.h"
#include "bridge/capability.h"
#include "machine/remote_support.h"
#include "platform/installer.h"
#include "platform/system.h"
#include "platform/win/authenticode_win.h"
#include "platform/win/unicode_win.h"
#include "update/installer.h"

namespace halovarde {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// Each newline ends a line and empty lines are kept, so "a\n\n" gives "a" and "". Text after the
// last newline is dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

// Waits up to 10 seconds (200 times 50 ms), then lets a last look decide.
bool WaitForFile(const fs::path& file) {
  for (int i = 0; i < 200 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(file);
}

TEST(WindowsFolders, AreTheKnownFoldersNamedForTheApplication) {
  const auto folders = platform::StandardFolders("fr.hélène.test");
  const fs::path id = L"fr.hélène.test";
  // A leaf of nullopt leaves the folder's last name unchecked: temp and downloads are not named
  // for the application.
  struct Case {
    const char* name;
    fs::path folder;
    std::optional<fs::path> leaf;
  };
  for (const Case& c : {Case{"config", folders.config, id}, Case{"data", folders.data, id},
                        Case{"local_data", folders.local_data, id}, Case{"cache", folders.cache, id},
                        Case{"log", folders.log, fs::path(L"logs")}, Case{"temp", folders.temp, std::nullopt},
                        Case{"downloads", folders.downloads, std::nullopt}}) {
    EXPECT_TRUE(c.folder.is_absolute()) << c.name << ": " << Utf8FromPath(c.folder);
    if (c.leaf) EXPECT_EQ(c.folder.filename(), *c.leaf) << c.name;
  }
  EXPECT_NE(folders.config, folders.local_data);  // roaming and local
  EXPECT_EQ(folders.log.parent_path(), folders.local_data);
}

TEST(WindowsEnvironment, ReadsUnsetEmptyAndNonAsciiValues) {
  struct Case {
    const wchar_t* value;  // nullptr: unset
    std::optional<std::string> expected;
  };
  // Unset and empty must stay apart, although GetEnvironmentVariableW returns 0 for both and only
  // the last error tells which it was. The ship in the last case lies outside the basic plane: a
  // surrogate pair in UTF-16, four bytes in UTF-8.
  for (const Case& c : {Case{nullptr, std::nullopt}, Case{L"", std::string()},
                        Case{L"C:\\Users\\Hélène\\AppData", std::string("C:\\Users\\H\xC3\xA9l\xC3\xA8ne\\AppData")},
                        Case{L"\u6771\u4EAC \U0001F6A2", std::string("\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x9A\xA2")}}) {
    // A null value removes the variable, which makes the unset case hold even after an earlier run
    // of the loop.
    SetEnvironmentVariableW(L"HALOVARDE_TEST_VALUE", c.value);
    EXPECT_EQ(platform::Env("HALOVARDE_TEST_VALUE"), c.expected) << (c.expected ? *c.expected : "unset");
  }
  SetEnvironmentVariableW(L"HALOVARDE_TEST_VALUE", nullptr);
}

// A child started by LaunchDetached reads back exactly the arguments it was given (quoting for
// CommandLineToArgvW, UTF-16 on the way): PowerShell's command line among them.
TEST(WindowsCommandLine, ReachesTheChildExactly) {
  test::TempDir dir;
  const fs::path recorded = dir / "args";
  // The helper program writes its arguments to this file, one on each line; NO_PORT keeps it from
  // writing a port file as well.
  test::SetEnv("HALOVARDE_FAKE_BROWSER_ARGS", Utf8FromPath(recorded).c_str());
  test::SetEnv("NO_PORT", "1");
  std::vector<std::string> args =
      platform::PowerShellArguments("C:\\Users\\O'Neil Hélène\\AppData\\Local\\Temp\\Halovarde-Setup 2.3.0.exe",
                                    "C:\\Program Files\\Halovarde\\halovarde.exe");
  // Each is a case of the quoting rules. Inner quotes need a backslash. The ending backslash of
  // the quoted "C:\with space\" has to be doubled, or it would escape the closing quote, while the
  // one after "trailing" stays single. An empty argument vanishes unless quoted, and a tab
  // separates like a space.
  for (const char* extra : {"a \"quoted\" word", "trailing\\", "C:\\with space\\", "", "tab\there"}) {
    args.push_back(extra);
  }
  platform::LaunchDetached(test::HelperProgram("host_test_fake_browser"), args);
  ASSERT_TRUE(WaitForFile(recorded));
  EXPECT_EQ(Lines(test::ReadAll(recorded)), args);
  test::SetEnv("NO_PORT", nullptr);
}

TEST(WindowsPowerShell, IsStartedFromTheSystemFolder) {
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  // The full path is built from the system folder, so neither PATH nor the current folder has a
  // say in which program starts.
  EXPECT_EQ(platform::win::PowerShellPath(), fs::path(system) / L"WindowsPowerShell\\v1.0\\powershell.exe");
  EXPECT_TRUE(platform::win::PowerShellPath().is_absolute());
}

TEST(WindowsSecrets, RoundTripWithoutPlainTextOnDisk) {
  const fs::path secrets = platform::StandardFolders("fr.halovarde.desktop").local_data / "secrets";
  // A token, a text with two- and three-byte characters, and a long value whose different ending
  // would show a truncation.
  for (const std::string& value : {std::string("eyJhbGciOiJIUzI1NiJ9.refresh-token"),
                                   std::string("H\xC3\xA9l\xC3\xA8ne \xE6\x9D\xB1\xE4\xBA\xAC"),
                                   std::string(4096, 'x') + "end"}) {
    platform::SecretSet("halovarde.session", value);
    EXPECT_EQ(platform::SecretGet("halovarde.session"), value);
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(secrets)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      // Looking for the first 16 bytes is enough to find a stored plain text; the second value has
      // only 15 bytes and is searched for whole.
      EXPECT_EQ(test::ReadAll(entry.path()).find(value.substr(0, 16)), std::string::npos) << "plain text on disk";
    }
    // Setting the same name again replaces its file, so the count stays at 1 through all three
    // values.
    EXPECT_EQ(files, 1u);
  }
  platform::SecretDelete("halovarde.session");
  // A deleted name and one never set read the same: no value and no exception.
  EXPECT_EQ(platform::SecretGet("halovarde.session"), std::nullopt);
  EXPECT_EQ(platform::SecretGet("never.set"), std::nullopt);
}

TEST(WindowsRemoteSupport, WritesTheConsentFilesUnderProgramDataByteForByte) {
  test::TempDir program_data;
  // The accent and the space in the base folder show that the variable's value reaches the path
  // unchanged.
  const fs::path base = program_data.path() / L"Données communes";
  test::SetEnv("ProgramData", Utf8FromPath(base).c_str());
  const fs::path folder = machine::RemoteSupportFolder();
  EXPECT_EQ(folder, base / "Halovarde" / "remote-support");
  fs::create_directories(folder);
  machine::SetChoice(folder, true, "2026-03-01T10:00:00.000Z");
  machine::SetOrg(folder, false, "2026-03-01T10:05:00.000Z");
  // The whole file is compared: keys in alphabetical order, no blanks and no newline at the end.
  // The times are passed in, which keeps the text fixed.
  EXPECT_EQ(test::ReadAll(folder / "choice.json"),
            R"({"decidedAt":"2026-03-01T10:00:00.000Z","enabled":true,"source":"ui"})");
  EXPECT_EQ(test::ReadAll(folder / "org.json"), R"({"allowed":false,"checkedAt":"2026-03-01T10:05:00.000Z"})");
  test::SetEnv("ProgramData", nullptr);

  test::SetEnv("COMPUTERNAME", "PC-BORD-\xC3\x89CLUSE");
  EXPECT_EQ(machine::Hostname(), "PC-BORD-\xC3\x89CLUSE");
  test::SetEnv("COMPUTERNAME", nullptr);
  // Without the variable the name has to come from the system. It differs between machines, so
  // only its presence can be checked.
  const auto system_name = machine::Hostname();
  ASSERT_TRUE(system_name);
  EXPECT_FALSE(system_name->empty());
}

// Wine (8) makes no reparse points; the links of the Unix file system beneath it are what it
// shows as junctions. Such links are made and removed by the Unix side's ln and rm, which wine
// runs; `paths` are Windows paths, passed to them as Unix paths.
void RunUnix(const wchar_t* program, const std::wstring& options, const std::vector<fs::path>& paths) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  // Wine's kernel32 exports this function and the one of Windows does not, so a null result means
  // real Windows, where there is no Unix program to run.
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // A failed ASSERT returns from this function alone and the caller goes on, which is why
  // MakeUnixLink checks the link for itself.
  ASSERT_NE(unix_name, nullptr) << "junctions are not supported and this is not wine";
  // Wine shows the root of the Unix file system as drive Z:.
  const std::wstring path = std::wstring(L"Z:\\bin\\") + program;
  // The command line repeats the program as its first argument. The names are appended without
  // quotes, so the paths given must not contain spaces.
  std::wstring command = path + L" " + options;
  for (const auto& p : paths) {
    char* name = unix_name(p.c_str());
    command += L" " + PathFromUtf8(name).wstring();
    // Wine allocates the name on the process heap and leaves freeing it to the caller; the text
    // has been copied into the command by then.
    HeapFree(GetProcessHeap(), 0, name);
  }
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to the command line it is given, so it gets the string's own buffer
  // and not a constant.
  ASSERT_TRUE(CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

void MakeUnixLink(const fs::path& link, const fs::path& target) {
  // ln takes the target first and the link second, the reverse of this function's parameters.
  RunUnix(L"ln", L"-s", {target, link});
  // Wine's handle of a Unix process may be signalled before the process ends.
  for (int i = 0; i < 200 && !fs::exists(link / "."); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // The "." makes the look go through the link: it exists only once the link resolves to a folder.
  ASSERT_TRUE(fs::exists(link / "."));
}

// A directory junction `link` pointing to `target`, as mklink /J makes it.
void MakeJunction(const fs::path& link, const fs::path& target) {
  // A junction is a property of an existing, empty folder, so the folder is made first and the
  // link data set on it.
  fs::create_directory(link);
  // Opening a folder needs the backup flag; the reparse flag opens the folder itself and not what
  // it may point to.
  HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::wstring substitute = L"\\??\\" + target.wstring();
  const std::wstring print = target.wstring();
  // The layout is an 8-byte header (tag, data length, reserved), four WORDs for the names' offsets
  // and lengths, then both names with a terminating zero each, which the + 2 covers. The vector
  // starts zeroed, so the reserved field and the terminators need no writing. A target of 4
  // characters has a substitute of 8 and takes 8 + 8 + 14 * 2 = 44 bytes.
  std::vector<BYTE> buf(sizeof(DWORD) + 2 * sizeof(WORD) + 4 * sizeof(WORD) +
                        (substitute.size() + print.size() + 2) * sizeof(wchar_t));
  auto* words = reinterpret_cast<WORD*>(buf.data() + sizeof(DWORD) + 2 * sizeof(WORD));
  *reinterpret_cast<DWORD*>(buf.data()) = IO_REPARSE_TAG_MOUNT_POINT;
  // The data length leaves out the 8-byte header: 36 for a buffer of 44.
  reinterpret_cast<WORD*>(buf.data() + sizeof(DWORD))[0] = static_cast<WORD>(buf.size() - 8);
  words[0] = 0;
  words[1] = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  // Offsets and lengths are in bytes and leave the terminators out. With a substitute of 8
  // characters its length is 16 and the print name starts at 18, after the zero.
  words[2] = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  words[3] = static_cast<WORD>(print.size() * sizeof(wchar_t));
  auto* text = reinterpret_cast<wchar_t*>(words + 4);
  std::copy(substitute.begin(), substitute.end(), text);
  // Here the position counts characters, not bytes, but it is the same place as words[2].
  std::copy(print.begin(), print.end(), text + substitute.size() + 1);
  DWORD returned = 0;
  const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()), nullptr, 0,
                                  &returned, nullptr);
  // Read before CloseHandle, which may set a new error.
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (!ok && err == ERROR_NOT_SUPPORTED) {
    // The empty folder has to go first: given an existing folder as the link's name, ln -s would
    // put the link inside it.
    fs::remove(link);
    return MakeUnixLink(link, target);
  }
  ASSERT_TRUE(ok) << platform::win::ErrorText(err);
}

std::string Upper(std::string text) {
  // In the C locale only a to z change, so the bytes of UTF-8 letters such as é stay as they are.
  // The cast is needed because toupper is undefined for negative values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Removes the links it is given before the folders go, so their removal never follows them.
struct Unlink {
  std::vector<fs::path> links;
  ~Unlink() {
    // Takes the error code form because an exception leaving a destructor would end the program.
    auto settled = [](const fs::path& link) {
      std::error_code ec;
      return !fs::exists(link / ".", ec);
    };
    for (const auto& link : links) {
      // RemoveDirectoryW removes a junction without touching its target and DeleteFileW a link
      // seen as a file; where both fail, the Unix rm does it. The wait that follows is needed as
      // rm may still be running when RunUnix returns.
      if (!RemoveDirectoryW(link.c_str()) && !DeleteFileW(link.c_str())) RunUnix(L"rm", L"-f", {link});
      for (int i = 0; i < 200 && !settled(link); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
};

TEST(WindowsFolderScope, AcceptsCapitalsAndResolvesJunctions) {
  test::TempDir allowed, outside;
  test::WriteFile(allowed / "inside.txt", "a");
  test::WriteFile(outside / "secret.txt", "s");
  fs::create_directory(allowed / "sub");
  // Declared after both folders and so destroyed before them, which the removal of the links
  // relies on. It lists the links before they are made, so they are also cleaned up if a later
  // step fails.
  Unlink links{{allowed / "junction-out", allowed / "sub" / "junction-in"}};
  MakeJunction(allowed / "junction-out", outside.path());
  MakeJunction(allowed / "sub" / "junction-in", allowed.path());
  bridge::FolderScope scope({allowed.path()});
  std::error_code ec;
  // Check answers with resolved paths, so the expected ones are built on the resolved root and not
  // on the name TempDir gave.
  const fs::path root = platform::WeaklyCanonical(allowed.path(), ec);
  ASSERT_FALSE(ec);

  struct Case {
    std::string path;
    std::optional<fs::path> allowed_as;  // nullopt: refused
  };
  // The capitals come back in the spelling on disk, and the inner junction leads back to the root.
  // The outer junction is refused both for an existing file and for one yet to be made, so the
  // parent has to be resolved too. The ".." path climbs out of the folder, and "-sibling" begins
  // with the root's text without lying in it, which a plain prefix comparison would accept.
  for (const Case& c : {
           Case{Upper(Utf8FromPath(allowed / "inside.txt")), root / "inside.txt"},
           Case{Upper(Utf8FromPath(allowed.path())) + "\\NEW.TXT", std::nullopt},  // compared below
           Case{Utf8FromPath(allowed / "sub" / "junction-in" / "inside.txt"), root / "inside.txt"},
           Case{Utf8FromPath(allowed / "junction-out" / "secret.txt"), std::nullopt},
           Case{Utf8FromPath(allowed / "junction-out" / "new.txt"), std::nullopt},
           Case{Utf8FromPath(allowed / "sub" / ".." / ".." / outside.path().filename() / "secret.txt"), std::nullopt},
           Case{Utf8FromPath(root) + "-sibling\\x", std::nullopt},
       }) {
    // Handled apart and left with continue, or the nullopt in its row would be taken for a
    // refusal.
    if (c.path.ends_with("\\NEW.TXT")) {
      // Not existing yet: its capitals are kept, and it is inside.
      EXPECT_TRUE(platform::SameEntryName(scope.Check(c.path).parent_path(), root)) << c.path;
      continue;
    }
    if (c.allowed_as) {
      EXPECT_EQ(scope.Check(c.path), *c.allowed_as) << c.path;
    } else {
      EXPECT_THROW(scope.Check(c.path), bridge::CommandError) << c.path;
    }
  }
}

// The page's UTF-8 texts through the bridge's file commands: folders and files with non-ASCII
// names are made, listed and read back, and exist on disk under their UTF-16 names.
TEST(WindowsBridge, CarriesNonAsciiFolderNamesEndToEnd) {
  test::TempDir temp;
  const fs::path root = temp.path() / L"Hélène";
  fs::create_directories(root);
  app::Host host;
  // Tasks run on the spot, so the reply is there when Handle returns and the lambda below can
  // parse it at once. The key "k" is the one each message must carry.
  host.bridge = std::make_unique<bridge::Bridge>("k", app::kOrigin, std::set<std::string>{},
                                                 [](std::function<void()> task) { task(); });
  app::RegisterFacilities(host);
  // The names exist only after RegisterFacilities; the bridge starts with an empty allowed set, so
  // each registered command is then allowed.
  const std::vector<std::string> names = host.bridge->Names();
  host.bridge->SetAllowed(std::set<std::string>(names.begin(), names.end()));
  host.folders.emplace(std::vector<fs::path>{root});
  auto call = [&](const char* cmd, json::object args) {
    std::string reply;
    host.bridge->Handle("halovarde://app/index.html",
                        json::serialize(json::object{{"key", "k"}, {"cmd", cmd}, {"args", std::move(args)}}),
                        [&](std::string r) { reply = std::move(r); });
    return json::parse(reply);
  };
  const std::string folder = Utf8FromPath(root) + "\\\xC3\x89l\xC3\xA9ments";  // Éléments
  const std::string file = folder + "\\note \xC3\xA9t\xC3\xA9.txt";           // note été.txt
  EXPECT_EQ(call("fs.mkdir", {{"path", folder}}), json::parse(R"({"ok":true,"value":null})"));
  EXPECT_EQ(call("fs.write_text_file", {{"path", file}, {"contents", "caf\xC3\xA9"}}),
            json::parse(R"({"ok":true,"value":null})"));
  // Looks on disk under wide names, past the bridge: a wrong conversion used for both writing and
  // reading would still pass the other checks.
  EXPECT_TRUE(fs::exists(root / L"Éléments" / L"note été.txt"));
  EXPECT_EQ(call("fs.read_text_file", {{"path", file}}).at("value"), "caf\xC3\xA9");
  const json::value listing = call("fs.read_dir", {{"path", folder}});
  ASSERT_EQ(listing.at("value").as_array().size(), 1u);
  EXPECT_EQ(listing.at("value").at(0).at("name"), "note \xC3\xA9t\xC3\xA9.txt");
  EXPECT_EQ(call("path.basename", {{"path", file}}).at("value"), "note \xC3\xA9t\xC3\xA9.txt");
  // Upper changes the ASCII letters alone, so this finds the folder by the file system's disregard
  // for case.
  EXPECT_EQ(call("fs.exists", {{"path", Upper(folder)}}).at("value"), true);
}

// The test certificate's root is unknown to the system: the decision accepts exactly that
// refusal (an untrusted root) and keeps every other answer of WinVerifyTrust.
LONG TrustTheTestRoot(HANDLE file, const std::wstring& path) {
  const LONG status = platform::win::SystemTrust(file, path);
  // A chain that stops before a known root can be reported by either code. A bad digest or a
  // missing signature is passed on, so the tampered and unsigned fixtures are still refused.
  return status == CERT_E_UNTRUSTEDROOT || status == CERT_E_CHAINING ? ERROR_SUCCESS : status;
}

class WindowsAuthenticode : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = platform::Env("HALOVARDE_TEST_AUTHENTICODE_DIR");
    // A failed ASSERT in SetUp keeps the test's body from running, so no test works with an empty
    // fixture folder.
    ASSERT_TRUE(dir) << "HALOVARDE_TEST_AUTHENTICODE_DIR names the signed fixtures";
    fixtures_ = PathFromUtf8(*dir);
  }
  // Gives "" when the installer is accepted, else the text of the refusal.
  std::string Refusal(const char* name) {
    try {
      platform::win::VerifyAuthenticode(fixtures_ / name, L"Halovarde Test", TrustTheTestRoot);
      return "";
    } catch (const bridge::CommandError& e) {
      return e.what();
    }
  }
  fs::path fixtures_;
};

TEST_F(WindowsAuthenticode, RefusesUnsignedTamperedAndOtherPublishersInstallers) {
  struct Case {
    const char* file;
    std::string refusal;
  };
  // A missing file is answered like an unsigned one. The other publisher's file gets past the
  // signature check and fails on the name. The accepted signed.exe shows that the refusals do not
  // come from the setup itself.
  for (const Case& c : {Case{"unsigned.exe", update::kNoSignature}, Case{"tampered.exe", update::kBadSignature},
                        Case{"other-publisher.exe", platform::win::kUnknownPublisher}, Case{"missing.exe", update::kNoSignature},
                        Case{"signed.exe", ""}}) {
    EXPECT_EQ(Refusal(c.file), c.refusal) << c.file;
  }
}

TEST_F(WindowsAuthenticode, NobodyChangesTheCheckedInstallerBeforeItRuns) {
  test::TempDir dir;
  const fs::path copy = dir / "Halovarde-Setup.exe";
  // A copy is checked because the check keeps hold of the file afterwards, and the fixture is
  // needed by other tests.
  fs::copy_file(fixtures_ / "signed.exe", copy);
  const std::string bytes = platform::win::VerifyAuthenticode(copy, L"Halovarde Test", TrustTheTestRoot);
  EXPECT_EQ(bytes, test::ReadAll(fixtures_ / "signed.exe"));
  // The writer shares reading and writing, so its own share mode cannot be what stops it: the
  // refusal comes from the file still being held open without write sharing.
  HANDLE writer = CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  // Deleting and moving both need delete access, which the holder must not share either.
  EXPECT_FALSE(DeleteFileW(copy.c_str()));
  EXPECT_FALSE(MoveFileW(copy.c_str(), (dir / "moved.exe").c_str()));
  EXPECT_EQ(test::ReadAll(copy), bytes);  // readers (the system's loader) still may
}

TEST_F(WindowsAuthenticode, RunInstallerStartsNothingTheSystemDoesNotTrust) {
  int started = 0;
  update::InstallerLaunch launch = update::PlatformInstallerLaunch();
  launch.program_path = [] { return fs::path("C:\\Program Files\\Halovarde\\halovarde.exe"); };
  // Counts the starts in place of running anything, so the test sees whether the check let the
  // installer through.
  launch.start = [&](const fs::path&, const std::string&, const fs::path&) { ++started; };
  for (const char* file : {"unsigned.exe", "tampered.exe", "signed.exe"}) {  // the test root is not the system's
    EXPECT_THROW(update::RunInstaller(fixtures_ / file, {}, launch), bridge::CommandError) << file;
  }
  EXPECT_EQ(started, 0);
  // With the test root accepted, the same signed.exe that was refused above is started, so the
  // system's trust was the only thing in its way.
  launch.check = [](const fs::path& installer) {
    return platform::win::VerifyAuthenticode(installer, L"Halovarde Test", TrustTheTestRoot);
  };
  update::RunInstaller(fixtures_ / "signed.exe", {}, launch);  // no Ed25519 key needed
  EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace halovarde
