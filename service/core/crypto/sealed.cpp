/*
 * Seals a secret into one printable string and opens it again. Both directions rely on the same
 * byte layout (nonce, authentication tag, ciphertext), so a change to one must be made in the
 * other. A key of the wrong length makes Seal throw but Unseal return nothing.
 */
#include "core/crypto/sealed.h"

#include <sodium.h>

#include <stdexcept>

#include "core/crypto/encoding.h"

namespace halovarde::crypto {
namespace {
constexpr std::string_view kPrefix = "v1.";
const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

std::string Seal(std::string_view key, std::string_view plaintext) {
  if (key.size() != crypto_secretbox_KEYBYTES) throw std::invalid_argument("encryption key must be 32 bytes");
  // A 5-byte secret makes 24 + 16 + 5 = 45 bytes, so 60 base64 characters after the prefix.
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plaintext.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(box.data());
  randombytes_buf(out, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, Bytes(plaintext), plaintext.size(), out, Bytes(key));
  return std::string(kPrefix) + Base64UrlEncode(box);
}

std::optional<std::string> Unseal(std::string_view key, std::string_view sealed) {
  if (key.size() != crypto_secretbox_KEYBYTES || sealed.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  auto box = Base64UrlDecode(sealed.substr(kPrefix.size()));
  // Without this check the size subtractions below could wrap for a short box; exactly 40 bytes is
  // an empty secret.
  if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  std::string_view nonce(box->data(), crypto_secretbox_NONCEBYTES);
  std::string_view cipher(box->data() + nonce.size(), box->size() - nonce.size());
  std::string plain(cipher.size() - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), Bytes(cipher), cipher.size(),
                                 Bytes(nonce), Bytes(key)) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace halovarde::crypto
