// What the test run's log scan needs from the service tests (scripts/test.sh sets both):
// HALOVARDE_TEST_SECRETS_FILE names a file every secret a fixture creates or receives is appended
// to ("<kind>\t<value>" lines), HALOVARDE_TEST_LOG_DIR a folder the service's log of each test
// process is written to. Unset, both do nothing.
#pragma once
#include <string_view>

namespace halovarde::testing {

// Appends `value` (a token, password, TOTP secret, mailed-link token or key) to the secrets file.
// Thread-safe; empty values are ignored.
void RecordSecret(std::string_view kind, std::string_view value);

// Sends the process's log to a file of the log folder as well, once per process.
void CaptureServiceLog();

// Records the secrets found in a JSON request or response body (tokens, passwords, TOTP secrets),
// and in a request's Authorization and refresh-token headers.
void RecordSecretsInBody(std::string_view body);
void RecordSecretHeader(std::string_view name, std::string_view value);

}  // namespace halovarde::testing
