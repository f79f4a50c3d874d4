#include "ostrel/common/tree_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <vector>

#include "ostrel/common/testing/temp_dir.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// A working tree whose links lead inside and outside it, next to a secret it must never show.
TEST(TreeFile, LinksOutOfTheTreeAreRefusedLinksInsideAreRead) {
  testing::TempDir tmp;
  const fs::path repo = tmp.path / "repo";
  fs::create_directories(repo / "docs");
  fs::create_directories(tmp.path / "outside");
  std::ofstream(tmp.path / "outside" / "secret") << "aws_secret_access_key = canary\n";
  std::ofstream(repo / "docs" / "OWNERS") << "* @team\n";
  fs::create_symlink(tmp.path / "outside" / "secret", repo / "absolute");
  fs::create_symlink("../outside/secret", repo / "relative");
  fs::create_symlink(tmp.path / "outside", repo / "folder");
  fs::create_symlink("docs/OWNERS", repo / "inside");
  fs::create_symlink(repo, tmp.path / "root-link");
  ASSERT_EQ(::mkfifo((repo / "fifo").c_str(), 0600), 0);

  struct Case {
    const char* relative;
    std::optional<ErrorCode> code;  // none for a read
  };
  for (const Case& c : {Case{"docs/OWNERS", std::nullopt}, Case{"inside", std::nullopt},
                        Case{"absolute", ErrorCode::kNotFound}, Case{"relative", ErrorCode::kNotFound},
                        Case{"folder/secret", ErrorCode::kNotFound}, Case{"../outside/secret", ErrorCode::kNotFound},
                        Case{"docs/../../outside/secret", ErrorCode::kNotFound}, Case{"missing", ErrorCode::kNotFound},
                        Case{"docs", ErrorCode::kNotFound}, Case{"fifo", ErrorCode::kNotFound}}) {
    auto r = read_tree_file(repo, c.relative);
    if (!c.code) {
      ASSERT_TRUE(r.ok()) << c.relative << ": " << r.error().message;
      EXPECT_EQ(*r, "* @team\n") << c.relative;
    } else {
      ASSERT_FALSE(r.ok()) << c.relative;
      EXPECT_EQ(r.error().code, *c.code) << c.relative << ": " << r.error().message;
      EXPECT_EQ(r.error().message.find("canary"), std::string::npos);
    }
  }
  // The root itself may be reached through a link.
  auto through_root = read_tree_file(tmp.path / "root-link", "docs/OWNERS");
  ASSERT_TRUE(through_root.ok()) << through_root.error().message;
}

// The entry as git records it: a link's own text, a file's bytes, and nothing beyond any link on
// the way (git records no such path), whether the link stays inside the tree or not.
TEST(TreeFile, EntriesReadAsGitRecordsThem) {
  testing::TempDir tmp;
  const fs::path repo = tmp.path / "repo";
  fs::create_directories(repo / "docs");
  fs::create_directories(tmp.path / "outside");
  std::ofstream(tmp.path / "outside" / "secret") << "canary\n";
  std::ofstream(repo / "docs" / "OWNERS") << "* @team\n";
  fs::create_symlink(tmp.path / "outside", repo / "out");
  fs::create_symlink("docs", repo / "near");
  fs::create_symlink("../outside/secret", repo / "relative");
  ASSERT_EQ(::mkfifo((repo / "fifo").c_str(), 0600), 0);

  struct Case {
    const char* relative;
    std::optional<ErrorCode> code;  // none for a read
    bool symlink = false;
    const char* bytes = "";
  };
  const std::vector<Case> cases{
      Case{"docs/OWNERS", std::nullopt, false, "* @team\n"},
      Case{"relative", std::nullopt, true, "../outside/secret"},
      Case{"out", std::nullopt, true, ""},
      Case{"out/secret", ErrorCode::kNotFound},
      Case{"near/OWNERS", ErrorCode::kNotFound},
      Case{"docs/../out/secret", ErrorCode::kNotFound},
      Case{"../outside/secret", ErrorCode::kNotFound},
      Case{"missing", ErrorCode::kNotFound},
      Case{"docs/missing/x", ErrorCode::kNotFound},
      Case{"docs", ErrorCode::kFailedPrecondition},
      Case{"fifo", ErrorCode::kFailedPrecondition},
      Case{"docs/OWNERS", std::nullopt, false, "* @team\n"},
  };
  // One reader over all cases, so the folder it keeps open from one entry meets the next; it must
  // answer as the one-off forms do.
  TreeEntryReader reader(repo);
  for (bool kept : {false, true}) {
    for (const Case& c : cases) {
      auto r = kept ? reader.read(c.relative) : read_tree_entry(repo, c.relative);
      auto st = kept ? reader.stat(c.relative) : stat_tree_entry(repo, c.relative);
      SCOPED_TRACE(std::string(c.relative) + (kept ? " (reader)" : ""));
      if (!c.code) {
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r->symlink, c.symlink);
        if (std::string(c.relative) != "out") { EXPECT_EQ(r->bytes, c.bytes); }
        ASSERT_TRUE(st.has_value());
        EXPECT_EQ(S_ISLNK(st->st_mode), c.symlink);
      } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, *c.code) << r.error().message;
        EXPECT_EQ(st.has_value(), *c.code == ErrorCode::kFailedPrecondition);
      }
    }
  }
  // A folder the reader holds open that is swapped for a link to the outside afterwards: what
  // lies beyond the link is not read through the path, and the reader stays inside the tree.
  fs::create_directories(repo / "swap");
  std::ofstream(repo / "swap" / "f") << "inside\n";
  ASSERT_TRUE(reader.read("swap/f").ok());
  fs::rename(repo / "swap", repo / "swapped");
  fs::create_symlink(tmp.path / "outside", repo / "swap");
  auto beyond = reader.read("swap/secret");
  EXPECT_FALSE(beyond.ok() && beyond->bytes.find("canary") != std::string::npos);
  // The opened form follows links as far as they stay inside.
  EXPECT_TRUE(open_tree_file(repo, "near/OWNERS").ok());
  EXPECT_FALSE(open_tree_file(repo, "out/secret").ok());
}

TEST(TreeFile, AFileOverTheCapIsRefusedUnread) {
  testing::TempDir tmp;
  std::ofstream(tmp.path / "big") << std::string(4097, 'x');
  auto r = read_tree_file(tmp.path, "big", 4096);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::kResourceExhausted);
  EXPECT_EQ(r.error().message, "big is larger than 4096 bytes");
  auto at_cap = read_tree_file(tmp.path, "big", 4097);
  ASSERT_TRUE(at_cap.ok());
  EXPECT_EQ(at_cap->size(), 4097u);
}

}  // namespace
}  // namespace ostrel
