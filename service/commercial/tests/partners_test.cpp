// The declarative resource layer through a real table (partners): list, get, create, patch,
// soft delete, validation, permissions per verb and tenancy.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Everything a partner token can be granted here; tests on permissions use smaller sets.
const std::set<std::string> kAllPartner = {"partner:view", "partner:create", "partner:update", "partner:delete"};

// Members are initialised in the order they are declared, and each needs earlier ones: the client
// needs the service, and a token needs its organisation. Two organisations allow the tests to
// check that one never sees the other's rows.
class Partners : public ::testing::Test {
 protected:
  TestService svc;
  HttpClient c = svc.client();
  std::string org_a = svc.CreateOrganization("Armement A");
  std::string org_b = svc.CreateOrganization("Armement B");
  std::string a = svc.TokenFor(org_a, kAllPartner);
  std::string b = svc.TokenFor(org_b, kAllPartner);

  // Creates a partner that must be accepted and returns its id. Uses EXPECT because ASSERT works
  // only in functions that return nothing.
  std::string Create(const std::string& token, json::object body) {
    auto res = c.PostJson("/api/partners", body, svc.Auth(token));
    EXPECT_EQ(res.status, 201) << res.body;
    return std::string(res.Json().at("id").as_string());
  }
};

TEST_F(Partners, CreateGetPatchDeleteRoundTrip) {
  std::string id = Create(a, {{"partner_type", "shipper"}, {"name", "Coopérative de la Brie"}, {"siren", "123456789"}});
  auto got = c.Get("/api/partners/" + id, svc.Auth(a)).Json();
  EXPECT_EQ(got.at("name"), "Coopérative de la Brie");
  EXPECT_EQ(got.at("country_code"), "FR");  // default
  EXPECT_EQ(got.at("is_active"), true);
  // The organisation comes from the token and is not part of what the API shows.
  EXPECT_FALSE(got.as_object().contains("organization_id"));

  // Only sent fields change; null clears an optional one.
  auto patched = c.PatchJson("/api/partners/" + id, {{"city", "Nangis"}, {"siren", nullptr}}, svc.Auth(a));
  ASSERT_EQ(patched.status, 200) << patched.body;
  auto p = patched.Json();
  EXPECT_EQ(p.at("city"), "Nangis");
  // A sent null is stored, whereas `name`, which was not sent, keeps its value below.
  EXPECT_TRUE(p.at("siren").is_null());
  EXPECT_EQ(p.at("name"), "Coopérative de la Brie");

  EXPECT_EQ(c.Send("DELETE", "/api/partners/" + id, "{}", svc.Auth(a)).status, 204);
  EXPECT_EQ(c.Get("/api/partners/" + id, svc.Auth(a)).status, 404);
  // A deleted partner is as good as absent for the API, so a second delete is 404 and not another
  // 204.
  EXPECT_EQ(c.Send("DELETE", "/api/partners/" + id, "{}", svc.Auth(a)).status, 404);
  // Soft: the row is still there for the records that cite it.
  auto conn = svc.app().database().Acquire();
  // Read straight from the table, as the API no longer shows the row.
  EXPECT_FALSE(conn->Query("SELECT deleted_at FROM partners WHERE id = ?", {id}).rows[0]["deleted_at"].IsNull());
}

TEST_F(Partners, ValidationListsMessagesByField) {
  // One request with four mistakes: a type outside the choices, two digits instead of 14, an
  // unknown field and no name. All four must be reported together, not just the first.
  auto res = c.PostJson("/api/partners", {{"partner_type", "pirate"}, {"siret", "12"}, {"colour", "red"}}, svc.Auth(a));
  ASSERT_EQ(res.status, 422);
  auto err = res.Json().at("error");
  EXPECT_EQ(err.at("code"), "VALIDATION_ERROR");
  auto d = err.at("details").as_object();
  EXPECT_EQ(d.at("partner_type").at(0), "Valeur non autorisée.");
  EXPECT_EQ(d.at("siret").at(0), "Doit comporter 14 chiffres.");
  EXPECT_EQ(d.at("colour").at(0), "Champ inconnu.");
  EXPECT_EQ(d.at("name").at(0), "Ce champ est obligatoire.");
  std::string id = Create(a, {{"partner_type", "receiver"}, {"name", "Port de Rouen"}});
  // Null clears an optional field but is refused for a required one, in a patch too.
  auto clear = c.PatchJson("/api/partners/" + id, {{"name", nullptr}}, svc.Auth(a));
  EXPECT_EQ(clear.status, 422);
}

