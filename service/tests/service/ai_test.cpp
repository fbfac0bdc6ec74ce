// The AI service against a fake provider on loopback speaking the OpenAI-compatible format:
// a streamed answer, an extraction from a document's text and from an image, usage and
// budget accounting, and the in-band answers when nothing is configured or the budget is spent.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <thread>

#include "core/capabilities.h"
#include "core/documents/document.h"
#include "providers/ai/ai_service.h"
#include "providers/ai/pdf_text.h"
#include "support/fake_http_server.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;
using providers::AiCall;

// The blank line ends a server-sent event. Serialized JSON holds no raw line break, so the payload
// stays on one data line.
std::string Chunk(const json::value& v) { return "data: " + json::serialize(v) + "\n\n"; }
json::object Delta(const std::string& text) {
  return {{"choices", json::array{{{"index", 0}, {"delta", {{"content", text}}}}}}};
}

// Answers chat completions: streamed when asked, else an extraction whose JSON comes fenced.
void Provider(const FakeRequest& req, const FakeWrite& write) {
  auto body = json::parse(req.body).as_object();
  // Runs before the other branches, so a wrong key gets 401 whatever the body asks for. The count
  // test comes first because at() throws on a missing header.
  if (req.headers.count("authorization") == 0 || req.headers.at("authorization") != "Bearer sk-test") {
    write(FakeHttpServer::Reply(401, R"({"error":{"message":"Incorrect API key"}})"));
    return;
  }
  if (body.at("model") == "broken") {
    write(FakeHttpServer::Reply(500, R"({"error":{"message":"model overloaded"}})"));
    return;
  }
  if (body.contains("stream") && body.at("stream").as_bool()) {
    // No Content-Length is sent, so the body ends when the connection closes.
    write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
    write(Chunk(Delta("Bonjour ")));
    std::this_thread::sleep_for(30ms);
    std::string block = Chunk(Delta("capitaine, l'écluse"));
    // 17 bytes end right after `data: {"choices":`, which leaves the client with unfinished JSON.
    // It has to buffer until the blank line before it parses.
    write(block.substr(0, 17));  // a block split across two writes
    std::this_thread::sleep_for(30ms);
    write(block.substr(17));
    // A line starting with a colon is a comment in an event stream and must yield no token.
    // Sending it with a real event also puts two blocks in one write.
    write(": keep-alive comment\n\n" + Chunk(Delta(" est ouverte.")));
    // The usage comes in a chunk whose choices are empty, so a reader can't take the first choice
    // for granted.
    write(Chunk({{"choices", json::array{}}, {"usage", {{"prompt_tokens", 1200}, {"completion_tokens", 800}}}}));
    // The end marker is not JSON and must be recognised before parsing.
    write("data: [DONE]\n\n");
    return;
  }
  // The Markdown fence has to be removed on the way, since the extraction test parses reply.json
  // as it stands.
  std::string content = "```json\n{\"number\":\"LV-12\",\"shipper\":\"Céréales de l'Oise\"}\n```";
  json::object answer{{"choices", json::array{{{"message", {{"role", "assistant"}, {"content", content}}}}}},
                      {"usage", {{"prompt_tokens", 3000}, {"completion_tokens", 100}}}};
  write(FakeHttpServer::Reply(200, json::serialize(answer)));
}

// The order of the members matters: the settings callback reads the provider's URL and port while
// svc is being built, so provider is declared first. It is also destroyed last, after the service
// that calls it.
class Ai : public ::testing::Test {
 protected:
  FakeHttpServer provider{Provider};
  TestService svc{{.adjust_settings = [this](Settings& s) {
    s.ai_url = provider.url("/v1");
    s.ai_model = "test-model";
    s.ai_key = "sk-test";
    // The provider listens on loopback, which is refused unless its host and port are listed;
    // AiProviderGuard tests the same setup without this entry.
    s.outbound_allow = {"127.0.0.1:" + std::to_string(provider.port())};
    s.ai_monthly_budget_cents = 500;
    s.ai_input_price_cents_per_mtok = 1000;   // 10 € per million tokens
    s.ai_output_price_cents_per_mtok = 3000;
    s.job_workers = 0;
  }}};
  std::string org = svc.CreateOrganization("Armement Seine");
  std::string token = svc.TokenFor(org, {"organization:view"});
  providers::AiService& ai = svc.app().ai();
  // The third member decides where the cost is booked: halvi calls show up in halvi_cents,
  // analysis calls in analysis_cents.
  AiCall chat{org, "user-1", "halvi", "chat"};
  AiCall analysis{org, "user-1", "analysis", "letter_of_voyage"};

  json::value Usage() { return svc.client().Get("/api/ai/usage", svc.Auth(token)).Json(); }
};

