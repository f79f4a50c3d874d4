// The one shared read of the reference storage: every reader built on it (the listings, the
// fingerprint's references, the branch index) gives git's answer after each kind of change git
// makes, also while the read is reused across the change; only the folders that moved are read
// again, and a folder too new to vouch for itself is read at every ask.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "base/libgit2.h"
#include "context/context.h"
#include "history/branch_index.h"
#include "history/metadata.h"
#include "ostrel/common/testing/test_time.h"
#include "refstore/ref_listing.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::refstore {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;
using testing::commit_file;
using testing::git;
using testing::nonempty_lines;
using testing::trimmed;

const auto kLooseEnv = testing::GitEnvironment().add();

system_clock::time_point modified_at(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// Two seconds after the newest write of the reference folders and the packed file: from then on
// their stat data vouches for what they hold.
system_clock::time_point settled_after(const fs::path& git_dir) {
  system_clock::time_point newest{};
  if (fs::exists(git_dir / "packed-refs")) newest = modified_at(git_dir / "packed-refs");
  for (const auto& e : fs::recursive_directory_iterator(git_dir / "refs"))
    if (e.is_directory()) newest = std::max(newest, modified_at(e.path()));
  return std::max(newest, modified_at(git_dir / "refs")) + std::chrono::seconds(2);
}

struct Storage {
  ostrel::testing::TestTime now;
  testing::RepoFixture f;
  std::string main, side;

  Storage() {
    f.ctx.clock = &now;
    main = commit_file(f.repo, "a", "a", "a");
    side = commit_file(f.repo, "b", "b", "b");
    main = trimmed(git(f.repo, {"rev-parse", "HEAD~1"}));
    side = trimmed(git(f.repo, {"rev-parse", "HEAD"}));
    git(f.repo, {"branch", "packed", main});
    git(f.repo, {"tag", "-a", "-m", "m", "packed-tag", main});
    git(f.repo, {"update-ref", "refs/remotes/origin/pr/1", main});
    git(f.repo, {"pack-refs", "--all"});
    git(f.repo, {"branch", "loose", side});
    git(f.repo, {"tag", "-a", "-m", "m", "loose-tag", side});
    git(f.repo, {"tag", "-a", "-m", "m", "tag-of-tag", "loose-tag"});
    for (int i = 2; i < 40; ++i) git(f.repo, {"update-ref", "refs/remotes/origin/pr/" + std::to_string(i), side});
    git(f.repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/pr/1"});
    f.id = repo::register_repo(f.ctx, f.repo);
  }

  std::vector<std::string> ours(const std::string& prefix) {
    auto opened = open_repository(f.repo);
    std::vector<RefRecord> records;
    EXPECT_EQ(list_refs(packed_refs_cache(f.ctx), opened->get(), prefix, records), 0);
    std::vector<std::string> out;
    for (const auto& r : records)
      out.push_back(r.name + " " + (r.target ? oid_hex(&*r.target) : trimmed(git(f.repo, {"rev-parse", r.name}))));
    return out;
  }

  // Every reader against git: each namespace's listing, the fingerprint's references, and the
  // branch index kept only while it still holds git's names.
  void expect_gits_answers() {
    for (std::string prefix : {"refs/", "refs/heads/", "refs/remotes/", "refs/remotes/origin/pr/", "refs/tags/"}) {
      SCOPED_TRACE(prefix);
      EXPECT_EQ(ours(prefix),
                nonempty_lines(git(f.repo, {"for-each-ref", "--format=%(refname) %(objectname)", prefix})));
    }
    EXPECT_EQ(history::read_fingerprint_refs(f.ctx, f.repo).value_or("<none>"),
              git(f.repo, {"for-each-ref", "--format=%(refname)%00%(objectname)"}));
    auto opened = open_repository(f.repo);
    ASSERT_EQ(history::BranchSequencer::ensure_current(f.ctx, opened->get(), f.id), 0);
    // The names of each commit, every reference peeled as far as a commit, whatever its depth.
    auto names = nonempty_lines(
        git(f.repo, {"for-each-ref", "--format=%(refname)", "refs/heads/", "refs/remotes/", "refs/tags/"}));
    std::erase(names, "refs/remotes/origin/HEAD");
    std::vector<std::string> args{"rev-parse"};
    for (const auto& name : names) args.push_back(name + "^{commit}");
    const auto commits = nonempty_lines(git(f.repo, args));
    ASSERT_EQ(commits.size(), names.size());
    for (const std::string& commit : {main, side}) {
      std::vector<std::string> expected;
      for (std::size_t i = 0; i < names.size(); ++i)
        if (commits[i] == commit) expected.push_back(names[i]);
      auto got = history::BranchSequencer::get_branches(f.ctx, f.id, commit);
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected) << commit;
    }
  }

  bool index_kept() {
    auto opened = open_repository(f.repo);
    return history::BranchSequencer::current(f.ctx, opened->get(), f.id) != nullptr;
  }
};

struct Change {
  const char* name;
  std::function<void(Storage&)> make;
  bool moves_refs = true;  // false: the same references, their files touched
};

TEST(ReferenceStorageRead, EveryReaderGivesGitsAnswerAcrossAChangeOfTheReferences) {
  const Change changes[] = {
      {"a loose file rewritten in the same second",
       [](Storage& s) {
         git(s.f.repo, {"update-ref", "refs/heads/loose", s.main});
         git(s.f.repo, {"update-ref", "refs/heads/loose", s.side});
         git(s.f.repo, {"update-ref", "refs/remotes/origin/pr/5", s.main});
       }},
      {"a loose file over a packed line",
       [](Storage& s) {
         git(s.f.repo, {"update-ref", "refs/heads/packed", s.side});
       }},
      {"packed-refs rewritten",
       [](Storage& s) {
         git(s.f.repo, {"pack-refs", "--all"});
       }},
      {"packed-refs written anew with the same text",
       [](Storage& s) {
         testing::write(s.f.repo / ".git/packed-refs.new", testing::slurp(s.f.repo / ".git/packed-refs"));
         fs::rename(s.f.repo / ".git/packed-refs.new", s.f.repo / ".git/packed-refs");
       },
       false},
      {"a loose ref deleted",
       [](Storage& s) {
         git(s.f.repo, {"update-ref", "-d", "refs/remotes/origin/pr/7"});
       }},
      {"a packed ref deleted",
       [](Storage& s) {
         git(s.f.repo, {"tag", "-d", "packed-tag"});
       }},
      {"a tag moved to another object",
       [](Storage& s) {
         git(s.f.repo, {"tag", "-f", "loose-tag", s.main});
       }},
      {"a new folder",
       [](Storage& s) {
         git(s.f.repo, {"update-ref", "refs/remotes/up/deep/name", s.main});
       }},
      {"a lock file came and went",
       [](Storage& s) {
         testing::write(s.f.repo / ".git/refs/heads/loose.lock", s.main + "\n");
         fs::remove(s.f.repo / ".git/refs/heads/loose.lock");
       },
       false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Storage s;
    // Read once while the files vouch for themselves, so the change meets a kept read.
    s.now.set_wall(settled_after(s.f.repo / ".git"));
    s.expect_gits_answers();
    ASSERT_TRUE(s.index_kept());
    change.make(s);
    // Just written, then settled: git's answer both times.
    s.now.set_wall(modified_at(s.f.repo / ".git/refs"));
    EXPECT_EQ(s.index_kept(), !change.moves_refs);
    s.expect_gits_answers();
    s.now.set_wall(settled_after(s.f.repo / ".git"));
    s.expect_gits_answers();
    EXPECT_TRUE(s.index_kept());
  }
}

// A folder of the size a fetch of pull requests leaves, read on several threads: each name keeps
// its own object, and what is no reference among them stays out, as git leaves it out.
TEST(ReferenceStorageRead, AFolderAsAFetchLeavesItReadsAsGitDoes) {
  Storage s;
  std::string input;
  for (int i = 40; i < 6000; ++i)
    input += "create refs/remotes/origin/pr/" + std::to_string(i) + " " + (i % 3 ? s.main : s.side) + "\n";
  git(s.f.repo, {"update-ref", "--stdin"}, input);
  const fs::path pulls = s.f.repo / ".git/refs/remotes/origin/pr";
  testing::write(pulls / "77.lock", s.main + "\n");
  testing::write(pulls / "not-a-ref", "neither an id nor a name\n");
  s.expect_gits_answers();
  s.now.set_wall(settled_after(s.f.repo / ".git"));
  s.expect_gits_answers();
}

TEST(ReferenceStorageRead, OnlyFoldersThatMovedAreReadAgain) {
  Storage s;
  s.now.set_wall(settled_after(s.f.repo / ".git"));
  LooseRefsCache& loose = packed_refs_cache(s.f.ctx).loose();
  int error = 0;
  const fs::path common = s.f.repo / ".git";
  // refs, heads, remotes, origin, pr, tags (and whatever else init made).
  std::size_t folders = 0;
  for (const auto& e : fs::recursive_directory_iterator(common / "refs")) folders += e.is_directory();
  auto first = loose.read(common, "refs/", &error);
  ASSERT_TRUE(first);
  EXPECT_EQ(loose.folder_reads(), folders + 1);
  // Unchanged: the same listing, nothing read; a namespace's listing reads nothing either.
  EXPECT_EQ(loose.read(common, "refs/", &error), first);
  ASSERT_TRUE(loose.read(common, "refs/remotes/origin/pr/", &error));
  EXPECT_EQ(loose.read(common, "refs/remotes/origin/pr/", &error)->refs.size(), 38u);
  EXPECT_EQ(loose.folder_reads(), folders + 1);

  // A branch written: only its folder is read again, and its objects only there.
  git(s.f.repo, {"branch", "new", s.main});
  s.now.set_wall(settled_after(common));
  auto second = loose.read(common, "refs/", &error);
  EXPECT_EQ(loose.folder_reads(), folders + 2);
  ASSERT_NE(second, first);
  for (std::size_t i = 0; i < second->folders.size(); ++i)
    if (second->folders[i]->path != "refs/heads") {
      EXPECT_EQ(second->folders[i], first->folders[i]) << second->folders[i]->path;
    }

  // A folder just changed is read at every ask: a file rewritten in place while its folder's
  // times say nothing moved is seen until the folder is old enough to vouch for it.
  git(s.f.repo, {"branch", "-f", "new", s.side});
  s.now.set_wall(modified_at(common / "refs/heads"));
  loose.read(common, "refs/heads/", &error);
  std::ofstream(common / "refs/heads/new", std::ios::binary | std::ios::trunc) << s.main << "\n";  // in place
  auto listed = loose.read(common, "refs/heads/", &error);
  bool seen = false;
  for (const auto& ref : listed->refs)
    if (ref.record().name == "refs/heads/new") seen = oid_hex(&*ref.record().target) == s.main;
  EXPECT_TRUE(seen);
  // Long after, a script's rewrite in place of a branch file, which leaves its folder as it was,
  // is seen by the file's own stat data.
  auto id_of_new = [&] {
    for (const auto& ref : loose.read(common, "refs/heads/", &error)->refs)
      if (ref.record().name == "refs/heads/new") return oid_hex(&*ref.record().target);
    return std::string();
  };
  s.now.set_wall(settled_after(common) + std::chrono::hours(1));
  EXPECT_EQ(id_of_new(), s.main);
  std::ofstream(common / "refs/heads/new", std::ios::binary | std::ios::trunc) << s.side << "\n";
  EXPECT_EQ(id_of_new(), s.side);

  // A folder that does not read fails the read rather than listing less.
  fs::remove_all(common / "refs/tags");
  testing::write(common / "refs/tags", "");
  EXPECT_TRUE(loose.read(common, "refs/", &error));  // a file where a folder was: no tags
  fs::remove(common / "refs/tags");
  fs::create_directory(common / "refs/tags");
  ::chmod((common / "refs/tags").c_str(), 0);
  if (::geteuid() != 0) {
    EXPECT_FALSE(loose.read(common, "refs/", &error));
    EXPECT_NE(error, 0);
  }
  ::chmod((common / "refs/tags").c_str(), 0755);
}

// The newest change of a folder and of the files directly in it, as the stat data tells it.
system_clock::time_point newest_change_in(const fs::path& folder) {
  system_clock::time_point newest{};
  auto take = [&](const fs::path& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    for (const timespec& t : {st.st_mtim, st.st_ctim})
      newest = std::max(newest, system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
                                    std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec))));
  };
  take(folder);
  for (const auto& e : fs::directory_iterator(folder)) take(e.path());
  return newest;
}

