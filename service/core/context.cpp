/*
 * Resolves the caller and the connection on demand, so an absent principal or a busy pool shows at
 * first use.
 */
#include "core/context.h"

#include "core/http/api_error.h"

namespace halovarde {

const Principal& Context::user() const {
  if (!principal_) throw http::ApiError::Unauthorized();
  return *principal_;
}

db::Connection& Context::db() {
  if (!conn_) conn_.emplace(services_.database->Acquire());
  return **conn_;
}

}  // namespace halovarde
