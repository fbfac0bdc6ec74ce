// The PCs' side of the service: remote-support consent, heartbeats, the release catalogue.
#include <gtest/gtest.h>
#include <sodium.h>

#include <boost/json.hpp>

#include <fstream>

#include "machine/releases.h"
#include "core/clock.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
namespace fs = std::filesystem;

// Each test gets a new fixture, with its own service and organisation. The members are initialised
// in the order written, so `svc` must stay first: the client and the tokens are made from it.
// `member` may only view the setting, while `admin` may also change it.
class RemoteSupport : public ::testing::Test {
 protected:
  TestService svc;
  HttpClient c = svc.client();
  std::string org = svc.CreateOrganization("Armement");
  std::string admin = svc.TokenFor(org, {"organization:view", "organization:update"});
  std::string member = svc.TokenFor(org, {"organization:view"});

  // The device name travels in the x-device-id header and becomes the key of the PC's row,
  // whatever host name the body gives.
  HttpResult Beat(const std::string& device, json::object body, const std::string& token) {
    Headers h = svc.Auth(token);
    h.emplace_back("x-device-id", device);
    return c.PostJson("/api/devices/desktop-heartbeat", body, h);
  }
};

TEST_F(RemoteSupport, OffUntilDecidedAndOnlyAdministratorsChangeIt) {
  auto initial = c.Get("/api/organization/remote-support", svc.Auth(member)).Json();
  // No decision is stored yet, so these are the defaults: not allowed and no date.
  EXPECT_EQ(initial.at("allowed"), false);
  EXPECT_TRUE(initial.at("decided_at").is_null());
  // The two refusals differ: 403 for a caller without the update permission, 422 for a permitted
  // caller whose value is text instead of a boolean.
  EXPECT_EQ(c.Send("PUT", "/api/organization/remote-support", R"({"allowed":true})", svc.Auth(member)).status, 403);
  EXPECT_EQ(c.Send("PUT", "/api/organization/remote-support", R"({"allowed":"yes"})", svc.Auth(admin)).status, 422);
  auto put = c.Send("PUT", "/api/organization/remote-support", R"({"allowed":true})", svc.Auth(admin));
  // Stops the test here on a failure, since the checks below read fields that only a successful
  // answer has.
  ASSERT_EQ(put.status, 200) << put.body;
  EXPECT_EQ(put.Json().at("allowed"), true);
  EXPECT_FALSE(put.Json().at("decided_at").is_null());
  // The PCs learn the decision through their heartbeat.
  EXPECT_EQ(Beat("pc-1", {{"hostname", "BATEAU-1"}}, member).Json().at("remote_support_allowed"), true);
}

TEST_F(RemoteSupport, HeartbeatsMakeRealCounts) {
  // Reports both flags as true, which an active PC needs besides a recent heartbeat.
  json::object ready{{"hostname", "PC-1"}, {"app_version", "2.2.90"}, {"rustdesk_id", "123456789"},
                     {"remote_support_active", true}, {"remote_support_local", true}, {"managed_by", "agent"}};
  Beat("pc-1", ready, member);
  Beat("pc-1", ready, member);  // the same PC again
  Beat("pc-2", {{"hostname", "PC-2"}, {"remote_support_active", true}, {"remote_support_local", false}}, member);
  Beat("pc-3", ready, member);
  {
    // A PC silent for an hour is known but no longer ready.
    auto conn = svc.app().database().Acquire();
    // Set directly in the table, because a heartbeat stores the current time. One hour is beyond
    // the 15 minutes for active PCs and well within the 90 days for known ones.
    conn->Query("UPDATE desktop_devices SET last_seen_at = ? WHERE device_key = 'pc-3'",
                {FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) - std::chrono::hours(1))});
    // pc-2 sent no managed_by, so the default was stored.
    EXPECT_EQ(conn->Query("SELECT managed_by FROM desktop_devices WHERE device_key = 'pc-2'").rows[0]["managed_by"].AsString(), "app");
  }
  // Another organisation's PCs are not counted.
  std::string other = svc.TokenFor(svc.CreateOrganization("Autre"), {"organization:view"});
  Beat("pc-9", ready, other);
  auto s = c.Get("/api/organization/remote-support", svc.Auth(member)).Json();
  // pc-1, pc-2 and pc-3: the second heartbeat of pc-1 updated its row instead of adding one.
  EXPECT_EQ(s.at("pcs"), 3);
  // Only pc-1 is left: pc-2 lacks the local consent and pc-3 has been silent too long.
  EXPECT_EQ(s.at("pcs_active"), 1);
}