TEST_F(Ai, AStreamedAnswerArrivesInPiecesAndIsCharged) {
  std::vector<std::string> tokens;
  auto conn = svc.app().database().Acquire();
  auto reply = ai.Chat(*conn, chat, {.messages = {{"user", "L'écluse de Suresnes est-elle ouverte ?"}}},
                       [&](std::string_view t) {
                         // Copies the piece into a string, so the list doesn't depend on the view
                         // after the callback returns.
                         tokens.emplace_back(t);
                         return true;
                       });
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.text, "Bonjour capitaine, l'écluse est ouverte.");
  // Three pieces from the stream: the block cut in two arrives whole, and the keep-alive comment
  // adds none.
  EXPECT_EQ(tokens, (std::vector<std::string>{"Bonjour ", "capitaine, l'écluse", " est ouverte."}));
  EXPECT_EQ(reply.usage.input_tokens, 1200);
  EXPECT_EQ(reply.usage.output_tokens, 800);
  auto sent = json::parse(provider.requests().at(0).body);
  EXPECT_EQ(sent.at("model"), "test-model");
  EXPECT_EQ(sent.at("messages").at(0).at("content"), "L'écluse de Suresnes est-elle ouverte ?");
  EXPECT_EQ(provider.requests().at(0).target, "/v1/chat/completions");
  // 1200 × 10 € + 800 × 30 € per million tokens = 3,6 cents.
  auto usage = Usage();
  // The cost is kept finer than a cent and shown in whole cents: 3.6 reads as 4.
  EXPECT_EQ(usage.at("spent_cents"), 4);
  EXPECT_EQ(usage.at("halvi_cents"), 4);
  EXPECT_EQ(usage.at("analysis_cents"), 0);
  EXPECT_EQ(usage.at("budget_cents"), 500);
  EXPECT_EQ(usage.at("exceeded"), false);
}

TEST_F(Ai, ExtractionReadsADocumentsTextLayerOrAnImage) {
  documents::Document doc;
  doc.Add(documents::Heading{"Lettre de voiture LV-12"})
      .Add(documents::Paragraph{"Chargeur : Céréales de l'Oise. Destinataire : Meunerie Brûlé. Tonnage : 1 250 tonnes de blé."});
  auto text = providers::ExtractPdfText(documents::RenderPdf(doc));
  // Fatal on purpose, as the lines below dereference text.
  ASSERT_TRUE(text && text->has_text_layer);
  EXPECT_NE(text->text.find("Céréales de l'Oise"), std::string::npos);

  auto conn = svc.app().database().Acquire();
  auto reply = ai.Extract(*conn, analysis, {.instructions = "Lis la lettre de voiture.", .document_text = text->text});
  ASSERT_TRUE(reply.ok) << reply.error;
  auto extracted = json::parse(reply.json);
  EXPECT_EQ(extracted.at("number"), "LV-12");
  EXPECT_EQ(extracted.at("shipper"), "Céréales de l'Oise");
  auto sent = json::parse(provider.requests().at(0).body);
  EXPECT_EQ(sent.at("response_format").at("type"), "json_object");
  EXPECT_NE(std::string(sent.at("messages").at(1).at("content").as_string()).find("Meunerie Brûlé"), std::string::npos);

  // A scan goes as an image of its page.
  auto page = providers::RenderPdfPagePng(documents::RenderPdf(doc));
  ASSERT_TRUE(page);
  // A PNG file starts with a non-text byte followed by these three letters, hence the offset of 1.
  EXPECT_EQ(page->substr(1, 3), "PNG");
  reply = ai.Extract(*conn, analysis, {.instructions = "Lis la lettre.", .image = *page, .image_type = "image/png"});
  ASSERT_TRUE(reply.ok);
  auto parts = json::parse(provider.requests().at(1).body).at("messages").at(1).at("content").as_array();
  // iVBOR is how the PNG signature begins in base64, so the match shows that the raw image bytes
  // were encoded. rfind with position 0 is a prefix test.
  EXPECT_EQ(std::string(parts.at(1).at("image_url").at("url").as_string()).rfind("data:image/png;base64,iVBOR", 0), 0u);
  // Each call costs 3.3 cents. Rounding them one by one would give 3 + 3 = 6 or 4 + 4 = 8, so 7
  // shows that the sum is rounded, not the calls.
  EXPECT_EQ(Usage().at("analysis_cents"), 7);  // 2 × (3000 × 10 € + 100 × 30 €) per million = 6,6 cents
}

