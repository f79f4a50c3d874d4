// Hunk and change patch building on diff texts; what git apply makes of them is covered against
// git's own interactive staging in staging_hunks_test.
#include <gtest/gtest.h>

#include "staging/patch.h"

namespace ostrel::git_core::staging {
namespace {

const char* kFileHeader =
    "diff --git a/f.txt b/f.txt\n"
    "index 1111111..2222222 100644\n"
    "--- a/f.txt\n"
    "+++ b/f.txt\n";

// The hunk of two changes: b -> B and d -> D between context a and c.
std::string two_change_diff() {
  return std::string(kFileHeader) +
         "@@ -1,4 +1,4 @@ fn main\n"
         " a\n"
         "-b\n"
         "+B\n"
         " c\n"
         "-d\n"
         "+D\n";
}

TEST(PatchBuilder, ChangeOfWorkedExampleForwardAndReverse) {
  std::string patch;
  ASSERT_TRUE(extract_selected_change_patch_at(two_change_diff(), 0, 1, ChangeDirection::forward, {}, &patch).ok());
  EXPECT_EQ(patch, std::string(kFileHeader) + "@@ -1,4 +1,4 @@ fn main\n a\n b\n c\n-d\n+D\n");

  ASSERT_TRUE(extract_selected_change_patch_at(two_change_diff(), 0, 0, ChangeDirection::reverse, {}, &patch).ok());
  EXPECT_EQ(patch, std::string(kFileHeader) + "@@ -1,4 +1,4 @@ fn main\n a\n-b\n+B\n c\n D\n");

  Result<> s = extract_selected_change_patch_at(two_change_diff(), 0, 2, ChangeDirection::forward, {}, &patch);
  EXPECT_EQ(s.error().code, ErrorCode::kInvalidArgument);
  EXPECT_EQ(s.error().message, "change_index is out of range");
}

TEST(PatchBuilder, BlankSectionTextIsNotRepeated) {
  std::string diff = std::string(kFileHeader) + "@@ -1,2 +1,2 @@   \n-x\n+y\n z\n";
  std::string patch;
  ASSERT_TRUE(extract_selected_change_patch_at(diff, 0, 0, ChangeDirection::forward, {}, &patch).ok());
  EXPECT_EQ(patch, std::string(kFileHeader) + "@@ -1,2 +1,2 @@\n-x\n+y\n z\n");
}

// A "\ No newline at end of file" marker belongs to the line before it: it stays exactly when that
// line is written into the patch, as a change line or as context.
TEST(PatchBuilder, NoNewlineMarkerFollowsItsLine) {
  std::string diff = std::string(kFileHeader) +
                     "@@ -1,3 +1,3 @@\n"
                     "-a\n"
                     "+A\n"
                     " b\n"
                     "-c\n"
                     "\\ No newline at end of file\n"
                     "+C\n"
                     "\\ No newline at end of file\n";
  struct Case {
    std::uint32_t change;
    ChangeDirection dir;
    std::string body;
  } cases[] = {
      // Staging the first change: c stays as context without its newline, C is left out.
      {0, ChangeDirection::forward, "-a\n+A\n b\n c\n\\ No newline at end of file\n"},
      // Staging the last change: both markers belong to selected lines.
      {1, ChangeDirection::forward, " a\n b\n-c\n\\ No newline at end of file\n+C\n\\ No newline at end of file\n"},
      // Unstaging the first change: C stays as context without its newline, c is left out.
      {0, ChangeDirection::reverse, "-a\n+A\n b\n C\n\\ No newline at end of file\n"},
  };
  for (const auto& c : cases) {
    std::string patch;
    ASSERT_TRUE(extract_selected_change_patch_at(diff, 0, c.change, c.dir, {}, &patch).ok());
    EXPECT_EQ(patch.substr(patch.find("@@")), "@@ -1,3 +1,3 @@\n" + c.body)
        << "change " << c.change << (c.dir == ChangeDirection::forward ? " forward" : " reverse");
  }
}

TEST(PatchBuilder, HunkSelectionByIndexAndGuard) {
  std::string diff = std::string(kFileHeader) +
                     "@@ -1,3 +1,3 @@\n x\n-1\n+one\n"
                     "@@ -10,3 +10,4 @@ second\n y\n+2\n"
                     "@@ -20,3 +21,3 @@\n z\n-3\n+three";  // last line without "\n"
  std::string patch;
  ASSERT_TRUE(extract_selected_hunk_patch_at(diff, 2, {}, &patch).ok());
  EXPECT_EQ(patch, std::string(kFileHeader) + "@@ -20,3 +21,3 @@\n z\n-3\n+three\n");

  // A guard wins over the index: the hunk the user saw, wherever it now stands.
  ASSERT_TRUE(extract_selected_hunk_patch_at(diff, 0, {10, 10}, &patch).ok());
  EXPECT_EQ(patch, std::string(kFileHeader) + "@@ -10,3 +10,4 @@ second\n y\n+2\n");

  struct Bad {
    std::uint32_t index;
    HunkGuard guard;
    ErrorCode code;
  } bad[] = {
      {3, {}, ErrorCode::kInvalidArgument},
      // Stale guards never fall back to the hunk at the same index.
      {1, {10, 11}, ErrorCode::kFailedPrecondition},
      {0, {1, 0}, ErrorCode::kFailedPrecondition},
      {0, {0, 1}, ErrorCode::kFailedPrecondition},
  };
  for (const auto& b : bad) {
    Result<> s = extract_selected_hunk_patch_at(diff, b.index, b.guard, &patch);
    EXPECT_EQ(s.error().code, b.code) << b.index << " " << b.guard.old_start << "," << b.guard.new_start;
  }
  EXPECT_EQ(extract_selected_hunk_patch_at(diff, 3, {}, &patch).error().message, "hunk_index is out of range");
}

TEST(PatchBuilder, GuardMatchesHunkOfNewFile) {
  std::string diff =
      "diff --git a/n b/n\nnew file mode 100644\nindex 0000000..1111111\n--- /dev/null\n+++ b/n\n"
      "@@ -0,0 +1,2 @@\n+p\n+q\n";
  std::string patch;
  ASSERT_TRUE(extract_selected_hunk_patch_at(diff, 5, {0, 1}, &patch).ok());
  EXPECT_EQ(patch, diff);
}

TEST(PatchBuilder, EmptyDiffAndNoTextHunks) {
  std::string patch;
  Result<> s = extract_selected_hunk_patch_at(" \n\t", 0, {}, &patch);
  EXPECT_EQ(s.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(s.error().message, "No diff is available for the requested path.");
  s = extract_selected_change_patch_at("diff --git a/b b/b\nindex 1..2 100644\nBinary files a/b and b/b differ\n", 0, 0,
                                       ChangeDirection::forward, {}, &patch);
  EXPECT_EQ(s.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(s.error().message, "The selected path does not have text hunks available for partial staging.");
}

TEST(PatchBuilder, HunkHeaderParsing) {
  struct Case {
    const char* line;
    bool ok;
    std::uint64_t old_start, new_start;
    const char* section;
  } cases[] = {
      {"@@ -1,4 +1,5 @@ int main()\r\n", true, 1, 1, " int main()"},
      {"@@ -7 +8 @@\n", true, 7, 8, ""},
      {"@@ -+3,1 +4,1 @@", true, 3, 4, ""},
      {"@@ -18446744073709551615 +0 @@", true, 18446744073709551615ull, 0, ""},
      {"@@ -18446744073709551616 +0 @@", false, 0, 0, ""},
      {"@@@ -1,2 -1,2 +1,3 @@@", false, 0, 0, ""},  // combined diff of a conflicted path
      {"@@ -1,2 +1,2", false, 0, 0, ""},
      {"@@ - 1 +1 @@", false, 0, 0, ""},
      {"@@ --1 +1 @@", false, 0, 0, ""},
      {"@@ -1 1 @@", false, 0, 0, ""},
      {"@@ -", false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    HunkHeader h;
    Result<> s = parse_hunk_header(c.line, &h);
    ASSERT_EQ(s.ok(), c.ok) << c.line;
    if (!c.ok) {
      EXPECT_EQ(s.error().code, ErrorCode::kInternal);
      EXPECT_EQ(s.error().message, "Invalid hunk header");
      continue;
    }
    EXPECT_EQ(h.old_start, c.old_start) << c.line;
    EXPECT_EQ(h.new_start, c.new_start) << c.line;
    EXPECT_EQ(h.section, c.section) << c.line;
  }
}

TEST(PatchBuilder, ConflictedPathHeaderFailsChangeAndGuardedSelection) {
  std::string diff = "diff --cc f\nindex 1,2..0\n--- a/f\n+++ b/f\n@@@ -1,1 -1,1 +1,5 @@@\n++<<<<<<< HEAD\n";
  std::string patch;
  EXPECT_EQ(extract_selected_change_patch_at(diff, 0, 0, ChangeDirection::forward, {}, &patch).error().message,
            "Invalid hunk header");
  EXPECT_EQ(extract_selected_hunk_patch_at(diff, 0, {1, 1}, &patch).error().message, "Invalid hunk header");
}

}  // namespace
}  // namespace ostrel::git_core::staging
