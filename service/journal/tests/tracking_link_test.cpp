// The tracking link over HTTP: a fresh token per send stored only as its hash, earlier tokens
// kept unless regenerated, revocation of all, the address check, the send limit, and the link
// answered when the mail server refuses the delivery.
#include "core/clock.h"
#include "core/ids.h"
#include "journal_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// A mail server address where nothing listens: every delivery is refused.
TestServiceOptions RefusingSmtp() {
  return {.adjust_settings = [](Settings& s) {
    s.smtp_url = "smtp://127.0.0.1:1";
    s.public_url = "https://suivi.example.test/";
  }};
}

class TrackingLinks : public JournalTest {
 protected:
  TrackingLinks() : JournalTest(RefusingSmtp()) {}
  std::string Base(const std::string& v) { return "/api/voyages/" + v + "/tracking-link"; }
  HttpResult Share(const std::string& v, json::object body, const std::string& token = "") {
    return c.PostJson(Base(v), body, svc.Auth(token.empty() ? a : token));
  }
  // The voyage's tokens as stored: hash and whether revoked.
  std::vector<std::pair<std::string, bool>> StoredTokens(const std::string& v) {
    auto conn = svc.app().database().Acquire();
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& r : conn->Query("SELECT token_hash, revoked_at FROM voyage_tracking_tokens WHERE voyage_id = ? "
                                     "ORDER BY created_at, id", {v}).rows)
      out.emplace_back(r["token_hash"].AsString(), !r["revoked_at"].IsNull());
    return out;
  }
  static std::string TokenOf(const HttpResult& res) {
    std::string url = Str(res.Json().at("tracking_url"));
    return url.substr(url.rfind('/') + 1);
  }
};

TEST_F(TrackingLinks, EachSendIssuesAFreshHashedTokenAndTheLinkSurvivesARefusedMail) {
  std::string v = RunningVoyage();
  EXPECT_EQ(Get(Base(v) + "/info").at("has_link"), false);

  auto first = Share(v, {{"email", " Client@Example.ORG "}, {"also_update_partner", false}, {"regenerate_token", false}});
  ASSERT_EQ(first.status, 200) << first.body;
  auto answer = first.Json().as_object();
  EXPECT_EQ(answer.at("email_sent"), false);
  EXPECT_FALSE(Str(answer.at("email_error")).empty());
  EXPECT_EQ(Str(answer.at("sent_to")), "client@example.org");
  EXPECT_EQ(Str(answer.at("tracking_url")).rfind("https://suivi.example.test/suivi/", 0), 0u);
  EXPECT_GT(Str(answer.at("expires_at")), NowIso());
  std::string t1 = TokenOf(first);
  EXPECT_GE(t1.size(), 22u);  // 128 bits, base64url

  auto second = Share(v, {{"email", "client@example.org"}});
  ASSERT_EQ(second.status, 200);
  std::string t2 = TokenOf(second);
  EXPECT_NE(t1, t2);
  // Only hashes are stored; both tokens stay valid.
  EXPECT_EQ(StoredTokens(v), (std::vector<std::pair<std::string, bool>>{{Sha256Hex(t1), false}, {Sha256Hex(t2), false}}));

  auto third = Share(v, {{"email", "client@example.org"}, {"regenerate_token", true}});
  ASSERT_EQ(third.status, 200);
  auto stored = StoredTokens(v);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_TRUE(stored[0].second && stored[1].second);  // the earlier ones end
  EXPECT_EQ(stored[2], std::make_pair(Sha256Hex(TokenOf(third)), false));

  auto info = Get(Base(v) + "/info");
  EXPECT_EQ(info.at("has_link"), true);
  EXPECT_EQ(Str(info.at("email")), "client@example.org");
  EXPECT_FALSE(Str(info.at("last_shared_at")).empty());

  auto revoked = c.PostJson(Base(v) + "/revoke", json::object{}, A());
  ASSERT_EQ(revoked.status, 200) << revoked.body;
  for (const auto& [hash, gone] : StoredTokens(v)) EXPECT_TRUE(gone) << hash;
  info = Get(Base(v) + "/info");
  EXPECT_EQ(info.at("has_link"), false);
  EXPECT_FALSE(Str(info.at("revoked_at")).empty());

  // Sending again after a revocation issues a new live link.
  ASSERT_EQ(Share(v, {{"email", "client@example.org"}}).status, 200);
  EXPECT_EQ(Get(Base(v) + "/info").at("has_link"), true);
}

