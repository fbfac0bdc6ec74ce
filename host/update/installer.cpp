#include "update/installer.h"

#include <sodium.h>
#include <sys/stat.h>

#include "bridge/bridge.h"
#include "common/files.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace halovarde::update {

std::string QuotePowerShell(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::vector<std::string> PowerShellArguments(std::string_view installer, std::string_view program) {
  const std::string script = "Start-Process -FilePath " + QuotePowerShell(installer) +
                             " -ArgumentList '/S' -Verb RunAs -Wait; Start-Sleep -Seconds 1; Start-Process -FilePath " +
                             QuotePowerShell(program);
  return {"-NoProfile", "-WindowStyle", "Hidden", "-Command", script};
}

std::vector<std::uint8_t> PublicKeyFromHex(std::string_view hex) {
  std::vector<std::uint8_t> key(crypto_sign_PUBLICKEYBYTES);
  std::size_t len = 0;
  if (hex.size() != key.size() * 2 ||
      sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &len, nullptr) != 0 ||
      len != key.size()) {
    return {};
  }
  return key;
}

void VerifyInstallerSignature(const fs::path& installer, const std::vector<std::uint8_t>& public_key) {
  if (sodium_init() < 0 || public_key.size() != crypto_sign_PUBLICKEYBYTES) throw bridge::CommandError(kNoKey);
  fs::path sig_path = installer;
  sig_path += ".sig";
  auto sig = ReadFileBytes(sig_path);
  if (!sig) throw bridge::CommandError(kNoSignature);
  std::string raw = *sig;
  if (raw.size() != crypto_sign_BYTES) {
    std::string text(raw);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    raw.assign(crypto_sign_BYTES, '\0');
    std::size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), text.data(), text.size(),
                          nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len != crypto_sign_BYTES) {
      throw bridge::CommandError(kBadSignature);
    }
  }
  auto content = ReadFileBytes(installer);
  if (!content) throw bridge::CommandError(kNoSignature);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(raw.data()),
                                  reinterpret_cast<const unsigned char*>(content->data()), content->size(),
                                  public_key.data()) != 0) {
    throw bridge::CommandError(kBadSignature);
  }
}

void RunInstaller(const fs::path& installer, const std::vector<std::uint8_t>& public_key,
                  const InstallerLaunch& launch) {
  VerifyInstallerSignature(installer, public_key);
  fs::path program;
  try {
    program = launch.program_path();
    launch.start(installer, program);
  } catch (const bridge::CommandError&) {
    throw;
  } catch (const std::exception& e) {
    throw bridge::CommandError(e.what());
  }
}

InstallerLaunch PlatformInstallerLaunch() {
  InstallerLaunch launch;
  launch.program_path = [] { return platform::ExecutablePath(); };
  launch.start = [](const fs::path& installer, const fs::path& program) {
#ifdef _WIN32
    platform::LaunchDetached("powershell", PowerShellArguments(installer.string(), program.string()));
#else
    // The downloaded file carries no execute bit; its signature has just been checked.
    chmod(installer.c_str(), 0700);
    platform::LaunchSequence(installer, {"/S"}, 1, program);
#endif
  };
  return launch;
}

}  // namespace halovarde::update
