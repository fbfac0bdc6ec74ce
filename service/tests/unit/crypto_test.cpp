// Sealed values: what the service stores encrypted and must read back.
#include <gtest/gtest.h>

#include "core/crypto/sealed.h"

namespace halovarde::crypto {
namespace {

const std::string kKey(32, 'k');

TEST(Sealed, OpensOnlyWithTheKeyAndUnaltered) {
  std::string sealed = Seal(kKey, "secret value");
  EXPECT_EQ(sealed.find("secret"), std::string::npos);
  EXPECT_NE(Seal(kKey, "secret value"), sealed);  // fresh nonce each time
  EXPECT_EQ(*Unseal(kKey, sealed), "secret value");
  EXPECT_FALSE(Unseal(std::string(32, 'x'), sealed));
  std::string altered = sealed;
  altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(Unseal(kKey, altered));
  EXPECT_FALSE(Unseal(kKey, ""));
  EXPECT_FALSE(Unseal(kKey, "v1."));
}

}  // namespace
}  // namespace halovarde::crypto

