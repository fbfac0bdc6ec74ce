// Operating-system services the host needs besides the window: well-known folders, starting
// programs, the default handler for links, and the protected store for secrets. Thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halovarde::platform {

// The application's own folders (created on demand by the caller) and the user's folders.
struct Folders {
  std::filesystem::path config, data, local_data, cache, log, temp, downloads;
};
// Folders for the application identifier (e.g. "fr.halovarde.desktop").
Folders StandardFolders(const std::string& identifier);

// The running program's own path; throws std::runtime_error with the system's error text.
std::filesystem::path ExecutablePath();

// Starts `program` with `args`, detached: the host does not wait for it and keeps no handle; the
// child outlives the host. Throws std::runtime_error with the system's error text.
void LaunchDetached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Runs `first` with `first_args` to its end, waits `pause_seconds`, then starts `then` without
// arguments; all of it detached from the host. Throws std::runtime_error when it cannot start.
void LaunchSequence(const std::filesystem::path& first, const std::vector<std::string>& first_args,
                    int pause_seconds, const std::filesystem::path& then);

// Opens a URL with the system's default handler. Throws std::runtime_error on failure.
void OpenWithDefaultHandler(const std::string& url);

// Finds an executable on PATH; empty when none.
std::filesystem::path FindOnPath(const std::string& name);

// The protected store: secrets kept by the platform's keyring, never in a plain file.
// Each throws std::runtime_error with the keyring's error text. None waits for the user: on
// Linux a locked (or missing) default keyring fails at once with kStoreLocked, and the page
// keeps its tokens in memory.
inline constexpr const char* kStoreLocked = "trousseau verrouillé : la session reste en mémoire";
void SecretSet(const std::string& key, const std::string& value);
std::optional<std::string> SecretGet(const std::string& key);
void SecretDelete(const std::string& key);

// Environment variable in UTF-8, or nullopt when unset.
std::optional<std::string> Env(const char* name);

// The program's arguments in UTF-8, the program first. Linux: argv as given. Windows: the wide
// command line (argv there is in the ANSI code page).
std::vector<std::string> CommandLine(int argc, char** argv);

// The system's name for this PC; nullopt when it has none.
std::optional<std::string> HostName();

// The machine-wide data folder of the application, for every user of the PC: /var/lib/halovarde
// on Linux, the ProgramData known folder joined with Halovarde on Windows.
std::filesystem::path MachineDataFolder();

// `path` (absolute) with every link of its existing part resolved (Windows: symbolic links and
// junctions, through the final path of an open handle) and "." and ".." removed from the rest.
// Sets `ec` when the existing part cannot be resolved.
std::filesystem::path WeaklyCanonical(const std::filesystem::path& path, std::error_code& ec);

// Whether two names of one folder level name the same entry: byte for byte on Linux,
// case-insensitively (the file system's ordinal rule) on Windows.
bool SameEntryName(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace halovarde::platform
