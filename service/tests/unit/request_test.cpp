/*
 * Parses raw targets, bodies and headers into the request object and checks what handlers read
 * back. Bad targets are reported by a false return, bad bodies by an exception, and a bad bearer
 * header by an empty token.
 */
#include "core/http/request.h"

#include <gtest/gtest.h>

#include "core/http/api_error.h"

namespace halovarde::http {
namespace {

TEST(Request, ParsesPathSegmentsAndQuery) {
  Request r;
  ASSERT_TRUE(r.ParseTarget("/api/partners/a%20b?search=caf%C3%A9+noir&page=2&empty=&flag"));
  EXPECT_EQ(r.path, "/api/partners/a b");
  // Segments stay encoded while path is decoded, so an encoded slash inside a segment cannot be
  // taken for a separator.
  EXPECT_EQ(r.raw_segments, (std::vector<std::string>{"api", "partners", "a%20b"}));
  EXPECT_EQ(r.QueryParam("search"), "café noir");
  EXPECT_EQ(r.QueryParam("page"), "2");
  EXPECT_EQ(r.QueryParam("empty"), "");
  // A name without "=" reads as empty text, which differs from the nullopt of an absent one.
  EXPECT_EQ(r.QueryParam("flag"), "");
  EXPECT_EQ(r.QueryParam("absent"), std::nullopt);
}

TEST(Request, RefusesMalformedTargets) {
  for (std::string bad : {"", "api/x", "/a%zz", "/a%2", "/a%00b", "/x?q=%G1"}) {
    Request r;
    EXPECT_FALSE(r.ParseTarget(bad)) << bad;
  }
}

TEST(Request, JsonBodyMustBeAnObjectAndEmptyMeansEmptyObject) {
  Request empty;
  EXPECT_TRUE(empty.Json().empty());
  for (std::string bad : {"[1,2]", "\"text\"", "{\"a\":", "nul"}) {
    Request r;
    r.body = bad;
    try {
      r.Json();
      // Reached when no exception was thrown.
      ADD_FAILURE() << bad;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status(), 400);
      EXPECT_EQ(e.code(), "INVALID_JSON");
    }
  }
}

TEST(Request, BearerTokenNeedsTheSchemeAndAValue) {
  struct Case {
    std::string header, token;
  };
  // The scheme is matched with its capital: "bearer abc" gives no token.
  for (const auto& c : std::vector<Case>{{"Bearer abc", "abc"}, {"Bearer ", ""}, {"Basic abc", ""}, {"bearer abc", ""}, {"", ""}}) {
    Request r;
    if (!c.header.empty()) r.headers.set("Authorization", c.header);
    EXPECT_EQ(r.BearerToken(), c.token) << c.header;
  }
}

}  // namespace
}  // namespace halovarde::http