// Where times keep fractions of a second, a folder vouches for itself a tenth of a second after
// its change rather than two seconds: a folder a fetch just wrote is read once, not at every ask,
// and a reference written after that read is still seen.
TEST(ReferenceStorageRead, FinerTimesVouchForAFolderSoonAfterItChanged) {
  Storage s;
  const fs::path common = s.f.repo / ".git";
  const fs::path pulls = common / "refs/remotes/origin/pr";
  git(s.f.repo, {"update-ref", "refs/remotes/origin/pr/100", s.main});
  struct stat st {};
  ASSERT_EQ(::stat(pulls.c_str(), &st), 0);
  if (st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0) GTEST_SKIP() << "this file system keeps whole seconds";
  LooseRefsCache& loose = packed_refs_cache(s.f.ctx).loose();
  int error = 0;
  const std::string prefix = "refs/remotes/origin/pr/";
  const auto changed = newest_change_in(pulls);
  const auto reads = [&] { return loose.folder_reads(); };
  const uint64_t before = reads();
  // Within the tick's margin: read at every ask.
  s.now.set_wall(changed + std::chrono::milliseconds(50));
  ASSERT_TRUE(loose.read(common, prefix, &error));
  ASSERT_TRUE(loose.read(common, prefix, &error));
  EXPECT_EQ(reads(), before + 2);
  // Past it: read once more, then kept.
  s.now.set_wall(changed + std::chrono::milliseconds(150));
  auto kept = loose.read(common, prefix, &error);
  ASSERT_TRUE(kept);
  EXPECT_EQ(loose.read(common, prefix, &error), kept);
  EXPECT_EQ(reads(), before + 3);
  // A reference written since is seen whatever the clock says, and every reader gives git's answer.
  git(s.f.repo, {"update-ref", "refs/remotes/origin/pr/101", s.side});
  auto after = loose.read(common, prefix, &error);
  ASSERT_TRUE(after);
  EXPECT_EQ(reads(), before + 4);
  EXPECT_EQ(after->refs.size(), kept->refs.size() + 1);
  EXPECT_TRUE(std::any_of(after->refs.begin(), after->refs.end(),
                          [&](const LooseRefs::Ref& ref) { return ref.record().name == prefix + "101"; }));
  s.expect_gits_answers();
}

}  // namespace
}  // namespace ostrel::git_core::refstore
