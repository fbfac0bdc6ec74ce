// run_installer: checks a downloaded installer and starts it, then the (updated) program.
// Windows: Authenticode check (platform::PlatformInstallerCheck), then PowerShell runs the installer elevated and silent ("/S"),
// waits, sleeps one second and starts the program again. Linux: an Ed25519 detached signature
// "<installer>.sig" checked against the build's public key, then the same sequence through the
// platform launcher, without elevation.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/installer.h"

namespace halovarde::update {

inline constexpr const char* kNoKey = "installeur refusé : aucune clé de vérification configurée";
inline constexpr const char* kNoSignature = "installeur refusé : signature absente";
inline constexpr const char* kBadSignature = "installeur refusé : signature invalide";

// The build's public key (32 bytes) from its hex form; empty when the build has none.
std::vector<std::uint8_t> PublicKeyFromHex(std::string_view hex);

// Checks `installer` against "<installer>.sig" (64 raw bytes, or their Base64 form) with the
// Ed25519 `public_key` and answers the checked bytes. Throws bridge::CommandError with one of the
// refusals above.
std::string VerifyInstallerSignature(const std::filesystem::path& installer, const std::vector<std::uint8_t>& public_key);

struct InstallerLaunch {
  std::function<std::filesystem::path()> program_path;  // the running program
  // Starts the sequence: the installer (its checked bytes given) with {"/S"}, wait, pause, program.
  std::function<void(const std::filesystem::path& installer, const std::string& checked_bytes,
                     const std::filesystem::path& program)>
      start;
  // The platform's own check, in place of the Ed25519 signature when set.
  platform::InstallerCheck check;
};

// The whole command: check (launch.check when set, else the Ed25519 signature against
// `public_key`), find the program, start without waiting. Throws bridge::CommandError.
void RunInstaller(const std::filesystem::path& installer, const std::vector<std::uint8_t>& public_key,
                  const InstallerLaunch& launch);

// The platform's launch: the running program, platform::StartInstaller and
// platform::PlatformInstallerCheck (platform/installer.h).
InstallerLaunch PlatformInstallerLaunch();

}  // namespace halovarde::update
