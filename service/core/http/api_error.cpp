#include "core/http/api_error.h"

#include <boost/json.hpp>

namespace halovarde::http {
namespace json = boost::json;

json::value ApiError::ToJson() const {
  return {{"error", {{"code", code_}, {"message", message_}, {"details", details_}}}};
}

ApiError ApiError::WithInternal(std::string detail) && {
  internal_ = std::move(detail);
  return std::move(*this);
}
ApiError ApiError::WithInternal(std::string detail) const& { return ApiError(*this).WithInternal(std::move(detail)); }

ApiError ApiError::BadRequest(std::string message, std::string code) {
  return {400, std::move(code), std::move(message)};
}
ApiError ApiError::Unauthorized(std::string code) {
  return Unauthorized(std::move(code), "Authentification requise. Reconnectez-vous.");
}
ApiError ApiError::Unauthorized(std::string code, std::string message) {
  return {401, std::move(code), std::move(message)};
}
ApiError ApiError::Forbidden() {
  return Forbidden("FORBIDDEN", "Vous n'avez pas la permission d'effectuer cette action.");
}
ApiError ApiError::Forbidden(std::string code, std::string message) { return {403, std::move(code), std::move(message)}; }
ApiError ApiError::NotFound() { return NotFound("NOT_FOUND", "Ressource introuvable."); }
ApiError ApiError::NotFound(std::string code, std::string message) { return {404, std::move(code), std::move(message)}; }
ApiError ApiError::MethodNotAllowed() {
  return {405, "METHOD_NOT_ALLOWED", "Méthode non autorisée pour cette adresse."};
}
ApiError ApiError::Conflict(std::string code, std::string message, json::value details) {
  return {409, std::move(code), std::move(message), std::move(details)};
}
ApiError ApiError::Gone(std::string code, std::string message) { return {410, std::move(code), std::move(message)}; }
ApiError ApiError::TooLarge(std::string code, std::string message) { return {413, std::move(code), std::move(message)}; }
ApiError ApiError::Validation(json::object messages_by_field, std::string message) {
  return {422, "VALIDATION_ERROR", std::move(message), std::move(messages_by_field)};
}
ApiError ApiError::Validation(const FieldErrors& errors) { return Validation(errors.by_field()); }
ApiError ApiError::Unprocessable(std::string code, std::string message, json::value details) {
  return {422, std::move(code), std::move(message), std::move(details)};
}
ApiError ApiError::TooManyRequests(std::string code, std::string message) {
  return {429, std::move(code), std::move(message)};
}
ApiError ApiError::Internal(std::string detail) {
  return ApiError(500, "INTERNAL_ERROR", "Une erreur interne est survenue. Réessayez plus tard.")
      .WithInternal(std::move(detail));
}
ApiError ApiError::Unavailable(std::string code, std::string message) {
  return {503, std::move(code), std::move(message)};
}

void FieldErrors::Add(const std::string& field, std::string message) {
  auto& slot = errors_[field];
  if (!slot.is_array()) slot = json::array();
  slot.as_array().emplace_back(std::move(message));
}

ApiError FieldErrors::ToError() const { return ApiError::Validation(errors_); }

void FieldErrors::ThrowIfAny() const {
  if (errors_.empty()) return;
  throw ToError();
}

}  // namespace halovarde::http