TEST_F(RemoteSupport, HeartbeatRefusesMalformedFields) {
  EXPECT_EQ(Beat("pc-1", {{"rustdesk_id", "12345"}}, member).status, 422);
  EXPECT_EQ(Beat("pc-1", {{"rustdesk_id", "12a456789"}}, member).status, 422);
  EXPECT_EQ(Beat("pc-1", {{"remote_support_active", "oui"}}, member).status, 422);
  // Sent without a token, so it is the caller that is refused (401) and not a field (422).
  EXPECT_EQ(c.PostJson("/api/devices/desktop-heartbeat", {{"hostname", "X"}}).status, 401);
}

TEST_F(RemoteSupport, AHeartbeatIsAttachedOnlyToABoatOfTheCallersOrganisation) {
  // Creates the boat through the API with a token of its own, as the fixture's tokens carry no
  // boat permissions.
  auto boat_of = [&](const std::string& organisation) {
    auto created = c.PostJson("/api/boats", {{"name", "Bateau"}}, svc.Auth(svc.TokenFor(organisation, {"boat:create", "boat:view"})));
    EXPECT_EQ(created.status, 201) << created.body;
    return std::string(created.Json().at("id").as_string());
  };
  std::string own = boat_of(org), foreign = boat_of(svc.CreateOrganization("Autre"));
  // Reads the table directly and tells a missing row, "(none)", from a stored one, so the test can
  // show that a refused heartbeat recorded nothing at all.
  auto attached = [&] {
    auto conn = svc.app().database().Acquire();
    auto rows = conn->Query("SELECT attached_boat_id FROM desktop_devices WHERE device_key = 'pc-1'").rows;
    return rows.empty() ? std::string("(none)") : rows[0][0].AsString();
  };
  // One boat exists in another organisation and the other does not exist; both must draw the same
  // answer, so a caller cannot tell the two apart.
  for (const std::string& refused : {foreign, std::string("00000000-0000-4000-8000-000000000000")}) {
    auto beat = Beat("pc-1", {{"hostname", "PC-1"}, {"attached_boat_id", refused}}, member);
    EXPECT_EQ(beat.status, 422) << beat.body;
    EXPECT_EQ(beat.Json().at("error").at("details").at("attached_boat_id").at(0), "Référence introuvable.");
    // The boat is checked before the heartbeat is recorded, so not even a row without a boat
    // appears.
    EXPECT_EQ(attached(), "(none)");
  }
  // The same PC is accepted once it names a boat of its own organisation, and only now is its row
  // created.
  EXPECT_EQ(Beat("pc-1", {{"hostname", "PC-1"}, {"attached_boat_id", own}}, member).status, 200);
  EXPECT_EQ(attached(), own);
}

