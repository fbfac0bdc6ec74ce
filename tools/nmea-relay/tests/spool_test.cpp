// The relay's disk buffer: order, acknowledgement, restart and the stamps of its lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tools/nmea-relay/spool.h"

namespace halovarde::relay {
namespace {

namespace fs = std::filesystem;

class SpoolTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("relay-spool-" + std::to_string(std::random_device{}()));
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SpoolTest, BatchesGoInOrderAndOnlyAcknowledgedOnesAreForgotten) {
  Spool spool(dir);
  EXPECT_FALSE(spool.Next(10));
  spool.Append({"a", "b", "c"});
  spool.Append({"d", "e"});
  auto first = spool.Next(2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lines, (std::vector<std::string>{"a", "b"}));
  // Not acknowledged (the service did not answer): the same batch, under the same id.
  auto again = spool.Next(2);
  EXPECT_EQ(again->id, first->id);
  EXPECT_EQ(again->lines, first->lines);
  spool.Commit(*first);

  // The relay restarts: it resumes after the acknowledged batch with the id it had.
  auto second_before = spool.Next(2);
  Spool reopened(dir);
  auto second = reopened.Next(2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, second_before->id);
  EXPECT_EQ(second->lines, (std::vector<std::string>{"c", "d"}));
  reopened.Commit(*second);
  auto last = reopened.Next(10);
  EXPECT_EQ(last->lines, (std::vector<std::string>{"e"}));
  reopened.Commit(*last);
  EXPECT_FALSE(reopened.Next(10));
  EXPECT_EQ(reopened.pending_bytes(), 0u);

  // All sent: the file starts over, and batch ids do not repeat.
  reopened.Append({"f"});
  auto fresh = reopened.Next(10);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh->id, first->id);
  EXPECT_EQ(fresh->lines, (std::vector<std::string>{"f"}));
}

TEST_F(SpoolTest, ALineStillBeingWrittenWaitsForItsEnd) {
  Spool spool(dir);
  spool.Append({"whole"});
  {
    std::ofstream out(dir / "spool.nmea", std::ios::app);
    out << "half";
  }
  auto b = spool.Next(10);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->lines, (std::vector<std::string>{"whole"}));
}

TEST(RelayLines, StampsAndBodies) {
  const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
  std::string stamped = Stamp(rmc, 1'700'000'000'999);
  EXPECT_EQ(stamped, "\\c:1700000000*5F\\" + rmc);  // 5F: the XOR of "c:1700000000"
  EXPECT_EQ(Stamp(stamped, 5), stamped);            // stamped once
  EXPECT_EQ(StampOf(stamped), 1'700'000'000'000);
  EXPECT_FALSE(StampOf(rmc));
  EXPECT_EQ(StampOf(Restamp(stamped, 60'000)), 1'700'000'060'000);
  EXPECT_EQ(Restamp(stamped, 60'000).substr(Restamp(stamped, 60'000).find('\\', 1) + 1), rmc);
  EXPECT_EQ(BatchBody({"\\c:1*00\\!AIVDM,\"x\"", "a\tb\xC3"}), R"({"lines":["\\c:1*00\\!AIVDM,\"x\"","a\u0009b?"]})");
}

}  // namespace
}  // namespace halovarde::relay
