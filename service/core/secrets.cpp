/*
 * Produces the service's two raw 32-byte keys, each from a hexadecimal setting, an existing key
 * file, or a newly generated one, in that order. LoadOrCreateSecrets starts libsodium before any
 * key is resolved, because decoding and random generation both use it. It then prepares the
 * directory and resolves the two keys independently, so one may come from a setting and the other
 * from disk. Failures throw, so no partly filled Secrets is returned.
 */
#include "core/secrets.h"

#include <sodium.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "core/config.h"
#include "core/ids.h"

namespace halovarde {
namespace {

constexpr std::size_t kKeyBytes = 32;

// A setting holds the key as 64 hexadecimal digits.
std::string FromSetting(const std::string& hex, const char* name) {
  std::string raw(kKeyBytes, '\0');
  std::size_t len = 0;
  // The exact length is checked first, and the null ignore set refuses separators: 64 digits give
  // 32 bytes, while "ab:cd…" fails.
  if (hex.size() != kKeyBytes * 2 ||
      sodium_hex2bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), hex.data(), hex.size(),
                     nullptr, &len, nullptr) != 0 ||
      len != kKeyBytes)
    throw std::runtime_error(std::string(name) + " must be 64 hexadecimal digits");
  return raw;
}

std::string ReadKeyFile(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) throw std::runtime_error("cannot read " + file.string());
  // Any group or other permission bit refuses the file, even execute: 0600 passes, 0640 does not.
  if (st.st_mode & (S_IRWXG | S_IRWXO))
    throw std::runtime_error(file.string() + " must not be readable by other users (chmod 600)");
  std::ifstream in(file, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), {});
  if (raw.size() != kKeyBytes) throw std::runtime_error(file.string() + " does not hold a key");
  return raw;
}

// Created with O_EXCL so two instances starting together cannot both write a different key.
std::string CreateKeyFile(const std::filesystem::path& file) {
  std::string raw(kKeyBytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::filesystem::path tmp = file;
  tmp += ".tmp-" + NewUuid();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  // The bytes are flushed to disk before link gives them their final name, so a key file never
  // appears half written.
  bool ok = ::write(fd, raw.data(), raw.size()) == static_cast<ssize_t>(raw.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // Unlike rename, link fails when the target exists, so a key already in place is never replaced;
  // the loser of the race reads and adopts it.
  if (!ok || ::link(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    if (std::filesystem::exists(file)) return ReadKeyFile(file);  // the other instance won
    throw std::runtime_error("cannot write " + file.string());
  }
  ::unlink(tmp.c_str());
  return raw;
}

std::string Resolve(const std::string& setting, const char* name, const std::filesystem::path& file) {
  if (!setting.empty()) return FromSetting(setting, name);
  if (std::filesystem::exists(file)) return ReadKeyFile(file);
  return CreateKeyFile(file);
}

}  // namespace

Secrets LoadOrCreateSecrets(const Settings& settings) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  auto dir = settings.data_dir / "secrets";
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  Secrets s;
  s.token_signing_key = Resolve(settings.token_signing_key, "HALOVARDE_TOKEN_SIGNING_KEY",
                                dir / "token-signing.key");
  s.encryption_key = Resolve(settings.encryption_key, "HALOVARDE_ENCRYPTION_KEY", dir / "encryption.key");
  return s;
}

}  // namespace halovarde