TEST(ReleaseVersions, CompareAsSemanticVersions) {
  using machine::Version;
  struct Case {
    std::string a, b;
    int order;  // sign of a <=> b
  };
  // 2.10.0 against 2.9.99 shows that the parts compare as numbers, since as text "10" would come
  // before "9". 2.2.90 comes before 2.3.0-rc.1 because the numbers decide first and the
  // pre-release counts only when they are equal.
  const std::vector<Case> cases = {
      {"2.2.90", "2.2.90", 0}, {"2.2.91", "2.2.90", 1}, {"2.10.0", "2.9.99", 1}, {"10.0.0", "9.9.9", 1},
      {"2.3.0-beta.1", "2.3.0", -1}, {"2.3.0-beta.2", "2.3.0-beta.1", 1}, {"2.2.90", "2.3.0-rc.1", -1},
  };
  for (const auto& k : cases) {
    auto a = Version::Parse(k.a), b = Version::Parse(k.b);
    // Both must hold a version before they are dereferenced below.
    ASSERT_TRUE(a && b) << k.a << " " << k.b;
    auto c = *a <=> *b;
    // Turns the ordering into -1, 0 or 1, to be compared with the table.
    EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, k.order) << k.a << " vs " << k.b;
  }
  // Covers too few numbers, a letter, a fourth number, a leading "v", a dash with nothing after it
  // and an empty number between two dots.
  for (std::string bad : {"", "2", "2.2", "2.2.x", "2.2.90.1", "v2.2.90", "2.2.90-", "2..90"})
    EXPECT_FALSE(Version::Parse(bad)) << bad;
}

TEST(ReleaseVersions, UpdateCheckOverTheCatalogue) {
  using machine::Release;
  // Sets just the fields that CheckForUpdate looks at; the installer stays empty, as no file is
  // read here.
  auto release = [](const char* version, const char* platform, const char* channel, bool required) {
    return Release{.version = *machine::Version::Parse(version), .platform = platform, .channel = channel,
                   .required = required};
  };
  // Newest first, as ReadCatalogue sorts it.
  const std::vector<Release> catalogue = {
      release("9.0.0", "linux", "stable", true),  release("3.0.0", "windows", "beta", true),
      release("2.3.1", "windows", "stable", false), release("2.3.0", "windows", "stable", true),
      release("2.2.90", "windows", "stable", false),
  };
  struct Case {
    const char *platform, *channel, *current, *newest;  // newest: "" for none
    bool available, required;
  };
  // The linux 9.0.0 and the beta 3.0.0 are required and newer than the stable windows releases, so
  // a check that mixed platforms or channels would show up at once. 2.3.1-rc.1 lies after the
  // required 2.3.0 and before 2.3.1, so its update is offered but not required.
  const std::vector<Case> cases = {
      {"windows", "stable", "2.2.0", "2.3.1", true, true},     // a required release lies between
      {"windows", "stable", "2.3.0", "2.3.1", true, false},    // the required one is already installed
      {"windows", "stable", "2.3.1", "2.3.1", false, false},
      {"windows", "stable", "2.4.0", "2.3.1", false, false},   // newer than the catalogue
      {"windows", "stable", "2.3.1-rc.1", "2.3.1", true, false},
      {"windows", "beta", "2.3.1", "3.0.0", true, true},       // other channels do not count
      {"linux", "stable", "1.0.0", "9.0.0", true, true},
      {"macos", "stable", "1.0.0", "", false, false},
  };
  for (const auto& k : cases) {
    const auto check = machine::CheckForUpdate(catalogue, k.platform, k.channel, *machine::Version::Parse(k.current));
    const std::string label = std::string(k.platform) + "/" + k.channel + " " + k.current;
    // A platform without releases has a null `newest`, which the table writes as the empty text.
    EXPECT_EQ(check.newest ? check.newest->version.ToString() : "", k.newest) << label;
    EXPECT_EQ(check.available, k.available) << label;
    EXPECT_EQ(check.required, k.required) << label;
  }
}

