// Request targets as they may appear in logs: values of credential-like query parameters
// (token, key, password, secret, code, signature…) and the token segment of paths that carry
// one (invitation, reset and public links) are replaced by "***".
#pragma once
#include <string>
#include <string_view>

namespace halovarde::http {

std::string RedactTarget(std::string_view target);

}  // namespace halovarde::http
