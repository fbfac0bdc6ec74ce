/*
 * Builds a small site in a temporary folder, with a file beside it and a link leading out to that
 * file, then checks what paths resolve to. Whatever is missing or outside the folder falls back to
 * the start page, so the browser application can handle its own routes.
 */
#include "core/http/static_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/ids.h"

namespace halovarde::http {
namespace {
namespace fs = std::filesystem;

TEST(StaticFiles, FallsBackLikeTheDesktopHostAndNeverLeavesTheFolder) {
  // The new identifier keeps runs at the same time out of each other's folders.
  fs::path base = fs::temp_directory_path() / ("static-" + NewUuid());
  fs::path root = base / "client";
  for (auto rel : {"index.html", "assets/app-1.js", "aide.html", "docs/index.html"}) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << rel;
  }
  std::ofstream(base / "secret.txt") << "secret";
  fs::create_symlink(base / "secret.txt", root / "link.txt");
  StaticFiles files(root);
  root = fs::canonical(root);

  struct Case {
    std::string path, served;
  };
  // An exact file comes first; "/aide" finds its .html page and "/docs" the index inside the
  // folder.
  const std::vector<Case> cases = {
      {"/", "index.html"},
      {"/assets/app-1.js", "assets/app-1.js"},
      {"/aide", "aide.html"},
      {"/docs", "docs/index.html"},
      {"/armateur/voyages", "index.html"},
      {"/assets/missing.js", "index.html"},
      {"/../secret.txt", "index.html"},
      {"/assets/../../secret.txt", "index.html"},
      {"/link.txt", "index.html"},  // a link out of the folder is not followed
      {"/assets\\..\\..\\secret.txt", "index.html"},
  };
  for (const auto& c : cases) {
    auto p = files.Resolve(c.path);
    ASSERT_TRUE(p) << c.path;
    EXPECT_EQ(fs::relative(*p, root).string(), c.served) << c.path;
  }
  // Reads the first header, so the cache rule must stay first. 31536000 seconds is 365 days.
  EXPECT_EQ(files.Serve("/assets/app-1.js").headers.at(0).second, "public, max-age=31536000, immutable");
  EXPECT_EQ(files.Serve("/armateur").headers.at(0).second, "no-cache");
  fs::remove_all(base);
}

}  // namespace
}  // namespace halovarde::http
