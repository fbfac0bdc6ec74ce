// Sealed values (what the service stores encrypted and must read back) and passwords: their
// rules, hashes and generated ones.
#include <gtest/gtest.h>

#include "core/crypto/password.h"
#include "core/crypto/sealed.h"

namespace halovarde::crypto {
namespace {

// The wrong key used below is also 32 bytes long, so it is refused for its content and not its
// length.
const std::string kKey(32, 'k');

TEST(Sealed, OpensOnlyWithTheKeyAndUnaltered) {
  std::string sealed = Seal(kKey, "secret value");
  EXPECT_EQ(sealed.find("secret"), std::string::npos);
  EXPECT_NE(Seal(kKey, "secret value"), sealed);  // fresh nonce each time
  EXPECT_EQ(*Unseal(kKey, sealed), "secret value");
  EXPECT_FALSE(Unseal(std::string(32, 'x'), sealed));
  std::string altered = sealed;
  // Picks 'B' when the character already is 'A', so the text really changes.
  altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(Unseal(kKey, altered));
  // Input too short to hold a sealed value gives an empty result, not an exception.
  EXPECT_FALSE(Unseal(kKey, ""));
  EXPECT_FALSE(Unseal(kKey, "v1."));
}

// The accepted range is 12 to 256 characters. Eleven "é" would pass a count of bytes, which is why
// that row is there.
TEST(Passwords, RulesCountCharactersNotBytes) {
  struct Case {
    std::string password;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"", false},
      {std::string(11, 'a'), false},
      {std::string(12, 'a'), true},
      {"ééééééééééé", false},  // 11 characters, 22 bytes
      {"éééééééééééé", true},
      {std::string(256, 'a'), true},
      {std::string(257, 'a'), false},
  };
  // A violation is a message and its absence means accepted, hence the negation.
  for (const auto& c : cases) EXPECT_EQ(!PasswordRuleViolation(c.password), c.ok) << c.password.size() << " bytes";
  EXPECT_EQ(*PasswordRuleViolation("court"), "Le mot de passe doit faire au moins 12 caractères.");
}

TEST(Passwords, HashesAreArgon2idAndVerify) {
  std::string hash = HashPassword("correct horse battery");
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_NE(HashPassword("correct horse battery"), hash);  // salted
  EXPECT_TRUE(VerifyPassword("correct horse battery", hash));
  EXPECT_FALSE(VerifyPassword("correct horse batterY", hash));
  // An empty or broken stored hash counts as a wrong password and does not throw.
  EXPECT_FALSE(VerifyPassword("correct horse battery", ""));
  EXPECT_FALSE(VerifyPassword("correct horse battery", "$argon2id$garbage"));
}

TEST(Passwords, GeneratedOnesAvoidLookAlikes) {
  std::string p = GeneratePassword();
  EXPECT_EQ(p.size(), 16u);
  EXPECT_EQ(p.find_first_of("IOilo01"), std::string::npos);
  // A generated password must itself pass the rules applied to typed ones.
  EXPECT_FALSE(PasswordRuleViolation(p));
  EXPECT_NE(GeneratePassword(), p);
}

}  // namespace
}  // namespace halovarde::crypto

