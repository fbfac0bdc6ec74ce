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

class ApiError : public std::exception {
 public:
  ApiError(int status, std::string code, std::string message, boost::json::value details = nullptr)
      : status_(status), code_(std::move(code)), message_(std::move(message)),
        details_(std::move(details)) {}

  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const boost::json::value& details() const { return details_; }
  const char* what() const noexcept override { return message_.c_str(); }
  // {"error":{"code","message","details"}}
  boost::json::value ToJson() const;

  static ApiError BadRequest(std::string message, std::string code = "BAD_REQUEST");
  static ApiError Unauthorized(std::string code = "UNAUTHORIZED");
  static ApiError Forbidden();
  static ApiError NotFound();
  static ApiError Conflict(std::string code, std::string message, boost::json::value details = nullptr);

 private:
  int status_;
  std::string code_;
  std::string message_;
  boost::json::value details_;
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

 private:
  boost::json::object errors_;
};

}  // namespace halovarde::http
