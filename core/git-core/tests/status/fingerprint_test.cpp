// Fingerprint vectors (byte-stable across builds: restore point records store them) and the pure
// text rules of the status engine.
#include <gtest/gtest.h>

#include "status/fingerprint.h"
#include "status/content_text.h"

namespace ostrel::git_core::status {
namespace {

using namespace std::string_literals;
using gitclient::v1::FileChange;

// Raw path and display hint get the same text, and the kind is a plain number cast to the enum.
// Fields not set here, such as deletions, binary and the source path, keep their defaults.
FileChange change(const std::string& path, int kind, bool staged, int additions, uint64_t size = 0) {
  FileChange c;
  c.mutable_path()->set_raw(path);
  c.mutable_path()->set_display_hint(path);
  c.set_change(static_cast<gitclient::v1::FileChangeKind>(kind));
  c.set_staged(staged);
  c.set_tracked(true);
  c.set_additions(additions);
  c.set_size(size);
  return c;
}

TEST(StatusFingerprint, KnownVectors) {
  EXPECT_EQ(build_status_fingerprint("refs/heads/main", {}),
            "8af3386cf68bba56a2f25dd4c2cf3d33759118c94747d4c51d7e9ab18d21ffa6");
  FileChange a = change("a.txt", 2, false, 1), b = change("b.txt", 1, true, 3);
  EXPECT_EQ(build_status_fingerprint("refs/heads/main", {a}),
            "e1146c15a1c007e1ad71e8a3191cc00ace93cce9ef7e05bf6ff24c91fa44f851");
  // One expected value serves both calls: the order in which changes are listed must not alter the
  // fingerprint.
  const char* both = "3630cf9542a325c4b5ea343d189f6179a8610e28048c92fbde3d8b054719ce03";
  EXPECT_EQ(build_status_fingerprint("refs/heads/main", {a, b}), both);
  EXPECT_EQ(build_status_fingerprint("refs/heads/main", {b, a}), both);
}

TEST(StatusFingerprint, OnlyHashedFieldsCount) {
  FileChange a = change("a.txt", 2, false, 1);
  std::string base = build_status_fingerprint("refs/heads/main", {a});
  // Size goes from 0 to 999 and the fingerprint stays, so a difference in size alone goes
  // unnoticed.
  EXPECT_EQ(build_status_fingerprint("refs/heads/main", {change("a.txt", 2, false, 1, 999)}), base);
  // A missing path must hash like an empty display hint. The second copy still holds the raw path
  // "a.txt", so the match also shows that raw bytes do not count.
  FileChange no_path = a;
  no_path.clear_path();
  FileChange empty_path = a;
  empty_path.mutable_path()->set_display_hint("");
  EXPECT_EQ(build_status_fingerprint("h", {no_path}), build_status_fingerprint("h", {empty_path}));
  for (auto mutate : std::vector<void (*)(FileChange&)>{
           [](FileChange& c) { c.set_staged(true); }, [](FileChange& c) { c.set_tracked(false); },
           [](FileChange& c) { c.set_conflicted(true); }, [](FileChange& c) { c.set_deletions(1); },
           [](FileChange& c) { c.set_binary(true); },
           [](FileChange& c) { c.mutable_from_path()->set_display_hint("z"); }}) {
    // Each mutator gets a new copy, so a differing fingerprint can only come from that one field.
    FileChange m = a;
    mutate(m);
    EXPECT_NE(build_status_fingerprint("refs/heads/main", {m}), base);
  }
}

// The number is how many leading changes the probe already covers. With 2 of 2 covered the probe
// comes back as it is; with 1 of 2 a new 64-character value results, which depends on the change
// after the first.
TEST(StatusFingerprint, SnapshotFingerprintCoversOnlyAppendedChanges) {
  EXPECT_EQ(build_status_snapshot_fingerprint("probe", 0, {}), "probe");
  std::vector<FileChange> two{change("a", 2, false, 0), change("b", 1, false, 0)};
  EXPECT_EQ(build_status_snapshot_fingerprint("probe", 2, two), "probe");
  std::string one = build_status_snapshot_fingerprint("probe", 1, two);
  EXPECT_EQ(one.size(), 64u);
  EXPECT_NE(one, "probe");
  EXPECT_NE(one, build_status_snapshot_fingerprint("probe", 1, {two[0], change("c", 1, false, 0)}));
}

// The lengths are explicit because the text holds NUL bytes: 15 + 1 + 1 + 1 + 1 = 19. The literals
// are split because "\0" followed directly by "0" would be read as a single octal escape.
TEST(StatusFingerprint, CleanText) {
  EXPECT_EQ(clean_status_text({"refs/heads/main", 0, false}), std::string("refs/heads/main\0"
                                                                          "0\0"
                                                                          "0",
                                                                          19));
  EXPECT_EQ(clean_status_text({"HEAD", 0, false}), std::string("HEAD\0"
                                                               "0\0"
                                                               "0",
                                                               8));
}

TEST(StatusText, LineCounting) {
  EXPECT_EQ(count_text_lines(""), 0u);
  EXPECT_EQ(count_text_lines("a\nb\n"), 2u);
  EXPECT_EQ(count_text_lines("a\nb"), 2u);
  EXPECT_EQ(count_text_lines("a\r\nb"), 2u);
  EXPECT_EQ(count_text_lines("a\rb\r"), 2u);
  // The s suffix keeps the bytes after the NUL; a plain literal would end at "bin" and count as
  // one line.
  EXPECT_EQ(count_text_lines("bin\0ary"s), std::nullopt);
}

}  // namespace
}  // namespace ostrel::git_core::status