TEST_F(Partners, ListFiltersSearchesSortsAndPages) {
  Create(a, {{"partner_type", "shipper"}, {"name", "Béton 100%"}});
  Create(a, {{"partner_type", "shipper"}, {"name", "Alpha Granulats"}});
  Create(a, {{"partner_type", "commissioner"}, {"name", "Zeta Affrètement"}});
  // Belongs to the other organisation; the total of 3 below shows that it is not counted.
  Create(b, {{"partner_type", "shipper"}, {"name", "Autre organisation"}});

  auto all = c.Get("/api/partners", svc.Auth(a)).Json();
  EXPECT_EQ(all.at("total"), 3);
  EXPECT_EQ(all.at("data").at(0).at("name"), "Alpha Granulats");  // by name by default
  // The leading "-" sorts in descending order, so "Béton" comes before "Alpha"; "Zeta" is a
  // commissioner and is filtered out.
  auto shippers = c.Get("/api/partners?partner_type=shipper&sort=-name", svc.Auth(a)).Json();
  EXPECT_EQ(shippers.at("total"), 2);
  EXPECT_EQ(shippers.at("data").at(0).at("name"), "Béton 100%");
  // "%" is a literal character in a search, not a wildcard.
  EXPECT_EQ(c.Get("/api/partners?search=100%25", svc.Auth(a)).Json().at("total"), 1);
  // %25 is an encoded "%". As a wildcard it would match all three partners; as a character it is
  // found only in "Béton 100%".
  EXPECT_EQ(c.Get("/api/partners?search=%25", svc.Auth(a)).Json().at("total"), 1);
  // Finds "Alpha Granulats": the search ignores case and matches inside the name.
  EXPECT_EQ(c.Get("/api/partners?search=granul", svc.Auth(a)).Json().at("total"), 1);
  // Three partners at two per page leave one on page 2, while the total still counts them all.
  auto page2 = c.Get("/api/partners?pageSize=2&page=2", svc.Auth(a)).Json();
  EXPECT_EQ(page2.at("data").as_array().size(), 1u);
  EXPECT_EQ(page2.at("total"), 3);
  // An unknown sort column is ignored, never put into SQL.
  EXPECT_EQ(c.Get("/api/partners?sort=name;DROP%20TABLE%20partners", svc.Auth(a)).status, 200);
}

// The answer is 404 and not 403, so it does not tell another organisation that the id exists.
TEST_F(Partners, AnotherOrganisationsRecordsAnswer404) {
  std::string id = Create(a, {{"partner_type", "shipper"}, {"name", "Secret A"}});
  EXPECT_EQ(c.Get("/api/partners/" + id, svc.Auth(b)).status, 404);
  EXPECT_EQ(c.PatchJson("/api/partners/" + id, {{"name", "Pris"}}, svc.Auth(b)).status, 404);
  EXPECT_EQ(c.Send("DELETE", "/api/partners/" + id, "{}", svc.Auth(b)).status, 404);
  EXPECT_EQ(c.Get("/api/partners", svc.Auth(b)).Json().at("total"), 0);
  // Read again by its owner: neither the patch nor the delete sent by the other organisation had
  // any effect.
  EXPECT_EQ(c.Get("/api/partners/" + id, svc.Auth(a)).Json().at("name"), "Secret A");
}

TEST_F(Partners, EachVerbNeedsItsPermission) {
  // Made with the full token, so the record exists and the 403s below can come only from the
  // missing permission.
  std::string id = Create(a, {{"partner_type", "shipper"}, {"name", "P"}});
  std::string viewer = svc.TokenFor(org_a, {"partner:view"});
  EXPECT_EQ(c.Get("/api/partners", svc.Auth(viewer)).status, 200);
  EXPECT_EQ(c.PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "X"}}, svc.Auth(viewer)).status, 403);
  EXPECT_EQ(c.PatchJson("/api/partners/" + id, {{"name", "X"}}, svc.Auth(viewer)).status, 403);
  EXPECT_EQ(c.Send("DELETE", "/api/partners/" + id, "{}", svc.Auth(viewer)).status, 403);
  // A valid token without permissions is still a known caller, hence 403 rather than 401.
  std::string nobody = svc.TokenFor(org_a, {});
  EXPECT_EQ(c.Get("/api/partners", svc.Auth(nobody)).status, 403);
}

}  // namespace
}  // namespace halovarde::testing
