// sign-release: makes and uses the Ed25519 key pair that signs desktop installers.
//   sign-release keygen SECRET_KEY_FILE       writes the secret key (mode 0600), prints the
//                                             public key in hex (the host's build setting
//                                             HALOVARDE_INSTALLER_PUBLIC_KEY)
//   sign-release sign SECRET_KEY_FILE FILE    writes FILE.sig, the detached signature in Base64
//   sign-release publish SECRET_KEY_FILE INSTALLER RELEASES_DIR VERSION [--required] [--changelog TEXT]
//                                             signs INSTALLER and lays it out as a release of the
//                                             service's catalogue (RELEASES_DIR/halovarde-VERSION/)
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the exit status 1, so a caller can report and leave in one statement; main keeps 2 for
// wrong usage.
int Fail(const std::string& message) {
  std::cerr << "sign-release: " << message << "\n";
  return 1;
}

// Reads raw bytes, with no newline translation. An empty file still yields true and an empty
// string, so Sign has to check the key's length itself.
bool ReadFile(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

int Keygen(const fs::path& secret_file) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  // O_EXCL makes the open fail if the path exists, so an earlier key is never overwritten. Passing
  // 0600 here means the file never exists with wider permissions.
  int fd = ::open(secret_file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return Fail("cannot create " + secret_file.string() + " (it must not exist yet)");
  // The key is stored as bare bytes without header or encoding, the form Sign expects when it
  // compares the file's size.
  bool ok = ::write(fd, sk, sizeof sk) == static_cast<ssize_t>(sizeof sk);
  ::close(fd);
  // Wiped before ok is tested, so the failure path clears the key too.
  sodium_memzero(sk, sizeof sk);
  if (!ok) return Fail("cannot write " + secret_file.string());
  // Two digits per byte plus the terminating NUL: 32 * 2 + 1 = 65.
  char hex[crypto_sign_PUBLICKEYBYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
  std::cout << hex << "\n";
  return 0;
}

int Sign(const fs::path& secret_file, const fs::path& file) {
  std::string sk, content;
  if (!ReadFile(secret_file, sk) || sk.size() != crypto_sign_SECRETKEYBYTES) return Fail("not a secret key: " + secret_file.string());
  if (!ReadFile(file, content)) return Fail("cannot read " + file.string());
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                       reinterpret_cast<const unsigned char*>(sk.data()));
  sodium_memzero(sk.data(), sk.size());
  // The encoded length includes a NUL: a 64-byte signature gives 88 characters, so the buffer
  // holds 89. The resize below cuts it back to 88, keeping the NUL out of the file.
  std::string b64(sodium_base64_ENCODED_LEN(sizeof sig, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), sig, sizeof sig, sodium_base64_VARIANT_ORIGINAL);
  b64.resize(std::char_traits<char>::length(b64.c_str()));
  // The suffix is added to the full name, so setup.exe gives setup.exe.sig.
  std::ofstream(fs::path(file.string() + ".sig"), std::ios::binary) << b64 << "\n";
  return 0;
}

// Quotes and escapes s for release.json. Control characters other than newline become spaces, so a
// tab is not preserved. The unsigned cast keeps UTF-8 bytes from 0x80 up from comparing as
// negative and being blanked where char is signed.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (static_cast<unsigned char>(c) < 0x20) out += ' ';
    else out += c;
  }
  return out + "\"";
}

// release.json is written last, so a failed signing returns before it is written, though the
// copied installer stays. Publishing the same version again reuses the directory and overwrites
// its files.
int Publish(const fs::path& secret_file, const fs::path& installer, const fs::path& releases, const std::string& version,
            bool required, const std::string& changelog) {
  fs::path dir = releases / ("halovarde-" + version);
  fs::create_directories(dir);
  fs::path target = dir / installer.filename();
  fs::copy_file(installer, target, fs::copy_options::overwrite_existing);
  // Signs the copy, not the source, which puts the .sig beside it in the release directory.
  if (int rc = Sign(secret_file, target)) return rc;
  std::ofstream(dir / "release.json") << "{\"version\": " << JsonString(version) << ", \"platform\": \"windows\", "
                                      << "\"channel\": \"stable\", \"required\": " << (required ? "true" : "false")
                                      << ", \"changelog\": " << JsonString(changelog)
                                      << ", \"installer\": " << JsonString(installer.filename().string()) << "}\n";
  std::cout << dir.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede any other libsodium call. A positive result means already initialised, so only
  // negatives are errors.
  if (sodium_init() < 0) return Fail("libsodium failed to initialise");
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "keygen") return Keygen(a[1]);
  if (a.size() == 3 && a[0] == "sign") return Sign(a[1], a[2]);
  if (a.size() >= 5 && a[0] == "publish") {
    bool required = false;
    std::string changelog;
    // Options start after the command and its four positional arguments. --changelog consumes the
    // next argument; as the last one it has no text and is rejected as unknown.
    for (std::size_t i = 5; i < a.size(); ++i) {
      if (a[i] == "--required") required = true;
      else if (a[i] == "--changelog" && i + 1 < a.size()) changelog = a[++i];
      else return Fail("unknown option " + a[i]);
    }
    return Publish(a[1], a[2], a[3], a[4], required, changelog);
  }
  std::cerr << "usage: sign-release keygen SECRET_KEY_FILE\n"
               "       sign-release sign SECRET_KEY_FILE FILE\n"
               "       sign-release publish SECRET_KEY_FILE INSTALLER RELEASES_DIR VERSION [--required] [--changelog TEXT]\n";
  return 2;
}