class Releases : public ::testing::Test {
 protected:
  // Writes a release folder as ReadCatalogue expects it: release.json, the installer and, unless
  // left out, its signature. The installer's content carries the version, so a download shows
  // which release it came from.
  static void Add(const fs::path& root, const std::string& version, bool required, bool with_signature = true) {
    fs::path dir = root / ("halovarde-" + version);
    fs::create_directories(dir);
    std::string installer = "Halovarde-Setup-" + version + ".exe";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before any request reads it.
    std::ofstream(dir / "release.json") << json::serialize(json::object{
        {"version", version}, {"platform", "windows"}, {"channel", "stable"}, {"changelog", "Corrections " + version},
        {"required", required}, {"installer", installer}});
    std::ofstream(dir / installer) << "MZ installer " << version;
    if (with_signature) std::ofstream(dir / (installer + ".sig")) << "signature";
  }
  TestService svc;
  // The catalogue folder of this service, inside its own data directory.
  fs::path root = svc.data_dir() / "releases";
  HttpClient c = svc.client();
};

TEST_F(Releases, VersionAnswerFollowsTheCatalogue) {
  // No release has been added yet: the answer is still a normal one, with `latest` null, and not
  // an error.
  auto none = c.Get("/api/app/version?platform=windows&channel=stable&current=2.2.90").Json();
  EXPECT_EQ(none.at("update_available"), false);
  EXPECT_TRUE(none.at("latest").is_null());

  // Added while the service runs, and seen by the next request because the catalogue is read each
  // time.
  Add(root, "2.2.90", false);
  Add(root, "2.3.0", true);
  Add(root, "2.3.1", false);
  Add(root, "2.4.0", false, /*with_signature=*/false);  // incomplete: ignored
  struct Case {
    std::string current;
    bool available, required;
  };
  // From 2.2.90 the required 2.3.0 lies ahead, so the update is required. From 2.3.0 only the
  // optional 2.3.1 remains; at 2.3.1 and at 3.0.0 there is nothing newer.
  for (const auto& k : std::vector<Case>{{"2.2.90", true, true}, {"2.3.0", true, false}, {"2.3.1", false, false}, {"3.0.0", false, false}}) {
    auto v = c.Get("/api/app/version?platform=windows&channel=stable&current=" + k.current).Json();
    EXPECT_EQ(v.at("update_available"), k.available) << k.current;
    EXPECT_EQ(v.at("update_required"), k.required) << k.current;
    EXPECT_EQ(v.at("current_version").as_string(), k.current);
    // 2.3.1 and not 2.4.0, whose folder has no signature. It is named even to a PC that has
    // nothing to install.
    EXPECT_EQ(v.at("latest").at("version"), "2.3.1");
  }
  auto v = c.Get("/api/app/version?platform=windows&channel=stable&current=2.2.90").Json();
  // Follows the path given in the answer instead of building one, so DownloadPath and the file
  // route are tested against each other.
  std::string url(v.at("latest").at("binary_url").as_string());
  auto installer = c.Get(url);
  EXPECT_EQ(installer.status, 200);
  EXPECT_EQ(installer.body, "MZ installer 2.3.1");
  // The announced size must be that of the body served, 18 bytes for "MZ installer 2.3.1".
  EXPECT_EQ(installer.body.size(), v.at("latest").at("binary_size_bytes").to_number<std::size_t>());
  EXPECT_EQ(c.Get(std::string(v.at("latest").at("signature_url").as_string())).body, "signature");
  // Without parameters the install route takes windows, and the channel is stable.
  EXPECT_EQ(c.Get("/api/app/install").body, "MZ installer 2.3.1");
  EXPECT_EQ(c.Get("/api/app/version?current=latest").status, 422);
  // Only the catalogue's own files are served.
  EXPECT_EQ(c.Get("/api/app/releases/windows/2.3.1/release.json").status, 404);
  // The file name is compared with the installer's name and its signature's, so a path that climbs
  // out of the folder matches neither.
  EXPECT_EQ(c.Get("/api/app/releases/windows/2.3.1/..%2F..%2Fsecrets%2Fencryption.key").status, 404);
}

}  // namespace
}  // namespace halovarde::testing
