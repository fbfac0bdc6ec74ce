/*
 * Builds the errors that handlers throw and renders them as JSON. The factories pair an HTTP
 * status with a code and a French message, while FieldErrors gathers messages per field and turns
 * them into a single 422. It keeps texts and codes in two objects of the same shape, so entry n of
 * one belongs to entry n of the other. The field_message functions supply messages whose code and
 * values a client can translate. In the dispatcher, Guarded catches the thrown error, logs its
 * internal detail and answers with the ToJson body.
 */
#include "core/http/api_error.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace halovarde::http {
namespace json = boost::json;

// Leaves internal_ out, which is what keeps the log detail from reaching the user.
json::value ApiError::ToJson() const {
  json::object error{{"code", code_}, {"message", message_}, {"details", details_}};
  if (!field_codes_.empty()) error["field_codes"] = field_codes_;
  return {{"error", std::move(error)}};
}

// Reuses the expiring object, so a factory result can be extended without copying its strings and
// details.
ApiError ApiError::WithInternal(std::string detail) && {
  internal_ = std::move(detail);
  return std::move(*this);
}
// Copies first, then calls the rvalue overload on the temporary; the original error stays
// unchanged.
ApiError ApiError::WithInternal(std::string detail) const& { return ApiError(*this).WithInternal(std::move(detail)); }

// Takes the message first, unlike the factories that start with the code. Both are strings, so
// swapped arguments would still compile.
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
// The field map becomes `details`. No field codes are set here; FieldErrors::ToError adds them
// afterwards.
ApiError ApiError::Validation(json::object messages_by_field, std::string message) {
  return {422, "VALIDATION_ERROR", std::move(message), std::move(messages_by_field)};
}
ApiError ApiError::Validation(const FieldErrors& errors) { return errors.ToError(); }
// Shares status 422 with Validation, so clients must tell the two apart by the code.
ApiError ApiError::Unprocessable(std::string code, std::string message, json::value details) {
  return {422, std::move(code), std::move(message), std::move(details)};
}
ApiError ApiError::TooManyRequests(std::string code, std::string message) {
  return {429, std::move(code), std::move(message)};
}
// The detail goes into internal_, while the user gets only the generic message.
ApiError ApiError::Internal(std::string detail) {
  return ApiError(500, "INTERNAL_ERROR", "Une erreur interne est survenue. Réessayez plus tard.")
      .WithInternal(std::move(detail));
}
ApiError ApiError::Unavailable(std::string code, std::string message) {
  return {503, std::move(code), std::move(message)};
}

// Every message adds one entry to both objects, even when it has no code; skipping one would shift
// the later codes onto the wrong texts.
void FieldErrors::Append(const std::string& field, std::string text, json::value code) {
  auto& messages = errors_[field];
  // operator[] inserts null for a new field, so the first message creates the array and later ones
  // extend it.
  if (!messages.is_array()) messages = json::array();
  messages.as_array().emplace_back(std::move(text));
  auto& codes = codes_[field];
  if (!codes.is_array()) codes = json::array();
  codes.as_array().emplace_back(std::move(code));
}

// The null code holds this message's place in the codes array.
void FieldErrors::Add(const std::string& field, std::string message) { Append(field, std::move(message), nullptr); }

void FieldErrors::Add(const std::string& field, FieldMessage message) {
  json::object code{{"code", std::move(message.code)}};
  // Params sit beside the code in one flat object, as in {"code":"too_long","max":80}, so no param
  // may itself be named "code".
  for (auto& [name, value] : message.params) code[name] = std::move(value);
  Append(field, std::move(message.text), std::move(code));
  coded_ = true;
}

ApiError FieldErrors::One(const std::string& field, std::string message) {
  FieldErrors errors;
  errors.Add(field, std::move(message));
  return errors.ToError();
}

ApiError FieldErrors::One(const std::string& field, FieldMessage message) {
  FieldErrors errors;
  errors.Add(field, std::move(message));
  return errors.ToError();
}

ApiError FieldErrors::ToError() const {
  ApiError error = ApiError::Validation(errors_);
  // Without any coded message the codes would all be null, so field_codes_ stays empty and ToJson
  // omits the key. With one, the nulls of the uncoded messages are sent too.
  if (coded_) error.field_codes_ = codes_;
  return error;
}

void FieldErrors::ThrowIfAny() const {
  // Checking errors_ is enough, since Append fills both objects together. Callers can add all
  // their checks first and report every bad field at once.
  if (errors_.empty()) return;
  throw ToError();
}

namespace field_message {
namespace {
FieldMessage Coded(const char* code, std::string text, json::object params = {}) {
  return {code, std::move(text), std::move(params)};
}

// 12, 1500,5: a bound as the French text reads it; the client formats the value for its language.
std::string FrenchNumber(double d) {
  // Whole values print without decimals, so 12.0 reads "12". The 1e18 limit keeps the cast within
  // the range of long long.
  if (std::floor(d) == d && std::fabs(d) < 1e18) return std::to_string(static_cast<long long>(d));
  char text[32];
  // %.15g drops trailing zeros and hides binary rounding noise: 1500.5 gives "1500.5", then
  // "1500,5" after the replacement.
  std::snprintf(text, sizeof text, "%.15g", d);
  std::string out(text);
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}
}  // namespace

FieldMessage Required() { return Coded("required", "Ce champ est obligatoire."); }
FieldMessage UnknownField() { return Coded("unknown_field", "Champ inconnu."); }
FieldMessage UnknownReference() { return Coded("unknown_reference", "Référence introuvable."); }
FieldMessage NotText() { return Coded("not_text", "Doit être un texte."); }
FieldMessage TooLong(std::size_t max_length) {
  // The limit appears in the text and again as a param, so a client wording its own message need
  // not parse the French one.
  return Coded("too_long", "Ne doit pas dépasser " + std::to_string(max_length) + " caractères.",
               {{"max", max_length}});
}
FieldMessage ControlCharacters() {
  return Coded("control_characters", "Ne doit pas contenir de caractères de contrôle.");
}
FieldMessage Digits(std::size_t count) {
  return Coded("digits", "Doit comporter " + std::to_string(count) + " chiffres.", {{"count", count}});
}
FieldMessage NotAllowed() { return Coded("not_allowed", "Valeur non autorisée."); }
// The flag selects the code as well as the text, so clients can tell "not_integer" from
// "not_number".
FieldMessage NotNumber(bool integer) {
  return integer ? Coded("not_integer", "Doit être un nombre entier.") : Coded("not_number", "Doit être un nombre.");
}
FieldMessage AtLeast(double min) {
  // The text carries the French form of the bound, while the param stays a plain number.
  return Coded("at_least", "Doit être au moins " + FrenchNumber(min) + ".", {{"min", min}});
}
FieldMessage AtMost(double max) {
  return Coded("at_most", "Doit être au plus " + FrenchNumber(max) + ".", {{"max", max}});
}
FieldMessage NotBoolean() { return Coded("not_boolean", "Doit être vrai ou faux."); }
FieldMessage BadDateTime() { return Coded("bad_datetime", "Date et heure invalides."); }
FieldMessage BadDate() { return Coded("bad_date", "Date invalide (AAAA-MM-JJ)."); }
FieldMessage BadEmail() { return Coded("bad_email", "Adresse e-mail invalide."); }
FieldMessage InFuture() { return Coded("in_future", "La date saisie est dans le futur."); }
}  // namespace field_message

}  // namespace halovarde::http
