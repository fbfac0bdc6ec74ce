// The service's own secrets: the token signing key and the encryption key for data at rest.
// Given by setting, or generated once into the data folder (mode 0600) and read back after.
// They are never logged.
#pragma once
#include <filesystem>
#include <string>

namespace halovarde {

struct Secrets {
  std::string token_signing_key;  // 32 random bytes, raw
  std::string encryption_key;     // 32 random bytes, raw (secretbox key)
};

struct Settings;

// Throws std::runtime_error when a secret file is unreadable, has the wrong size, or is readable
// by other users.
Secrets LoadOrCreateSecrets(const Settings& settings);

}  // namespace halovarde
