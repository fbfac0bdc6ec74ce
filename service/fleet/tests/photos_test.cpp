// Boat photos over HTTP: types checked by content, one cover, captions, tenancy.
#include "fleet_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// The tests upload boat photos over HTTP and read the results back, each on a boat created by the
// fixture. Add stands for an upload that must succeed, while the tests call Upload directly where
// a refusal is expected. List then shows what the service really kept, so a refused call is
// checked both by its status and by the unchanged number of photos.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) + "jpeg body";
// The explicit length keeps the NUL bytes of the signature; built from the literal alone, the
// string would stop at the first one.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16) + "png body";

class Photos : public FleetTest {
 protected:
  std::string boat = CreateBoat({{"name", "Le Valeureux"}});
  // Members are initialised in the order they are declared, so `boat` must stay above `path`,
  // which is built from it.
  std::string path = "/api/boats/" + boat + "/photos";

  // A failed upload is recorded without stopping the test, and the empty object returned then
  // makes the caller's at() throw.
  json::object Add(const std::string& bytes, const std::vector<std::pair<std::string, std::string>>& fields = {}) {
    auto res = Upload(path, "photo.jpg", bytes, fields);
    EXPECT_EQ(res.status, 201) << res.body;
    return res.status == 201 ? res.Json().as_object() : json::object();
  }
  json::array List() { return GetJson(path).at("data").as_array(); }
};

TEST_F(Photos, OneCoverAtATimeAndTheFirstPhotoIsIt) {
  auto first = Add(kJpeg, {{"caption", "À quai à Rouen"}});
  EXPECT_TRUE(first.at("is_cover").as_bool());
  EXPECT_EQ(Str(first.at("caption")), "À quai à Rouen");
  EXPECT_EQ(Str(first.at("content_type")), "image/jpeg");
  auto second = Add(kPng);
  EXPECT_FALSE(second.at("is_cover").as_bool());
  std::string second_id(second.at("id").as_string());

  // The stored bytes come back from the file store, for this organisation only.
  auto got = c.Get(Str(first.at("url")), A());
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, kJpeg);
  EXPECT_EQ(c.Get(Str(first.at("url")), B()).status, 404);

  auto cover = c.PatchJson(path + "/" + second_id, {{"is_cover", true}}, A());
  ASSERT_EQ(cover.status, 200) << cover.body;
  auto photos = List();
  // ASSERT rather than EXPECT: the lines below index both elements.
  ASSERT_EQ(photos.size(), 2u);
  EXPECT_EQ(photos[0].at("id").as_string(), second_id);  // the cover first
  EXPECT_TRUE(photos[0].at("is_cover").as_bool());
  EXPECT_FALSE(photos[1].at("is_cover").as_bool());

  EXPECT_EQ(Delete(path + "/" + second_id), 204);
  EXPECT_EQ(List().size(), 1u);
  // Deleting the photo must also end access to its file, even for its own organisation.
  EXPECT_EQ(c.Get(Str(second.at("url")), A()).status, 404);
}

TEST_F(Photos, CaptionsAndTypesAreChecked) {
  std::string id(Add(kJpeg).at("id").as_string());
  struct Case {
    json::object body;
    int status;
  };
  std::string long_caption(501, 'x');
  // The cases run in order on one photo. A caption of 500 characters passes and 501 fails, and the
  // null comes last so that the check after the loop sees the caption cleared.
  for (const auto& k : std::vector<Case>{{{{"caption", std::string(500, 'x')}}, 200},
                                         {{{"caption", long_caption}}, 422},
                                         {{{"caption", 12}}, 422},
                                         {{{"is_cover", "oui"}}, 422},
                                         {{{"url", "https://ailleurs.example/x.jpg"}}, 422},
                                         {{{"caption", nullptr}}, 200}})
    EXPECT_EQ(c.PatchJson(path + "/" + id, k.body, A()).status, k.status) << json::serialize(k.body);
  EXPECT_TRUE(List().at(0).at("caption").is_null());

  // A PDF or a script named .jpg is not a photo.
  EXPECT_EQ(Upload(path, "photo.jpg", "%PDF-1.4\n%%EOF\n").status, 422);
  EXPECT_EQ(Upload(path, "photo.jpg", "<script>alert(1)</script>").status, 422);
  EXPECT_EQ(List().size(), 1u);
}

TEST_F(Photos, AnotherOrganisationCannotSeeOrTouchThem) {
  std::string id(Add(kJpeg).at("id").as_string());
  EXPECT_EQ(c.Get(path, B()).status, 404);
  EXPECT_EQ(Upload(path, "x.jpg", kJpeg, {}, b).status, 404);
  EXPECT_EQ(c.PatchJson(path + "/" + id, {{"is_cover", true}}, B()).status, 404);
  EXPECT_EQ(Delete(path + "/" + id, b), 404);
  // A photo is reached only through its own boat.
  std::string other = CreateBoat({{"name", "Autre"}});
  // The photo id is real, but the boat in the path is a different one.
  EXPECT_EQ(Delete("/api/boats/" + other + "/photos/" + id), 404);
  std::string viewer = svc.TokenFor(org_a, {"boat:view"});
  // The viewer belongs to the owning organisation, so the answer is 403 for the missing right, not
  // the 404 given to strangers.
  EXPECT_EQ(Upload(path, "x.jpg", kJpeg, {}, viewer).status, 403);
  EXPECT_EQ(List().size(), 1u);
}

}  // namespace
}  // namespace halovarde::testing
