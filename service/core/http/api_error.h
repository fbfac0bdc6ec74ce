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
  // What the log says about this error besides its code; empty when nothing. Never answered.
  const std::string& internal() const { return internal_; }
  const char* what() const noexcept override { return message_.c_str(); }
  // {"error":{"code","message","details"}}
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
  std::string internal_;
};

// Collects messages by field, then throws one VALIDATION_ERROR (422) carrying
// `details` = {field: [message, …]}.
class FieldErrors {
 public:
  void Add(const std::string& field, std::string message);
  bool empty() const { return errors_.empty(); }
  void ThrowIfAny() const;
  // The VALIDATION_ERROR carrying the messages collected so far.
  ApiError ToError() const;
  const boost::json::object& by_field() const { return errors_; }

 private:
  boost::json::object errors_;
};

}  // namespace halovarde::http