TEST_F(TrackingLinks, RefusesBadAddressesTooManySendsAndOtherOrganisations) {
  std::string v = RunningVoyage();
  for (std::string bad : {"", "pas-une-adresse", "a@b.c\r\nBcc: x@y.z", "<a@b.fr>"}) {
    auto res = Share(v, {{"email", bad}});
    EXPECT_EQ(res.status, 422) << bad;
    EXPECT_TRUE(res.Json().at("error").at("details").as_object().contains("email")) << bad;
  }
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Share(v, {{"email", "client@example.org"}}).status, 200) << i;
  auto limited = Share(v, {{"email", "client@example.org"}});
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(ErrorCode(limited), "TRACKING_LINK_RATE_LIMITED");

  EXPECT_EQ(Share(v, {{"email", "client@example.org"}}, b).status, 404);
  EXPECT_EQ(c.Get(Base(v) + "/info", B()).status, 404);
  EXPECT_EQ(c.PostJson(Base(v) + "/revoke", json::object{}, B()).status, 404);
  // Sharing needs voyage:update.
  std::string viewer = svc.TokenFor(org_a, {"voyage:view"});
  EXPECT_EQ(Share(v, {{"email", "client@example.org"}}, viewer).status, 403);
}

// "Mettre à jour aussi la fiche du destinataire": the charterer's partner record takes the address
// when the voyage names a charterer, exactly one live partner of the organisation bears that name
// and the caller may change partners; otherwise no record changes and the answer says why.
TEST_F(TrackingLinks, AlsoUpdatingThePartnerSetsTheCharterersEmailOnly) {
  std::set<std::string> with_partners = kJournalRights;
  with_partners.insert({"partner:view", "partner:create", "partner:update"});
  const std::string manager = svc.TokenFor(org_a, with_partners), manager_b = svc.TokenFor(org_b, with_partners);
  auto partner = [&](const std::string& token, const std::string& name) {
    auto res = c.PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", name}, {"email", "avant@example.org"}},
                          svc.Auth(token));
    return Str(CreatedObject(res)["id"]);
  };
  auto email_of = [&](const std::string& token, const std::string& id) {
    return Str(Get("/api/partners/" + id, token).at("email"));
  };
  auto chartered = [&](const std::string& charterer) {  // planned: one boat runs one voyage at a time
    std::string v = NewVoyage();
    svc.app().database().Acquire()->Query("UPDATE voyages SET charter_affreteur_name = ? WHERE id = ?", {charterer, v});
    return v;
  };
  const std::string cereales = partner(manager, "Céréales du Bassin");
  const std::string elsewhere = partner(manager_b, "Céréales du Bassin");  // same name, other organisation
  partner(manager, "Granulats Réunis");
  partner(manager, "granulats réunis ");  // two records answer to that name

  struct Case {
    const char* what;
    std::string voyage, token;
    std::string reason;  // empty: updated
  };
  const Case cases[] = {
      {"a voyage without charterer", NewVoyage(), manager, "no_charterer"},
      {"a caller without partner:update", chartered("Céréales du Bassin"), a, "forbidden"},
      {"two partners of the charterer's name", chartered("Granulats Réunis"), manager, "no_single_partner"},
      {"the charterer's record", chartered("  céréales du bassin "), manager, ""},
  };
  for (const auto& k : cases) {
    auto res = Share(k.voyage, {{"email", "affreteur@example.org"}, {"also_update_partner", true}}, k.token);
    ASSERT_EQ(res.status, 200) << k.what << ": " << res.body;
    auto answer = res.Json().as_object();
    const bool updated = k.reason.empty();
    EXPECT_EQ(answer.at("partner_updated"), updated) << k.what;
    EXPECT_EQ(answer.contains("partner_reason") ? Str(answer.at("partner_reason")) : "", k.reason) << k.what;
    EXPECT_EQ(answer.contains("partner_message"), !updated) << k.what;
    EXPECT_EQ(email_of(manager, cereales), updated ? "affreteur@example.org" : "avant@example.org") << k.what;
    if (updated) {
      EXPECT_EQ(Str(answer.at("partner_id")), cereales);
    }
  }
  EXPECT_EQ(email_of(manager_b, elsewhere), "avant@example.org");
  // Without the option no record changes.
  auto plain = Share(chartered("Céréales du Bassin"), {{"email", "autre@example.org"}}, manager);
  EXPECT_EQ(plain.Json().at("partner_updated"), false);
  EXPECT_EQ(email_of(manager, cereales), "affreteur@example.org");
}

}  // namespace
}  // namespace halovarde::testing
