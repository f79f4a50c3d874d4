// The lowering the indexes and the query share, and the one block scan both indexes search with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/lower.h"
#include "text/record_block.h"

namespace ostrel::search::text {
namespace {

TEST(LowerWithOrigin, MapsOffsetsBackWhereLengthsChange) {
  auto low = lower_with_origin("\xC4\xB0x");  // U+0130 lowers to "i" + U+0307: three bytes from two
  EXPECT_EQ(low.text, "i\xCC\x87x");
  EXPECT_EQ(low.origin[3], 2u);
  EXPECT_EQ(find_all("aaaa", "aa"), (std::vector<std::uint32_t>{0, 2}));
}

// Records "abab", "b", "ab", "" and "xab" laid end to end with a NUL after each.
struct Block {
  std::string bytes;
  std::vector<std::size_t> starts;
  explicit Block(const std::vector<std::string>& records) {
    for (const auto& r : records) {
      starts.push_back(bytes.size());
      bytes += r;
      bytes.push_back('\0');
    }
  }
  std::vector<std::size_t> holding(std::string_view query, std::size_t limit = 100) const {
    std::vector<std::size_t> seen;
    for_each_record_holding(
        bytes, starts.size(), [&](std::size_t i) { return starts[i]; }, query,
        [&](std::size_t i) {
          seen.push_back(i);
          return seen.size() < limit;
        });
    return seen;
  }
};

TEST(RecordBlock, VisitsEachRecordHoldingTheQueryOnceInOrder) {
  Block block({"abab", "b", "ab", "", "xab"});
  struct Case {
    std::string query;
    std::vector<std::size_t> records;
  };
  const Case cases[] = {
      {"ab", {0, 2, 4}},             // twice in the first record, still one visit
      {"b", {0, 1, 2, 4}},           // the one-byte record between two longer ones
      {"xab", {4}},                  // the last record, up to the block's end
      {"ba", {0}},                   // inside a record only
      {std::string("b\0a", 3), {}},  // across a record's end: never
      {"", {}},                      // the empty query matches nothing
      {"abc", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(block.holding(c.query), c.records) << c.query;
  EXPECT_EQ(block.holding("b", 2), (std::vector<std::size_t>{0, 1}));  // stops when told
  EXPECT_TRUE(Block({}).holding("a").empty());
}

}  // namespace
}  // namespace ostrel::search::text
