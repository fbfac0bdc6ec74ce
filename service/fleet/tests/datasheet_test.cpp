// Data-sheet analysis over HTTP against a fake OpenAI-compatible server on loopback: the PDF's
// text reaches the model, its answer is checked field by field, the analysis can create a boat,
// and failures say why without leaving the document behind.
#include "core/documents/document.h"
#include "fleet/datasheet.h"
#include "fleet_fixture.h"
#include "support/fake_http_server.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Renders a real PDF through the documents module, so uploads go through text extraction. The ENI
// 01823456 is the marker the analysis test looks for in the request the model received.
std::string DataSheetPdf() {
  documents::Document doc{.title = "Fiche technique"};
  doc.Add(documents::Heading{"Fiche technique – Le Vaillant"})
      .Add(documents::KeyValues{.items = {{"ENI", "01823456"}, {"Longueur", "110,00 m"}, {"Moteur", "Caterpillar 3508"}}});
  return documents::RenderPdf(doc);
}

// Wraps the extracted fields as a chat-completion answer. The content is a string that itself
// holds JSON, so the object is serialised twice and the service has to parse the content after
// parsing the body.
std::string ModelAnswer(const json::object& extracted) {
  json::object body{{"choices", json::array{{{"message", {{"role", "assistant"}, {"content", json::serialize(extracted)}}}}}},
                    {"usage", {{"prompt_tokens", 900}, {"completion_tokens", 120}}}};
  return FakeHttpServer::Reply(200, json::serialize(body));
}

class Datasheet : public FleetTest {};

TEST_F(Datasheet, SanitisingKeepsOnlyWhatTheBoatRecordAccepts) {
  auto out = fleet::SanitiseExtraction(json::parse(R"({
      "name": "Le Vaillant", "eni": "0182345", "mmsi": "226012340", "boat_type": "yacht",
      "construction_year": 2008.5, "length_overall_m": 110.004, "beam_overall_m": -4, "draft_max_m": "3,5",
      "deadweight_tonnage_t": 3050, "home_port": "Rouen", "engine": {"brand": "Caterpillar", "power_kw": 1029},
      "cargo_capacity_table": [{"tirant_eau_m": 0, "vrac_t": 5}, {"tirant_eau_m": 2.5, "vrac_t": 2200}],
      "notes": "Double coque", "script": "<img onerror=alert(1)>"})").as_object());
  EXPECT_EQ(Str(out.at("name")), "Le Vaillant");
  EXPECT_TRUE(out.at("eni").is_null());          // 7 digits
  EXPECT_EQ(Str(out.at("mmsi")), "226012340");
  EXPECT_TRUE(out.at("boat_type").is_null());    // not a type
  // 2008.5 is not a whole year: it becomes null and is not rounded.
  EXPECT_TRUE(out.at("construction_year").is_null());
  // Extra decimals do not cost the field: 110.004 comes back as 110.
  EXPECT_EQ(Num(out.at("length_overall_m")), 110);
  EXPECT_TRUE(out.at("beam_overall_m").is_null());
  EXPECT_TRUE(out.at("draft_max_m").is_null());  // text, not a number
  EXPECT_EQ(Num(out.at("engine").at("power_kw")), 1029);
  // One of the two rows is dropped, but the table survives: a bad row does not null the whole
  // list.
  ASSERT_EQ(out.at("cargo_capacity_table").as_array().size(), 1u);
  // An unknown member disappears altogether, while a known one with a bad value stays as null.
  EXPECT_FALSE(out.contains("script"));
  auto empty = fleet::SanitiseExtraction({});
  EXPECT_EQ(empty.size(), out.size());  // every member present, null
  // The engine stays an object even with empty input; were it null, this at() would throw.
  EXPECT_TRUE(empty.at("engine").at("brand").is_null());
}

