/*
 * Runs JSON values through the field converter, one table row at a time, and checks either the
 * stored text or the French message. The converter does not throw on a bad value: it returns
 * nothing and adds to a collector, which then raises one error holding the messages by field name.
 * The fields are built first, and the rows point at them.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/resource/resource.h"

namespace halovarde::resource {
namespace {
namespace json = boost::json;

TEST(ResourceFields, ConvertsOrRefusesEachTypeWithAFrenchMessage) {
  Field text{.name = "name", .required = true};
  // The limit counts characters: "écluse" has six and is refused, "éclu" has four and passes.
  text.max_length = 5;
  Field count{.name = "count", .type = FieldType::kInteger};
  count.min = 0;
  count.max = 10;
  Field ratio{.name = "ratio", .type = FieldType::kNumber};
  Field flag{.name = "flag", .type = FieldType::kBoolean};
  Field at{.name = "at", .type = FieldType::kTimestamp};
  Field day{.name = "day", .type = FieldType::kDate};
  Field kind{.name = "kind", .type = FieldType::kEnum};
  kind.choices = {"a", "b"};
  Field siren{.name = "siren"};
  // Exactly nine digits are wanted, so eight digits fail, and so do eight digits followed by a
  // letter.
  siren.pattern_digits = "9";
  Field extra{.name = "extra", .type = FieldType::kJson};
  // Without limits of its own, an integer is held to ±9007199254740991, which is 2^53 − 1, the
  // largest range in which a double keeps integers exact.
  Field capital{.name = "capital", .type = FieldType::kInteger};  // no declared limits
  Field notes{.name = "notes"};

  struct Case {
    // A pointer to one of the locals above, which outlive the table.
    const Field* field;
    json::value in;
    std::optional<std::string> stored;  // AsString of the stored value; nothing: refused
    std::string message = "";
  };
  // Conversion goes by value, not by spelling: 3.0 is stored as "3", 3.5 is refused, and the text
  // "3" is refused because it is no number. A timestamp is moved to UTC, so 10:30 at +02:00
  // becomes 08:30. Line breaks and tabs are allowed in text, while escape and zero bytes are not;
  // the explicit length of 4 keeps the zero byte in its row.
  const std::vector<Case> cases = {
      {&text, "écluse", std::nullopt, "Ne doit pas dépasser 5 caractères."},
      {&text, "éclu", "éclu"},
      {&text, "   ", std::nullopt, "Ce champ est obligatoire."},
      {&text, 12, std::nullopt, "Doit être un texte."},
      {&count, 3, "3"},
      {&count, 3.0, "3"},
      {&count, 3.5, std::nullopt, "Doit être un nombre entier."},
      {&count, -1, std::nullopt, "Doit être au moins 0."},
      {&count, 11, std::nullopt, "Doit être au plus 10."},
      {&count, "3", std::nullopt, "Doit être un nombre entier."},
      {&ratio, 0.25, "0.25"},
      {&flag, true, "true"},
      {&flag, "true", std::nullopt, "Doit être vrai ou faux."},
      {&at, "2026-05-01T10:30:00+02:00", "2026-05-01T08:30:00.000Z"},
      {&at, "2026-05-01", std::nullopt, "Date et heure invalides."},
      {&day, "2026-05-01", "2026-05-01"},
      {&day, "2026-13-01", std::nullopt, "Date invalide (AAAA-MM-JJ)."},
      {&kind, "b", "b"},
      {&kind, "c", std::nullopt, "Valeur non autorisée."},
      {&siren, "123456789", "123456789"},
      {&siren, "12345678", std::nullopt, "Doit comporter 9 chiffres."},
      {&siren, "12345678a", std::nullopt, "Doit comporter 9 chiffres."},
      {&extra, json::parse(R"({"rows":[1,2]})"), R"({"rows":[1,2]})"},
      // An integer converts only inside the range it is stored and answered in.
      {&capital, 1e308, std::nullopt, "Doit être au plus 9007199254740991."},
      {&capital, -1e308, std::nullopt, "Doit être au moins -9007199254740991."},
      {&capital, 1e19, std::nullopt, "Doit être au plus 9007199254740991."},
      {&capital, json::parse("10000000000000000000"), std::nullopt, "Doit être au plus 9007199254740991."},
      {&capital, 9007199254740991.0, "9007199254740991"},
      {&count, 1e308, std::nullopt, "Doit être au plus 10."},
      {&ratio, "NaN", std::nullopt, "Doit être un nombre."},
      {&notes, "ligne 1\nligne 2\ttab", "ligne 1\nligne 2\ttab"},
      {&notes, "essai\x1b[2J", std::nullopt, "Ne doit pas contenir de caractères de contrôle."},
      {&notes, json::string(std::string_view("nul\0", 4)), std::nullopt, "Ne doit pas contenir de caractères de contrôle."},
  };
  for (const auto& c : cases) {
    // A fresh collector for each row, so that the first message found belongs to this row.
    http::FieldErrors errors;
    auto v = ConvertField(*c.field, c.in, errors);
    if (c.stored) {
      // Stops the test here on failure, since the next line dereferences the result.
      ASSERT_TRUE(v) << c.field->name << " " << json::serialize(c.in);
      EXPECT_EQ(v->AsString(), *c.stored);
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_FALSE(v) << c.field->name << " " << json::serialize(c.in);
      try {
        // Turns the collected messages into the exception; the line after it is reached when the
        // collector was empty.
        errors.ThrowIfAny();
        ADD_FAILURE() << "no error for " << c.field->name;
      } catch (const http::ApiError& e) {
        EXPECT_EQ(e.code(), "VALIDATION_ERROR");
        EXPECT_EQ(e.details().at(c.field->name).at(0).as_string(), c.message) << json::serialize(c.in);
      }
    }
  }
}

}  // namespace
}  // namespace halovarde::resource
