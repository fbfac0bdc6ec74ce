#include "core/http/api_error.h"

#include <boost/json.hpp>

namespace halovarde::http {
namespace json = boost::json;

json::value ApiError::ToJson() const {
  return {{"error", {{"code", code_}, {"message", message_}, {"details", details_}}}};
}

ApiError ApiError::BadRequest(std::string message, std::string code) {
  return {400, std::move(code), std::move(message)};
}
ApiError ApiError::Unauthorized(std::string code) {
  return {401, std::move(code), "Authentification requise. Reconnectez-vous."};
}
ApiError ApiError::Forbidden() {
  return {403, "FORBIDDEN", "Vous n'avez pas la permission d'effectuer cette action."};
}
ApiError ApiError::NotFound() { return {404, "NOT_FOUND", "Ressource introuvable."}; }
ApiError ApiError::Conflict(std::string code, std::string message, json::value details) {
  return {409, std::move(code), std::move(message), std::move(details)};
}

void FieldErrors::Add(const std::string& field, std::string message) {
  auto& slot = errors_[field];
  if (!slot.is_array()) slot = json::array();
  slot.as_array().emplace_back(std::move(message));
}

ApiError FieldErrors::ToError() const { return {422, "VALIDATION_ERROR", "Certains champs sont invalides.", errors_}; }

void FieldErrors::ThrowIfAny() const {
  if (errors_.empty()) return;
  throw ToError();
}

}  // namespace halovarde::http
