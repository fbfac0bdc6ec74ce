/*
 * Hashes and checks passwords with libsodium, and makes and judges new ones. HashPassword and
 * VerifyPassword both take a slot from one process-wide semaphore before the costly work, so they
 * share its limit. SpendPasswordCheckTime goes through VerifyPassword with a fixed hash, so it
 * queues and costs like a real check.
 */
#include "core/crypto/password.h"

#include <sodium.h>

#include <semaphore>
#include <stdexcept>

namespace halovarde::crypto {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";
static_assert(kAlphabet.size() == 55);

std::size_t CodePoints(std::string_view text) {
  std::size_t n = 0;
  // Counts all but UTF-8 continuation bytes (10xxxxxx): "é" is 0xC3 0xA9 and counts once.
  for (unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

// Holds one of the hashing slots for its lifetime.
class HashingSlot {
 public:
  HashingSlot() { Slots().acquire(); }
  ~HashingSlot() { Slots().release(); }
  HashingSlot(const HashingSlot&) = delete;
  HashingSlot& operator=(const HashingSlot&) = delete;

 private:
  static std::counting_semaphore<>& Slots() {
    static std::counting_semaphore<> slots(4);
    return slots;
  }
};

const std::string& DummyHash() {
  // Made once, on first use; HashPassword has given its slot back before VerifyPassword asks for
  // one, so no thread holds two.
  static const std::string kHash = HashPassword("halovarde-timing-equaliser");
  return kHash;
}

}  // namespace

std::string HashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  HashingSlot slot;
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool VerifyPassword(std::string_view password, const std::string& stored_hash) {
  // The stored text plus its NUL must fit in crypto_pwhash_STRBYTES; other values are refused
  // before waiting for a slot.
  if (stored_hash.empty() || stored_hash.size() >= crypto_pwhash_STRBYTES) return false;
  HashingSlot slot;
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

void SpendPasswordCheckTime(std::string_view password) { (void)VerifyPassword(password, DummyHash()); }

std::optional<std::string> PasswordRuleViolation(std::string_view password) {
  std::size_t n = CodePoints(password);
  if (n < kMinPasswordChars) return "Le mot de passe doit faire au moins 12 caractères.";
  if (n > kMaxPasswordChars) return "Le mot de passe ne doit pas dépasser 256 caractères.";
  return std::nullopt;
}

std::string GeneratePassword(std::size_t length) {
  std::string out;
  out.reserve(length);
  // randombytes_uniform keeps the draw even; the plain remainder of a random byte by 55 would
  // favour some characters.
  for (std::size_t i = 0; i < length; ++i)
    out.push_back(kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))]);
  return out;
}

}  // namespace halovarde::crypto
