/*
 * Checks that a failed open carries libgit2's own message, class and code, that opening looks at
 * the given folder alone, and that object ids print as full hex.
 */
#include "ostrel/git/handles.h"

#include <gtest/gtest.h>

#include "ostrel/common/testing/temp_dir.h"

namespace {

TEST(GitHandles, OpeningANonRepositoryNamesLibgit2sFailure) {
  ostrel::testing::TempDir tmp;
  ostrel::git::Libgit2Error captured;
  auto r = ostrel::git::open_repository(tmp.path, &captured);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ostrel::ErrorCode::kInternal);
  EXPECT_EQ(captured.code, GIT_ENOTFOUND);
  EXPECT_EQ(r.error().message, captured.message + "; class=Repository (6); code=NotFound (-3)");
  // git_failure wraps the same captured error, so its bracketed part equals the message of the
  // failed open.
  EXPECT_EQ(ostrel::git::git_failure("GIT_OPEN", "open " + tmp.path.string(), captured).message,
            "GIT_OPEN: open " + tmp.path.string() + " (" + r.error().message + ")");
}

TEST(GitHandles, OpensExactlyTheGivenFolderAndFormatsIds) {
  ostrel::testing::TempDir tmp;
  // libgit2 has to be initialised before the direct call to git_repository_init.
  ostrel::git::ensure_libgit2();
  git_repository* raw = nullptr;
  ASSERT_EQ(git_repository_init(&raw, tmp.path.c_str(), 0), 0);
  ostrel::git::RepoPtr created(raw);
  EXPECT_TRUE(ostrel::git::open_repository(tmp.path).ok());
  std::filesystem::create_directories(tmp.path / "sub");
  EXPECT_FALSE(ostrel::git::open_repository(tmp.path / "sub").ok());  // no search upwards

  git_oid id;
  // Only computes the id and stores no object. A SHA-1 id has 20 bytes, hence 40 digits.
  ASSERT_EQ(git_odb_hash(&id, "x", 1, GIT_OBJECT_BLOB), 0);
  EXPECT_EQ(ostrel::git::oid_hex(id).size(), 40u);
  EXPECT_EQ(ostrel::git::oid_hex(&id), ostrel::git::oid_hex(id));
}

}  // namespace
