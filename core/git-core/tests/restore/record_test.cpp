// The restore-point record file: its exact bytes, what the loader accepts and refuses, and the
// summary an interactive rebase leaves in it.
#include <gtest/gtest.h>

#include <fstream>

#include "ostrel/common/atomic_file.h"
#include "restore/restore_point.h"
#include "restore/record.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::restore {
namespace {

using testing::TempDir;

// Two helpers supply the records for these tests: sample() builds a filled record in memory for
// the layout and round-trip tests, and minimal() writes JSON by hand so the loader is tried on
// text the serializer would not produce. The summary test uses neither and works on plan steps.
// The two ids are 40 hex digits, the length of a SHA-1 commit id, and differ so that swapped
// before and after fields show up.
const std::string kBefore(40, 'a');
const std::string kAfter(40, 'b');

// The plan counts are in the order pick, squash, fixup, drop, reword. The label holds quotes and a
// newline so that writing it needs JSON escapes, and created_at is fixed because the layout test
// compares whole texts. Reset mode and the fingerprints are left for the caller to set.
formats::RestorePointRecord sample() {
  auto r =
      new_restore_point_record("refs/heads/main", formats::RestorePointOperation::kInteractiveRebase, kBefore, kAfter,
                               "refs/ostrel/interactive_rebase/1-x/before", "refs/ostrel/interactive_rebase/1-x/after",
                               std::string("refs/remotes/origin/main"), true, false, {3, 1, 0, 2, 1});
  r.created_at = 1700000000;
  return with_surgery_metadata(std::move(r), "interactive_rebase", "Interactive rebase: 1 \"q\"\n", kAfter,
                               {kAfter, kBefore});
}

TEST(RestoreRecord, FileLayoutIsExact) {
  auto r = sample();
  r.reset_mode = formats::ResetModeRecord::kMixed;
  r.before_status_fingerprint = "fp1";
  r.after_status_fingerprint = "fp2";
  const std::string golden =
      "{\n"
      "  \"version\": 1,\n"
      "  \"branch_ref\": \"refs/heads/main\",\n"
      "  \"operation\": \"interactive_rebase\",\n"
      "  \"before_commit\": \"" +
      kBefore +
      "\",\n"
      "  \"after_commit\": \"" +
      kAfter +
      "\",\n"
      "  \"before_ref\": \"refs/ostrel/interactive_rebase/1-x/before\",\n"
      "  \"after_ref\": \"refs/ostrel/interactive_rebase/1-x/after\",\n"
      "  \"created_at\": 1700000000,\n"
      "  \"undone\": false,\n"
      "  \"upstream_ref\": \"refs/remotes/origin/main\",\n"
      "  \"branch_has_upstream\": true,\n"
      "  \"before_commit_reachable_from_upstream\": false,\n"
      "  \"plan\": {\n"
      "    \"pick_count\": 3,\n"
      "    \"squash_count\": 1,\n"
      "    \"fixup_count\": 0,\n"
      "    \"drop_count\": 2,\n"
      "    \"reword_count\": 1\n"
      "  },\n"
      "  \"reset_mode\": \"mixed\",\n"
      "  \"before_status_fingerprint\": \"fp1\",\n"
      "  \"after_status_fingerprint\": \"fp2\",\n"
      "  \"surgery_kind\": \"interactive_rebase\",\n"
      "  \"surgery_label\": \"Interactive rebase: 1 \\\"q\\\"\\n\",\n"
      "  \"primary_commit\": \"" +
      kAfter +
      "\",\n"
      "  \"affected_commits\": [\n"
      "    \"" +
      kAfter +
      "\",\n"
      "    \"" +
      kBefore +
      "\"\n"
      "  ]\n"
      "}";
  // Compares byte for byte, so key order, the two-space indent and the missing final newline are
  // part of the format.
  EXPECT_EQ(formats::serialize_restore_point(r).value(), golden);

  auto plain = new_restore_point_record("refs/heads/main", formats::RestorePointOperation::kMerge, kBefore, kAfter, "b",
                                        "a", std::nullopt, false, false, {});
  // Absent optional values are written as null rather than left out, and an empty list stays on
  // one line.
  auto text = formats::serialize_restore_point(plain).value();
  EXPECT_NE(text.find("  \"upstream_ref\": null,\n"), std::string::npos);
  EXPECT_NE(text.find("  \"reset_mode\": null,\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("  \"affected_commits\": []\n}"));
}

TEST(RestoreRecord, SavedRecordsReadBackEqual) {
  TempDir run;
  ServiceContext ctx;
  init_context(ctx, run.path);
  EXPECT_FALSE(load_restore_point_record(ctx, "repo1").has_value());
  EXPECT_TRUE(std::filesystem::is_directory(run.path / "rebase"));
  // Both records go to the same id, so the second save must replace the first. The second also
  // carries empty optionals, which have to come back empty.
  for (auto r : {sample(), new_restore_point_record("refs/heads/x", formats::RestorePointOperation::kReset, kBefore,
                                                    kAfter, "b", "a", std::nullopt, false, false, {})}) {
    save_restore_point_record(ctx, "repo1", r);
    EXPECT_EQ(load_restore_point_record(ctx, "repo1"), r);
  }
  clear_restore_point_record(ctx, "repo1");
  EXPECT_FALSE(std::filesystem::exists(run.path / "rebase" / "repo1.json"));
  // Clearing a record that is already gone must be harmless.
  clear_restore_point_record(ctx, "repo1");
  // An id that is not one file-name component never names a file.
  save_restore_point_record(ctx, "../escape", sample());
  // Joined to the rebase folder, "../escape" would land here, one level up.
  EXPECT_FALSE(std::filesystem::exists(run.path / "escape.json"));
  EXPECT_FALSE(load_restore_point_record(ctx, "../escape").has_value());
}

// Writes an object with the eleven required keys, minus the one named by drop, and puts extra in
// as raw text before the closing brace, so extra must start with a comma. To change a required
// value, drop its key and give it again: minimal(",\"version\":2", "version") ends in
// ,"version":2}. Without the drop the key would appear twice, which the loader refuses.
std::string minimal(const std::string& extra = "", const std::string& drop = "") {
  std::vector<std::pair<std::string, std::string>> keys{{"version", "1"},
                                                        {"branch_ref", "\"refs/heads/main\""},
                                                        {"operation", "\"rebase\""},
                                                        {"before_commit", "\"" + kBefore + "\""},
                                                        {"after_commit", "\"" + kAfter + "\""},
                                                        {"before_ref", "\"b\""},
                                                        {"after_ref", "\"a\""},
                                                        {"created_at", "5"},
                                                        {"undone", "false"},
                                                        {"branch_has_upstream", "false"},
                                                        {"before_commit_reachable_from_upstream", "false"}};
  std::string out = "{";
  // Tracks the first key written, not the first in the list, so dropping "version" leaves no
  // leading comma.
  bool first = true;
  for (const auto& [k, v] : keys) {
    if (k == drop) continue;
    out += (first ? "" : ",") + ("\"" + k + "\":" + v);
    first = false;
  }
  return out + extra + "}";
}

TEST(RestoreRecord, LoaderAcceptsAndRefuses) {
  struct Case {
    const char* name;
    std::string text;
    bool loads;
  };
  // Null is accepted for the optional texts but not for plan or affected_commits, which may only
  // be absent. Inside a plan, reword_count may be missing while pick_count may not. The truncated
  // case stops after 40 characters, inside the branch_ref string at "refs/heads/ma". White space
  // may follow the object, but a second value may not.
  const std::vector<Case> cases{
      {"only required keys", minimal(), true},
      {"unknown key skipped", minimal(",\"extra\":{\"x\":[1]}"), true},
      {"version 2", minimal(",\"version\":2", "version"), true},
      {"trailing white space", minimal() + " \n\t", true},
      {"plan without reword_count",
       minimal(",\"plan\":{\"pick_count\":1,\"squash_count\":0,\"fixup_count\":0,\"drop_count\":0}"), true},
      {"nulls for optional texts", minimal(",\"upstream_ref\":null,\"reset_mode\":null,\"surgery_kind\":null"), true},
      {"missing required key", minimal("", "before_commit_reachable_from_upstream"), false},
      {"duplicated key", minimal(",\"undone\":true"), false},
      {"plan null", minimal(",\"plan\":null"), false},
      {"plan without pick_count", minimal(",\"plan\":{\"squash_count\":0,\"fixup_count\":0,\"drop_count\":0}"), false},
      {"affected_commits null", minimal(",\"affected_commits\":null"), false},
      {"unknown operation", minimal(",\"operation\":\"squash\"", "operation"), false},
      {"unknown reset mode", minimal(",\"reset_mode\":\"keep\""), false},
      {"a second JSON value", minimal() + " {}", false},
      {"truncated", minimal().substr(0, 40), false},
      {"negative version", minimal(",\"version\":-1", "version"), false},
      {"not an object", "[]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(formats::parse_restore_point(c.text).has_value(), c.loads) << c.name;
  // Absent optional keys load as defaults: zero counts, an empty list and unset texts.
  auto r = formats::parse_restore_point(minimal()).value();
  EXPECT_EQ(r.plan, formats::RebasePlanSummaryRecord{});
  EXPECT_TRUE(r.affected_commits.empty());
  EXPECT_FALSE(r.reset_mode || r.upstream_ref || r.surgery_label || r.primary_commit);
}

TEST(RestoreRecord, InteractiveRebaseSummary) {
  using A = RebaseAction;
  // The unset third member is the same for each step, so the cases vary just id, summary and
  // action.
  auto step = [](std::string id, std::string summary, A a) {
    return InteractiveRebasePlanStep{std::move(id), std::move(summary), std::nullopt, a};
  };
  struct Case {
    std::vector<InteractiveRebasePlanStep> steps;
    // Passed to the builder beside the steps, so a case must keep the two in agreement by hand.
    formats::RebasePlanSummaryRecord counts;
    std::string kind, label;
    std::optional<std::string> primary;
    std::vector<std::string> affected;
  };
  // When some step is not a pick, the first such step is the primary and gives the text in
  // brackets: in the first case c2, with " two " trimmed, and c2 and c3 are affected while the
  // pick c1 is not. With picks alone the plan counts as a reorder, named after its first step, and
  // both steps are affected. A lone reword beside a pick has its own kind. A blank summary falls
  // back to the first seven characters of the id, abcdef0, and an empty plan has no primary.
  const std::vector<Case> cases{
      {{step("c1", "one", A::kPick), step("c2", " two ", A::kReword), step("c3", "three", A::kSquash)},
       {1, 1, 0, 0, 1},
       "interactive_rebase",
       "Interactive rebase: 1 reword, 1 squash (two)",
       "c2",
       {"c2", "c3"}},
      {{step("c2", "two", A::kPick), step("c1", "one", A::kPick)},
       {2, 0, 0, 0, 0},
       "interactive_rebase",
       "Interactive rebase: reordered two",
       "c2",
       {"c2", "c1"}},
      {{step("c1", "one", A::kReword), step("c2", "two", A::kPick)},
       {1, 0, 0, 0, 1},
       "reword",
       "Interactive rebase: 1 reword (one)",
       "c1",
       {"c1"}},
      {{step("abcdef0123", "  ", A::kDrop), step("c2", "two", A::kPick)},
       {1, 0, 0, 1, 0},
       "interactive_rebase",
       "Interactive rebase: 1 drop (abcdef0)",
       "abcdef0123",
       {"abcdef0123"}},
      {{}, {}, "interactive_rebase", "Interactive rebase: reordered selected commits", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    auto m = build_interactive_rebase_surgery_metadata(c.steps, c.counts);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.label, c.label);
    EXPECT_EQ(m.primary_commit, c.primary);
    EXPECT_EQ(m.affected_commits, c.affected);
  }
}

}  // namespace
}  // namespace ostrel::git_core::restore
