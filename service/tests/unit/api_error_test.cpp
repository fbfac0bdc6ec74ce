/*
 * Checks how an ApiError becomes the answer a client gets: status, code, message and the JSON
 * envelope from ToJson. The first test goes through the factories, the second makes sure internal
 * detail stays out of the envelope, and the last two follow field messages from FieldErrors into a
 * single validation error. Expected bodies are compared as serialized text, so the order of
 * members counts as well as their content.
 */
#include "core/http/api_error.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace halovarde::http {
namespace {
namespace json = boost::json;

TEST(ApiError, FactoriesAnswerTheirStatusAndCode) {
  struct Case {
    // The error is built in the table itself, so a row shows the factory call next to the answer
    // it must give.
    ApiError error;
    int status;
    const char* code;
  };
  const std::vector<Case> cases = {
      {ApiError::BadRequest("x"), 400, "BAD_REQUEST"},
      {ApiError::Unauthorized(), 401, "UNAUTHORIZED"},
      {ApiError::Unauthorized("SESSION_EXPIRED", "x"), 401, "SESSION_EXPIRED"},
      {ApiError::Forbidden(), 403, "FORBIDDEN"},
      {ApiError::Forbidden("ORIGIN_NOT_ALLOWED", "x"), 403, "ORIGIN_NOT_ALLOWED"},
      {ApiError::NotFound(), 404, "NOT_FOUND"},
      {ApiError::NotFound("NO_RELEASE", "x"), 404, "NO_RELEASE"},
      {ApiError::MethodNotAllowed(), 405, "METHOD_NOT_ALLOWED"},
      {ApiError::Conflict("ENGINE_ARCHIVED", "x"), 409, "ENGINE_ARCHIVED"},
      {ApiError::Gone("AUTH_TOKEN_EXPIRED", "x"), 410, "AUTH_TOKEN_EXPIRED"},
      {ApiError::TooLarge("FILE_TOO_LARGE", "x"), 413, "FILE_TOO_LARGE"},
      {ApiError::Validation(json::object{{"name", json::array{"x"}}}), 422, "VALIDATION_ERROR"},
      {ApiError::Unprocessable("PDF_UNREADABLE", "x"), 422, "PDF_UNREADABLE"},
      {ApiError::TooManyRequests("TOO_MANY_ATTEMPTS", "x"), 429, "TOO_MANY_ATTEMPTS"},
      {ApiError::Internal("disk full"), 500, "INTERNAL_ERROR"},
      {ApiError::Unavailable("TTS_UNAVAILABLE", "x"), 503, "TTS_UNAVAILABLE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.status(), c.status) << c.code;
    EXPECT_EQ(c.error.code(), c.code);
    // at() throws when a member is absent, so an envelope of another shape fails the test too.
    EXPECT_EQ(c.error.ToJson().at("error").at("code").as_string(), c.code);
    // Factories called without arguments must bring a message of their own.
    EXPECT_FALSE(c.error.message().empty()) << c.code;
  }
}

TEST(ApiError, InternalDetailIsKeptButNeverAnswered) {
  const std::string secret = "SELECT * FROM boats failed: connection to 10.0.0.7 refused";
  for (const ApiError& e : {ApiError::Internal(secret), ApiError::NotFound().WithInternal(secret),
                            ApiError::Conflict("C", "m", json::object{{"k", 1}}).WithInternal(secret)}) {
    EXPECT_EQ(e.internal(), secret);
    // The whole serialized envelope is searched, so a leak through the code or the details would
    // be caught as well as one in the message.
    auto answered = json::serialize(e.ToJson());
    EXPECT_EQ(answered.find("10.0.0.7"), std::string::npos) << answered;
    EXPECT_EQ(std::string(e.what()).find("10.0.0.7"), std::string::npos);
  }
  // The argument of Internal is the detail, so the message is this fixed text and not what was
  // passed.
  EXPECT_EQ(ApiError::Internal(secret).message(), "Une erreur interne est survenue. Réessayez plus tard.");
  // WithInternal keeps the answer as it was.
  auto plain = ApiError::Conflict("C", "m", json::object{{"k", 1}});
  EXPECT_EQ(json::serialize(plain.WithInternal("x").ToJson()), json::serialize(plain.ToJson()));
  // WithInternal returned a changed copy; the error it was called on still has no detail.
  EXPECT_TRUE(plain.internal().empty());
}

TEST(ApiError, FieldErrorsBecomeOneValidationError) {
  FieldErrors errors;
  errors.Add("hours", "Inférieur au dernier relevé (10 h).");
  // A second message for the same field joins the first in one array, in the order of the calls.
  errors.Add("hours", "Supérieur au relevé suivant (20 h).");
  errors.Add("label", "Ce champ est obligatoire.");
  auto e = ApiError::Validation(errors);
  EXPECT_EQ(e.status(), 422);
  EXPECT_EQ(json::serialize(e.ToJson()), json::serialize(errors.ToError().ToJson()));
  // Plain strings carry no code, so the envelope has no "field_codes" member here.
  EXPECT_EQ(json::serialize(e.ToJson()),
            R"({"error":{"code":"VALIDATION_ERROR","message":"Certains champs sont invalides.","details":)"
            R"({"hours":["Inférieur au dernier relevé (10 h).","Supérieur au relevé suivant (20 h)."],)"
            R"("label":["Ce champ est obligatoire."]}}})");
  try {
    errors.ThrowIfAny();
    // Reached when ThrowIfAny returns normally; without it a missing throw would pass unnoticed.
    FAIL() << "no throw";
  } catch (const ApiError& thrown) {
    EXPECT_EQ(json::serialize(thrown.ToJson()), json::serialize(e.ToJson()));
  }
  // With no errors collected the call does nothing, so it can end a series of checks without a
  // condition around it.
  EXPECT_NO_THROW(FieldErrors().ThrowIfAny());
}

// A coded message keeps its French text in `details` and says its code and values alongside,
// entry for entry, so a client words it in its own language; uncoded entries are null there.
TEST(ApiError, CodedFieldMessagesCarryTheirCodesBesideTheText) {
  FieldErrors errors;
  // The limit appears twice: as "1500,5" with a decimal comma in the French text, and as the JSON
  // number 1.5005E3 in the code entry.
  errors.Add("tonnage", field_message::AtMost(1500.5));
  // Second entry of "tonnage" and uncoded, hence the null at index 1 of its codes.
  errors.Add("tonnage", "Inférieur au dernier relevé (10 h).");
  errors.Add("label", field_message::Required());
  errors.Add("code", field_message::Digits(8));
  EXPECT_EQ(json::serialize(errors.ToError().ToJson()),
            R"({"error":{"code":"VALIDATION_ERROR","message":"Certains champs sont invalides.","details":)"
            R"({"tonnage":["Doit être au plus 1500,5.","Inférieur au dernier relevé (10 h)."],)"
            R"("label":["Ce champ est obligatoire."],"code":["Doit comporter 8 chiffres."]},)"
            R"("field_codes":{"tonnage":[{"code":"at_most","max":1.5005E3},null],)"
            R"("label":[{"code":"required"}],"code":[{"code":"digits","count":8}]}}})");
  // One makes the finished error for a single field, with the same two members as a collected one.
  EXPECT_EQ(json::serialize(FieldErrors::One("at", field_message::InFuture()).ToJson()),
            R"({"error":{"code":"VALIDATION_ERROR","message":"Certains champs sont invalides.","details":)"
            R"({"at":["La date saisie est dans le futur."]},"field_codes":{"at":[{"code":"in_future"}]}}})");
}

}  // namespace
}  // namespace halovarde::http
