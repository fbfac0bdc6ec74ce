/*
 * Checks the small JSON files through which remote support consents are stored and reported.
 * SetChoice and SetOrg each write one file into a given folder, and RemoteSupportState combines
 * them with status.json and a host name into a single object. The tests work in temporary folders
 * and cover the exact bytes written, unreadable files, a missing folder, where the folder is
 * looked for, and key sorting.
 */
#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "machine/remote_support.h"
#include "test_support.h"

namespace halovarde::machine {
namespace {

namespace json = boost::json;

TEST(RemoteSupport, WritesConsentsAsCompactSortedJsonAndReadsThemBack) {
  test::TempDir folder;
  SetChoice(folder.path(), false, "2026-03-01T10:00:00.000Z");
  SetOrg(folder.path(), true, "2026-03-01T10:05:00.000Z");
  // The caller passes only the flag and the time; "source" is added by SetChoice.
  EXPECT_EQ(test::ReadAll(folder / "choice.json"), R"({"decidedAt":"2026-03-01T10:00:00.000Z","enabled":false,"source":"ui"})");
  EXPECT_EQ(test::ReadAll(folder / "org.json"), R"({"allowed":true,"checkedAt":"2026-03-01T10:05:00.000Z"})");
  SetChoice(folder.path(), true, "2026-03-02T08:00:00.000Z");  // replaces the whole file

  auto state = RemoteSupportState(folder.path(), std::string("PC-BORD"));
  // Nothing wrote a status.json, so "status" is null. The outer keys keep a fixed order and are
  // not sorted, unlike those in the files.
  EXPECT_EQ(json::serialize(state),
            R"({"available":true,"hostname":"PC-BORD","choice":{"decidedAt":"2026-03-02T08:00:00.000Z","enabled":true,"source":"ui"},)"
            R"("org":{"allowed":true,"checkedAt":"2026-03-01T10:05:00.000Z"},"status":null})");
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(folder.path())) files += e.is_regular_file();
  // Three writes leave two files, since the second SetChoice replaced the first one's.
  EXPECT_EQ(files, 2u);  // temporary files were renamed away
}

// Each file is judged by itself: two unreadable ones become null while the status beside them is
// still reported, its byte order mark skipped.
TEST(RemoteSupport, ReadsBomFilesAndTreatsCorruptOnesAsNull) {
  test::TempDir folder;
  test::WriteFile(folder / "status.json", "\xEF\xBB\xBF{\"active\":true,\"id\":\"123456789\",\"managedBy\":\"app\"}");
  test::WriteFile(folder / "choice.json", "{\"decidedAt\":\"2026-");  // half written
  test::WriteFile(folder / "org.json", "");
  auto state = RemoteSupportState(folder.path(), std::nullopt);
  EXPECT_EQ(state.at("status"), json::parse(R"({"active":true,"id":"123456789","managedBy":"app"})"));
  EXPECT_TRUE(state.at("choice").is_null());
  EXPECT_TRUE(state.at("org").is_null());
  EXPECT_TRUE(state.at("hostname").is_null());
}

TEST(RemoteSupport, MissingFolderIsNotAvailableAndRefusesWrites) {
  test::TempDir parent;
  const auto folder = parent / "Halovarde/remote-support";
  auto state = RemoteSupportState(folder, std::string("PC"));
  EXPECT_EQ(json::serialize(state), R"({"available":false,"hostname":"PC","choice":null,"org":null,"status":null})");
  // The unary plus turns each lambda into a plain function pointer; without it the two would have
  // different types and could not share one list.
  for (auto write : {+[](const std::filesystem::path& f) { SetChoice(f, true, "t"); },
                     +[](const std::filesystem::path& f) { SetOrg(f, false, "t"); }}) {
    try {
      write(folder);
      FAIL();
    } catch (const bridge::CommandError& e) {
      EXPECT_STREQ(e.what(), "support à distance non installé sur ce PC");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder));  // the host never creates it
}

// The variable decides on every platform when it is set; once it is removed, the platform's
// default folder applies.
TEST(RemoteSupport, FolderComesFromProgramData) {
  test::SetEnv("ProgramData", "/srv/pd");
  EXPECT_EQ(RemoteSupportFolder(), "/srv/pd/Halovarde/remote-support");
  test::SetEnv("ProgramData", nullptr);
#if defined(_WIN32)
  EXPECT_EQ(RemoteSupportFolder(), "C:\\ProgramData\\Halovarde\\remote-support");  // the known folder
#else
  EXPECT_EQ(RemoteSupportFolder(), "/var/lib/halovarde/remote-support");
#endif
}

// Sorting reaches objects inside arrays as well, and é is written as it is, not as an escape.
TEST(SortedCompactJson, SortsNestedKeys) {
  EXPECT_EQ(SortedCompactJson(json::parse(R"({"b":[{"z":1,"a":2}],"a":{"y":null,"x":"é"}})")),
            R"({"a":{"x":"é","y":null},"b":[{"a":2,"z":1}]})");
}

}  // namespace
}  // namespace halovarde::machine
