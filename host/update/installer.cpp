/*
 * Refuses or launches an installer, depending on a check made before anything starts. RunInstaller
 * gets the checked bytes from the platform's own check when one is set, otherwise from
 * VerifyInstallerSignature, then looks up the program path and hands all three to the launch
 * callback. PublicKeyFromHex reports a missing or malformed key as an empty vector, which
 * VerifyInstallerSignature turns into the kNoKey refusal.
 */
#include "update/installer.h"

#include <sodium.h>

#include <cctype>

#include "bridge/bridge.h"
#include "common/files.h"
#include "platform/installer.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace halovarde::update {

std::vector<std::uint8_t> PublicKeyFromHex(std::string_view hex) {
  std::vector<std::uint8_t> key(crypto_sign_PUBLICKEYBYTES);
  std::size_t len = 0;
  // Needs exactly 64 hex digits for the 32-byte key: with no ignore set, a separator or space
  // makes the decoder fail.
  if (hex.size() != key.size() * 2 ||
      sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &len, nullptr) != 0 ||
      len != key.size()) {
    return {};
  }
  return key;
}

std::string VerifyInstallerSignature(const fs::path& installer, const std::vector<std::uint8_t>& public_key) {
  if (sodium_init() < 0 || public_key.size() != crypto_sign_PUBLICKEYBYTES) throw bridge::CommandError(kNoKey);
  fs::path sig_path = installer;
  sig_path += ".sig";
  auto sig = ReadFileBytes(sig_path);
  if (!sig) throw bridge::CommandError(kNoSignature);
  std::string raw = *sig;
  // A 64-byte file is taken as the raw signature and left untrimmed, since its last byte may
  // happen to equal a whitespace code. The padded Base64 form has 88 characters, so size tells the
  // two apart.
  if (raw.size() != crypto_sign_BYTES) {
    // The decoder gets no characters to ignore, so a trailing newline would make it fail.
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
  return std::move(*content);
}

void RunInstaller(const fs::path& installer, const std::vector<std::uint8_t>& public_key,
                  const InstallerLaunch& launch) {
  const std::string checked = launch.check ? launch.check(installer) : VerifyInstallerSignature(installer, public_key);
  fs::path program;
  try {
    program = launch.program_path();
    launch.start(installer, checked, program);
  } catch (const bridge::CommandError&) {
    // Keeps the refusal as it is; other standard exceptions are rewrapped below with their text.
    throw;
  } catch (const std::exception& e) {
    throw bridge::CommandError(e.what());
  }
}

InstallerLaunch PlatformInstallerLaunch() {
  InstallerLaunch launch;
  launch.program_path = [] { return platform::ExecutablePath(); };
  launch.start = platform::StartInstaller;
  launch.check = platform::PlatformInstallerCheck();
  return launch;
}

}  // namespace halovarde::update
