// The one error type handlers throw. Rendered once, by the dispatcher, as
// {"error":{"code","message","details"}}. Messages are French: the client shows them as they stand.
#pragma once
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace halovarde::http {

class FieldErrors;

// An error with its answer (status, code, French message for the user, details) and, apart from
// it, an internal detail for the log that is never answered. Build one with the named factories.
class ApiError : public std::exception {
 public:
  ApiError(int status, std::string code, std::string message, boost::json::value details = nullptr)
      : status_(status), code_(std::move(code)), message_(std::move(message)),
        details_(std::move(details)) {}

  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const boost::json::value& details() const { return details_; }
  // With VALIDATION_ERROR: {field: [{"code", params…} or null, …]}, one entry per message of
  // `details`, so a client can word the message in its own language. Empty when no message has one.
  const boost::json::object& field_codes() const { return field_codes_; }
  // What the log says about this error besides its code; empty when nothing. Never answered.
  const std::string& internal() const { return internal_; }
  const char* what() const noexcept override { return message_.c_str(); }
  // {"error":{"code","message","details"[,"field_codes"]}}
  boost::json::value ToJson() const;

  // The same error with an internal detail for the log (what failed, with ids or outside
  // messages that the user must not see).
  ApiError WithInternal(std::string detail) &&;
  ApiError WithInternal(std::string detail) const&;

  // 400
  static ApiError BadRequest(std::string message, std::string code = "BAD_REQUEST");
  // 401
  static ApiError Unauthorized(std::string code = "UNAUTHORIZED");
  static ApiError Unauthorized(std::string code, std::string message);
  // 403
  static ApiError Forbidden();
  static ApiError Forbidden(std::string code, std::string message);
  // 404
  static ApiError NotFound();
  static ApiError NotFound(std::string code, std::string message);
  // 405
  static ApiError MethodNotAllowed();
  // 409
  static ApiError Conflict(std::string code, std::string message, boost::json::value details = nullptr);
  // 410: a link or token that has expired or was used.
  static ApiError Gone(std::string code, std::string message);
  // 413
  static ApiError TooLarge(std::string code, std::string message);
  // 422 VALIDATION_ERROR with `details` = {field: [message, …]}.
  static ApiError Validation(boost::json::object messages_by_field,
                             std::string message = "Certains champs sont invalides.");
  static ApiError Validation(const FieldErrors& errors);
  // 422 with its own code: a request that is well formed but cannot be acted on.
  static ApiError Unprocessable(std::string code, std::string message, boost::json::value details = nullptr);
  // 429
  static ApiError TooManyRequests(std::string code, std::string message);
  // 500 INTERNAL_ERROR with the generic message; `detail` goes to the log only.
  static ApiError Internal(std::string detail = "");
  // 503: an outside service the answer needed did not answer.
  static ApiError Unavailable(std::string code, std::string message);

 private:
  int status_;
  std::string code_;
  std::string message_;
  boost::json::value details_;
  boost::json::object field_codes_;
  friend class FieldErrors;
  std::string internal_;
};

// A field message the client can translate: a stable code with its values, and the French
// wording answered as it stands. The common ones are built by the functions of `field_message`.
struct FieldMessage {
  std::string code;
  std::string text;
  boost::json::object params;
};

namespace field_message {
FieldMessage Required();            // "Ce champ est obligatoire."
FieldMessage UnknownField();        // "Champ inconnu."
FieldMessage UnknownReference();    // "Référence introuvable."
FieldMessage NotText();             // "Doit être un texte."
FieldMessage TooLong(std::size_t max_length);
FieldMessage ControlCharacters();   // "Ne doit pas contenir de caractères de contrôle."
FieldMessage Digits(std::size_t count);
FieldMessage NotAllowed();          // "Valeur non autorisée."
FieldMessage NotNumber(bool integer);
FieldMessage AtLeast(double min);
FieldMessage AtMost(double max);
FieldMessage NotBoolean();          // "Doit être vrai ou faux."
FieldMessage BadDateTime();         // "Date et heure invalides."
FieldMessage BadDate();             // "Date invalide (AAAA-MM-JJ)."
FieldMessage BadEmail();            // "Adresse e-mail invalide."
FieldMessage InFuture();            // "La date saisie est dans le futur."
}  // namespace field_message

// Collects messages by field, then throws one VALIDATION_ERROR (422) carrying
// `details` = {field: [message, …]} and, for coded messages, their `field_codes`.
class FieldErrors {
 public:
  // A message particular to one rule, answered in French only.
  void Add(const std::string& field, std::string message);
  void Add(const std::string& field, FieldMessage message);
  // The VALIDATION_ERROR of one message on one field.
  static ApiError One(const std::string& field, std::string message);
  static ApiError One(const std::string& field, FieldMessage message);
  bool empty() const { return errors_.empty(); }
  void ThrowIfAny() const;
  // The VALIDATION_ERROR carrying the messages collected so far.
  ApiError ToError() const;
  const boost::json::object& by_field() const { return errors_; }

 private:
  void Append(const std::string& field, std::string text, boost::json::value code);

  boost::json::object errors_;
  boost::json::object codes_;
  bool coded_ = false;
};

}  // namespace halovarde::http
