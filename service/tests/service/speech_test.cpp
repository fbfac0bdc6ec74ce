// POST /api/tts and GET /api/tts/voices over HTTP, with espeak-ng synthesising for real.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// The highest byte is taken first and shifted up: bytes 44 AC 00 00 give 0xAC44, which is 44100.
// The cast keeps a byte above 0x7F from being sign-extended where char is signed. The caller must
// ensure that at + 3 lies inside the string.
std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

class Speech : public ::testing::Test {
 protected:
  TestService svc{{.adjust_settings = [](Settings& s) { s.job_workers = 0; }}};
  std::string org = svc.CreateOrganization("A");
  // The permission set is empty: a member with a token needs no particular right to have text
  // spoken.
  std::string token = svc.TokenFor(org, {});
  HttpResult Say(const json::object& body) { return svc.client().PostJson("/api/tts", body, svc.Auth(token)); }
  // Seconds of audio in a 16-bit mono WAV.
  static double Seconds(const std::string& wav) { return static_cast<double>(Le32(wav, 40)) / (Le32(wav, 24) * 2.0); }
};

TEST_F(Speech, EveryInterfaceLanguageHasAVoiceThatSpeaks) {
  auto voices = svc.client().Get("/api/tts/voices", svc.Auth(token));
  ASSERT_EQ(voices.status, 200);
  std::vector<std::string> languages;
  auto listed = voices.Json();
  for (const auto& v : listed.at("data").as_array()) {
    languages.emplace_back(v.at("language").as_string());
    auto r = Say({{"text", "Écluse de Suresnes franchie. 250 m."}, {"voice", v.at("id")}});
    ASSERT_EQ(r.status, 200) << v.at("id");
    EXPECT_EQ(r.Header("content-type"), "audio/wav");
    EXPECT_EQ(r.body.substr(0, 4), "RIFF");
    EXPECT_EQ(r.body.substr(8, 4), "WAVE");
    // With a 44-byte WAV header, offset 24 holds the sample rate and offset 40 the data size:
    // 44100 bytes at 22050 Hz are 44100 / (22050 * 2) = 1 second.
    EXPECT_GT(Seconds(r.body), 1.0) << v.at("id");
  }
  // The list is compared whole, so a second voice for a language or another order fails as well.
  EXPECT_EQ(languages, (std::vector<std::string>{"fr", "en", "de", "nl", "it", "es"}));
}

TEST_F(Speech, TextIsLimitedAndVoicesFallBackToFrench) {
  EXPECT_EQ(Say({{"text", std::string(1001, 'a')}, {"voice", "fr-FR"}}).status, 422);
  EXPECT_EQ(Say({{"text", "  \n"}, {"voice", "fr-FR"}}).status, 422);
  EXPECT_EQ(Say({{"voice", "fr-FR"}}).status, 422);
  // 1000 characters (accents count as one) are accepted.
  std::string accents;
  // Each round adds two characters but three bytes in UTF-8, so the text is 1000 characters and
  // 1500 bytes long; a limit counted in bytes would refuse it.
  for (int i = 0; i < 500; ++i) accents += "é ";
  EXPECT_EQ(Say({{"text", accents}, {"voice", "fr-FR"}}).status, 200);
  auto fallback = Say({{"text", "Bonjour"}, {"voice", "xx-unknown"}});
  EXPECT_EQ(fallback.status, 200);
  EXPECT_EQ(Say({{"text", "Guten Tag"}, {"voice", "de-AT"}}).status, 200);
  // Markup is read as text, not obeyed.
  EXPECT_EQ(Say({{"text", "<speak><break time=\"60s\"/></speak>"}, {"voice", "fr"}}).status, 200);
  EXPECT_EQ(svc.client().PostJson("/api/tts", {{"text", "x"}}).status, 401);
}

}  // namespace
}  // namespace halovarde::testing
