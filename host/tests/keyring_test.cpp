// The protected store against a real Secret Service: a gnome-keyring daemon of its own, in a
// D-Bus session of its own, with a throw-away keyring folder (see host/tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/system.h"

namespace halovarde::platform {
namespace {

// Locks the default collection as the desktop does after a while or on demand.
void LockDefaultCollection() {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
  ASSERT_NE(collection, nullptr);
  GList* objects = g_list_append(nullptr, collection);
  EXPECT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr), 1);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
}

std::string Failure(const std::function<void()>& call) {
  try {
    call();
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

TEST(ProtectedStore, KeepsSecretsWhileUnlockedAndFailsAtOnceWhenLocked) {
  SecretSet("halovarde_test_token", "t0k3n");
  EXPECT_EQ(SecretGet("halovarde_test_token"), "t0k3n");
  SecretDelete("halovarde_test_token");
  EXPECT_EQ(SecretGet("halovarde_test_token"), std::nullopt);
  SecretSet("halovarde_test_token", "t0k3n");

  LockDefaultCollection();
  // Without the check each of these would wait for an unlock prompt nobody answers.
  EXPECT_EQ(Failure([] { SecretGet("halovarde_test_token"); }), kStoreLocked);
  EXPECT_EQ(Failure([] { SecretSet("halovarde_test_token", "other"); }), kStoreLocked);
  EXPECT_EQ(Failure([] { SecretDelete("halovarde_test_token"); }), kStoreLocked);
}

}  // namespace
}  // namespace halovarde::platform