TEST_F(Ai, ASpentBudgetAnswersInBandWithoutCallingTheProvider) {
  auto conn = svc.app().database().Acquire();
  // A budget below the price of one chat. The first call still passes because nothing has been
  // spent yet; its cost is known only from the usage in the answer.
  ai.SetBudgetCents(*conn, org, 3);
  ASSERT_TRUE(ai.Chat(*conn, chat, {.messages = {{"user", "Bonjour"}}}, nullptr).ok);  // 3,6 cents: over the budget
  auto usage = Usage();
  EXPECT_EQ(usage.at("exceeded"), true);
  // 3.6 of 3 cents would be 120 %, and the remainder -0.6: the report caps the first at 100 and
  // the second at 0.
  EXPECT_EQ(usage.at("percent_used"), 100);
  EXPECT_EQ(usage.at("remaining_cents"), 0);

  auto refused = ai.Chat(*conn, chat, {.messages = {{"user", "Encore ?"}}}, nullptr);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.code, "AI_BUDGET_EXCEEDED");
  EXPECT_EQ(refused.error, "Budget IA mensuel atteint (0,03 €). Réinitialisation le 1er du mois.");
  // Only chat has spent anything, yet extraction is refused too: the features of an organisation
  // share one budget.
  auto extraction = ai.Extract(*conn, analysis, {.instructions = "x", .document_text = "y"});
  EXPECT_EQ(extraction.code, "AI_BUDGET_EXCEEDED");
  // Still the single request of the first chat, so both refusals came before any request was sent.
  EXPECT_EQ(provider.requests().size(), 1u);

  // Another organisation has its own budget; last month's spending no longer counts.
  std::string other = svc.CreateOrganization("Autre");
  EXPECT_TRUE(ai.Chat(*conn, {other, "", "halvi", "chat"}, {.messages = {{"user", "Bonjour"}}}, nullptr).ok);
  // Moves the organisation's recorded usage into a past month, which stands in for waiting until
  // the budget resets.
  conn->Query("UPDATE ai_usage SET created_at = '2001-01-15T10:00:00.000Z' WHERE organization_id = ?", {org});
  EXPECT_TRUE(ai.Chat(*conn, chat, {.messages = {{"user", "Nouveau mois"}}}, nullptr).ok);

  auto history = svc.client().Get("/api/ai/usage/history?days=30", svc.Auth(token)).Json();
  EXPECT_EQ(history.at("by_usage").at(0).at("feature_code"), "halvi");
  // Only the last chat counts: the rows moved to 2001 lie outside the 30 days, and the other
  // organisation's call isn't included.
  EXPECT_EQ(history.at("by_usage").at(0).at("calls"), 1);
  EXPECT_EQ(history.at("calls").as_array().size(), 1u);
}

TEST_F(Ai, ProviderFailuresAreReportedAndRecorded) {
  auto conn = svc.app().database().Acquire();
  svc.app().database();
  // A second service on the same fake provider, differing in its key, so the provider answers 401
  // at its first check.
  TestService wrong_key{{.adjust_settings = [this](Settings& s) {
    s.ai_url = provider.url("/v1");
    s.ai_key = "sk-wrong";
    s.outbound_allow = {"127.0.0.1:" + std::to_string(provider.port())};
    s.job_workers = 0;
  }}};
  std::string org2 = wrong_key.CreateOrganization("B");
  auto conn2 = wrong_key.app().database().Acquire();
  auto reply = wrong_key.app().ai().Chat(*conn2, {org2, "", "halvi", "chat"}, {.messages = {{"user", "?"}}}, nullptr);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.code, "AI_UNAVAILABLE");
  // The message carries both the HTTP status and the text the provider put in error.message.
  EXPECT_EQ(reply.error, "le fournisseur d'IA a répondu 401 : Incorrect API key");
  // A failed call leaves a usage row too, marked as not succeeded; without one, at(0) would throw.
  EXPECT_EQ(conn2->Query("SELECT succeeded FROM ai_usage").rows.at(0)[0].AsBool(), false);
}

TEST(AiUnconfigured, EveryCallSaysSoInBand) {
  TestService svc{{.adjust_settings = [](Settings& s) { s.job_workers = 0; }}};
  std::string org = svc.CreateOrganization("A");
  auto conn = svc.app().database().Acquire();
  auto& ai = svc.app().ai();
  EXPECT_FALSE(ai.configured());
  // The call returns normally with a code and a message for the user, so callers test the reply
  // instead of catching an exception.
  auto reply = ai.Extract(*conn, {org, "", "analysis", "contract"}, {.instructions = "x", .document_text = "y"});
  EXPECT_EQ(reply.code, "AI_NOT_CONFIGURED");
  EXPECT_EQ(reply.error, "L'assistant IA n'est pas configuré sur ce serveur.");
}

TEST(AiProviderGuard, AnUnlistedLoopbackProviderIsRefused) {
  FakeHttpServer provider(Provider);
  // The key is the right one, but outbound_allow gets no entry for the provider's address, so the
  // refusal comes from the address and not from a 401.
  TestService svc{{.adjust_settings = [&](Settings& s) {
    s.ai_url = provider.url("/v1");
    s.ai_key = "sk-test";
    s.job_workers = 0;
  }}};
  std::string org = svc.CreateOrganization("A");
  auto conn = svc.app().database().Acquire();
  auto reply = svc.app().ai().Chat(*conn, {org, "", "halvi", "chat"}, {.messages = {{"user", "?"}}}, nullptr);
  EXPECT_EQ(reply.code, "AI_UNAVAILABLE");
  EXPECT_NE(reply.error.find("adresse interne refusée"), std::string::npos) << reply.error;
  // The provider recorded no request, so the refusal happened on the service's side before one was
  // sent.
  EXPECT_TRUE(provider.requests().empty());
}

}  // namespace
}  // namespace halovarde::testing