TEST_F(Datasheet, TheModelReadsThePdfAndTheAnalysisCreatesTheBoat) {
  // Declared before the service that calls it, so it is destroyed after it.
  FakeHttpServer ai([](const FakeRequest&, const FakeWrite& write) {
    write(ModelAnswer({{"name", "Le Vaillant"}, {"eni", "01823456"}, {"boat_type", "automoteur"},
                       {"length_overall_m", 110}, {"engine", {{"brand", "Caterpillar"}, {"power_kw", 1029}}}}));
  });
  // A second service, because the fixture's svc has no provider configured. The URL and the
  // allow-list entry are both built from the port of the running fake. Organisation, token and
  // client must then come from with_ai too, as org_a, a and c belong to svc.
  TestService with_ai{{.adjust_settings = [&](Settings& s) {
    s.ai_url = ai.url("/v1");
    s.outbound_allow = {"127.0.0.1:" + std::to_string(ai.port())};
  }}};
  std::string org = with_ai.CreateOrganization("Armement IA");
  std::string token = with_ai.TokenFor(org, kFleetRights);
  HttpClient client = with_ai.client();
  // The fixture's Upload sends through c to svc, so the multipart format is repeated here for
  // with_ai. The boundary in the body must match the one in the header.
  auto upload = [&](const std::string& bytes) {
    std::string body = "--B0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"fiche.pdf\"\r\n"
                       "Content-Type: application/pdf\r\n\r\n" + bytes + "\r\n--B0undary--\r\n";
    Headers h = with_ai.Auth(token);
    h.emplace_back("Content-Type", "multipart/form-data; boundary=B0undary");
    return client.Send("POST", "/api/boats/analyze", body, h);
  };

  auto res = upload(DataSheetPdf());
  ASSERT_EQ(res.status, 200) << res.body;
  auto out = res.Json();
  EXPECT_EQ(Str(out.at("extracted").at("name")), "Le Vaillant");
  EXPECT_EQ(Str(out.at("extracted").at("engine").at("brand")), "Caterpillar");
  ASSERT_EQ(ai.requests().size(), 1u);
  EXPECT_NE(ai.requests()[0].body.find("01823456"), std::string::npos);  // the PDF's text went to the model
  std::string document = Str(out.at("source_document_url"));
  EXPECT_EQ(client.Get(document, with_ai.Auth(token)).status, 200);

  // A boat created from the analysis keeps the analysis' own document, whatever the body says.
  auto boat = client.PostJson("/api/boats",
                              {{"name", "Le Vaillant"}, {"ai_analysis_id", out.at("ai_analysis_id")},
                               {"source_document_url", "javascript:alert(1)"}},
                              with_ai.Auth(token));
  ASSERT_EQ(boat.status, 201) << boat.body;
  EXPECT_EQ(Str(boat.Json().at("source_document_url")), document);
  auto plain = client.PostJson("/api/boats", {{"name", "Sans fiche"}, {"source_document_url", "https://x.example/f.pdf"}},
                               with_ai.Auth(token));
  EXPECT_TRUE(plain.Json().at("source_document_url").is_null());

  // Not a PDF: refused before any call.
  EXPECT_EQ(upload("\x89PNG\r\n\x1A\nnot a pdf").status, 422);
  // The upload above has a PDF name and content type but starts with PNG bytes, so the content
  // decides. The count is cumulative: still 1 means the refused file caused no call.
  EXPECT_EQ(ai.requests().size(), 1u);
}

TEST_F(Datasheet, WithoutAProviderTheAnswerSaysWhyAndKeepsNothing) {
  auto res = Upload("/api/boats/analyze", "fiche.pdf", DataSheetPdf());
  ASSERT_EQ(res.status, 503) << res.body;
  auto err = res.Json().at("error");
  EXPECT_EQ(Str(err.at("code")), "AI_NOT_CONFIGURED");
  EXPECT_FALSE(Str(err.at("message")).empty());
  auto conn = svc.app().database().Acquire();
  EXPECT_EQ(conn->Query("SELECT COUNT(*) AS n FROM boat_analyses").rows[0]["n"].AsInt(), 0);
  // Counts only files not marked deleted, so a document stored first and then soft-deleted passes
  // too.
  EXPECT_EQ(conn->Query("SELECT COUNT(*) AS n FROM stored_files WHERE deleted_at IS NULL").rows[0]["n"].AsInt(), 0);
  // This caller gets 403 where the one with full rights got 503, so the permission is checked
  // before the provider's configuration.
  std::string viewer = svc.TokenFor(org_a, {"boat:view"});
  EXPECT_EQ(Upload("/api/boats/analyze", "fiche.pdf", DataSheetPdf(), {}, viewer).status, 403);
}

}  // namespace
}  // namespace halovarde::testing
