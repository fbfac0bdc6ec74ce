// The reads behind the client's navigation: unseen announcements and the accountant-firm options.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/clock.h"
#include "core/ids.h"
#include "shell/shell_routes.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Members are built in declaration order, so svc must stay first: the client, the organisations
// and the token all come from it. The member token belongs to owner, the side whose options are
// read, not to firm.
class ShellReads : public ::testing::Test {
 protected:
  TestService svc;
  HttpClient c = svc.client();
  std::string owner = svc.CreateOrganization("Armement");
  std::string firm = svc.CreateOrganization("Cabinet", "cabinet_comptable");
  std::string member = svc.TokenFor(owner, {"organization:view"});

  // Writes the row directly and stores the options text as given, so a test can plant members the
  // client doesn't know. The firm side is the same for each link.
  void Link(const std::string& owner_org, const std::string& options) {
    auto conn = svc.app().database().Acquire();
    std::string now = NowIso();
    conn->Query("INSERT INTO accountant_firm_links (id, owner_organization_id, firm_organization_id, options, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {NewUuid(), owner_org, firm, options, now, now});
  }

  // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function that
  // returns a value. After a wrong status the body is still parsed.
  json::value FirmOptions(const std::string& token) {
    auto res = c.Get("/api/accountant/firm-options", svc.Auth(token));
    EXPECT_EQ(res.status, 200) << res.body;
    return res.Json();
  }
};

TEST_F(ShellReads, NoAnnouncementIsUnseenAndSignedOutCallersAreRefused) {
  auto res = c.Get("/api/annonces/unseen-count", svc.Auth(member));
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(), json::parse(R"({"count":0})"));
  EXPECT_EQ(c.Get("/api/annonces/unseen-count").status, 401);
  EXPECT_EQ(c.Get("/api/accountant/firm-options").status, 401);
}

TEST_F(ShellReads, FirmOptionsAreFalseUntilTheLinkSetsThem) {
  EXPECT_EQ(FirmOptions(member), json::parse(R"({"profitability":false})"));
  // The text member is dropped, while exports is kept for being a boolean, although kFirmOptions
  // doesn't list it.
  Link(owner, R"({"profitability":true,"label":"x","exports":true})");
  EXPECT_EQ(FirmOptions(member), json::parse(R"({"profitability":true,"exports":true})"));
}

TEST_F(ShellReads, FirmOptionsAreTheCallersOrganisationsOnly) {
  std::string other = svc.CreateOrganization("Autre armement");
  Link(other, R"({"profitability":true})");
  // The only link belongs to the other organisation, so a query that ignored the owner would
  // answer true here.
  EXPECT_EQ(FirmOptions(member), json::parse(R"({"profitability":false})"));
  EXPECT_EQ(FirmOptions(svc.TokenFor(other, {"organization:view"})), json::parse(R"({"profitability":true})"));
}

TEST(FirmOptionsFrom, KeepsOnlyBooleansOverTheKnownOptions) {
  using shell::FirmOptionsFrom;
  EXPECT_EQ(FirmOptionsFrom(""), json::parse(R"({"profitability":false})"));
  EXPECT_EQ(FirmOptionsFrom("not json"), json::parse(R"({"profitability":false})"));
  // Valid JSON, but not an object: it is turned away by the is_object test, not by the parse
  // error.
  EXPECT_EQ(FirmOptionsFrom("[true]"), json::parse(R"({"profitability":false})"));
  // A non-boolean leaves the default false of a known option in place, and an unknown boolean is
  // added even when false.
  EXPECT_EQ(FirmOptionsFrom(R"({"profitability":"yes","a":false})"), json::parse(R"({"profitability":false,"a":false})"));
}

}  // namespace
}  // namespace halovarde::testing
