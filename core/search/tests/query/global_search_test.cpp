// GlobalSearch over a real repository, with git ls-files, git log and git for-each-ref as
// oracles, and through a real gRPC server and client.
#include "query/global_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <sstream>

#include "ostrel/common/process.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"
#include "tests/support/git_cli.h"
#include "ostrel/common/testing/test_time.h"
#include "ostrel/common/testing/wait.h"

namespace ostrel::search::query {
namespace {

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using ostrel::testing::TempDir;

// An author name beyond ASCII, which every index must carry through unchanged.
std::string git(const fs::path& dir, std::vector<std::string> args) {
  return testing::run_git({"Zoë Writer", "z@e"}, dir, std::move(args));
}

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string ascii_lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The oracle: `git ls-files -co --exclude-standard | grep -i -F q`, in git's order.
std::vector<std::string> git_paths_matching(const fs::path& repo, const std::string& q) {
  std::vector<std::string> out;
  for (auto& p : split_nul(git(repo, {"ls-files", "-z", "-c", "-o", "--exclude-standard", "--deduplicate"})))
    if (ascii_lower(p).find(ascii_lower(q)) != std::string::npos) out.push_back(p);
  return out;
}

std::vector<std::string> paths_of(const std::vector<v1::SearchResult>& results) {
  std::vector<std::string> out;
  for (const auto& r : results)
    if (r.has_file()) out.push_back(r.file().path());
  return out;
}

// The clock just past the racy window after everything written so far, so a listing built now
// may be trusted; what is written later is within the window again.
void settle(ostrel::testing::TestTime& now) {
  now.set_wall(std::chrono::system_clock::now() + std::chrono::nanoseconds(paths::kRacyWindowNs + 1));
}

std::chrono::system_clock::time_point modified_at(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

// A run directory with one registered repository, set as OSTREL_RUN_DIR for the calls.
struct Registered {
  TempDir tmp;
  fs::path run = tmp.path / "run";
  fs::path repo = tmp.path / "repo";
  ostrel::testing::TestTime now;
  WarmIndexes warm{now};
  Registered() {
    fs::create_directories(repo);
    ::setenv("OSTREL_RUN_DIR", run.c_str(), 1);
    write_file(run / "repos" / "r1.path", repo.string() + "\n");
    git(repo, {"init", "-q"});
  }
  Result<std::vector<v1::SearchResult>> search(const std::string& q, std::uint32_t limit = 0,
                                               const std::string& id = "r1") {
    v1::SearchRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_query(q);
    req.set_limit(limit);
    return global_search(req, warm);
  }
};

TEST(GlobalSearch, FilesMatchCaseInsensitivelyOutsideTheGitFolder) {
  Registered r;
  write_file(r.repo / "src/main.rs", "x");
  write_file(r.repo / "aaaa", "x");
  write_file(r.repo / "Readme.GIT.md", "x");
  write_file(r.repo / ".github/workflows/ci.yml", "x");
  write_file(r.repo / ".gitignore", "x");
  write_file(r.repo / "\xC4\xB0land.txt", "x");
  struct Case {
    const char* query;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> files;
  } cases[] = {
      {"S", {{".github/workflows/ci.yml", {16}}, {"src/main.rs", {0, 10}}}},  // untracked ones first, as git lists
      {"aa", {{"aaaa", {0, 2}}}},
      {"  git.MD ", {{"Readme.GIT.md", {7}}}},
      {"ci.yml", {{".github/workflows/ci.yml", {18}}}},  // ".git" in a name is no git folder
      {"head", {}},                                      // .git/HEAD is
      {"land", {{"\xC4\xB0land.txt", {2}}}},             // the offset in the name as sent
  };
  for (const auto& c : cases) {
    auto got = r.search(c.query);
    ASSERT_TRUE(got.ok()) << got.error().message;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> files;
    for (const auto& res : *got) {
      ASSERT_TRUE(res.has_file()) << c.query;  // no commits yet: no commit results, no failure
      files.push_back({res.file().path(), {res.file().match_indices().begin(), res.file().match_indices().end()}});
    }
    EXPECT_EQ(files, c.files) << c.query;
  }
}

TEST(GlobalSearch, AgreesWithFindGitLogAndForEachRef) {
  Registered r;
  for (int i = 0; i < 6; ++i) {
    write_file(r.repo / ("dir" + std::to_string(i)) / "note.txt", std::to_string(i));
    git(r.repo, {"add", "-A"});
    git(r.repo, {"commit", "-qm", "note " + std::to_string(i)});
  }
  git(r.repo, {"branch", "release"});
  git(r.repo, {"tag", "release-2"});

  // Paths: as git lists them.
  auto got = r.search("note.txt");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(paths_of(*got), git_paths_matching(r.repo, "note.txt"));

  // Commits: newest first, as git log lists them; author names are searched too.
  got = r.search("zoë");
  ASSERT_TRUE(got.ok());
  std::vector<std::string> want_commits, got_commits;
  for (auto& l : lines(git(r.repo, {"log", "--format=%H%x09%an%x09%s"}))) want_commits.push_back(l);
  for (const auto& res : *got) {
    ASSERT_TRUE(res.has_commit());
    got_commits.push_back(res.commit().sha() + "\t" + res.commit().author() + "\t" + res.commit().summary());
  }
  EXPECT_EQ(got_commits, want_commits);

  // A hex prefix finds its commit.
  std::string head = lines(git(r.repo, {"rev-parse", "HEAD"}))[0];
  got = r.search(head.substr(0, 7));
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ(got->at(0).commit().sha(), head);

  // References.
  got = r.search("re");
  ASSERT_TRUE(got.ok());
  std::vector<std::pair<std::string, bool>> refs, want_refs;
  for (const auto& res : *got)
    if (res.has_ref()) refs.push_back({res.ref().name(), res.ref().is_tag()});
  for (auto& name : lines(git(r.repo, {"for-each-ref", "--format=%(refname)"})))
    if (name.find("re") != std::string::npos) want_refs.push_back({name, name.rfind("refs/tags", 0) == 0});
  std::sort(refs.begin(), refs.end());
  EXPECT_EQ(refs, want_refs);
}

// A tree with ignore rules at several levels, names that hold ".git", a submodule, a nested
// repository, empty and ignored folders and a tracked file deleted from disk.
void make_fixture(Registered& r) {
  fs::path sub_origin = r.tmp.path / "sub-origin";
  fs::create_directories(sub_origin);
  git(sub_origin, {"init", "-q"});
  write_file(sub_origin / "inner.txt", "i");
  git(sub_origin, {"add", "-A"});
  git(sub_origin, {"commit", "-qm", "sub"});
  write_file(r.repo / ".gitignore", "build/\n*.log\n!keep.log\n/rooted.txt\n");
  write_file(r.repo / ".gitattributes", "*.c diff=cpp\n");
  write_file(r.repo / "src/.gitattributes", "*.h diff=cpp\n");
  write_file(r.repo / "src/.gitignore", "gen/\n*.tmp\n");
  write_file(r.repo / "src/main.c", "m");
  write_file(r.repo / "src/gen/out.c", "g");
  write_file(r.repo / "src/a.tmp", "t");
  write_file(r.repo / "src/rooted.txt", "only the root one is ignored");
  write_file(r.repo / "rooted.txt", "r");
  write_file(r.repo / "t/t0000-.git-like/refs.txt", "x");
  write_file(r.repo / "vendor/lib.git/refs/heads.txt", "x");
  write_file(r.repo / "gone.txt", "soon deleted");
  write_file(r.repo / "refs.md", "r");
  git(r.repo, {"add", "-A"});
  git(r.repo, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub_origin.string(), "libs/sub"});
  git(r.repo, {"commit", "-qm", "tree with ignore rules"});
  fs::remove(r.repo / "gone.txt");
  write_file(r.repo / "build/out.o", "o");
  write_file(r.repo / "logs/a.log", "l");
  write_file(r.repo / "logs/keep.log", "k");
  write_file(r.repo / "notes/draft.txt", "untracked");
  write_file(r.repo / "nested/.git/HEAD", "ref: refs/heads/main\n");
  git(r.repo / "nested", {"init", "-q"});
  write_file(r.repo / "nested/file.txt", "n");
  fs::create_directories(r.repo / "empty");
}

const char* kFixtureQueries[] = {"gitattributes", "gitignore", ".git",   "refs", "log", ".o",    "sub",   "nested",
                                 "gen",           "tmp",       "rooted", "gone", "t",   "inner", "build", "keep"};

TEST(GlobalSearch, PathsAreWhatGitListsOnTheFixtureTable) {
  Registered r;
  make_fixture(r);
  settle(r.now);
  for (const char* q : kFixtureQueries) {
    auto got = r.search(q, 500);
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(paths_of(*got), git_paths_matching(r.repo, q)) << q;
  }
  EXPECT_EQ(r.warm.path_builds(), 1u);  // the tree did not change between the queries
}

// A repository registered at its git folder whose core.worktree names the tree elsewhere: the
// paths are the tree's, as git lists them for that repository, and none of the git folder's own.
TEST(GlobalSearch, PathsOfATreeWhoseGitFolderWasRegistered) {
  Registered r;
  const fs::path meta = r.tmp.path / "meta.git";
  for (const char* f : {"config", "HEAD", "notes/config.md", "build/out.log"}) write_file(r.repo / f, "x");
  write_file(r.repo / ".gitignore", "build/\n");
  git(r.repo, {"add", "config", "HEAD", ".gitignore"});
  git(r.repo, {"commit", "-qm", "tracked"});
  fs::rename(r.repo / ".git", meta);
  git(meta, {"config", "core.worktree", r.repo.string()});
  write_file(r.run / "repos" / "r1.path", meta.string() + "\n");
  settle(r.now);
  const std::vector<std::string> tree_git = {"--git-dir=" + meta.string(), "--work-tree=" + r.repo.string()};
  for (const char* q : {"config", "head", "o", "refs"}) {
    auto got = r.search(q, 500);
    ASSERT_TRUE(got.ok()) << got.error().message;
    std::vector<std::string> args = tree_git;
    args.insert(args.end(), {"ls-files", "-z", "-c", "-o", "--exclude-standard", "--deduplicate"});
    std::vector<std::string> expected;
    for (auto& p : split_nul(git(r.repo, args)))
      if (ascii_lower(p).find(ascii_lower(q)) != std::string::npos) expected.push_back(p);
    EXPECT_EQ(paths_of(*got), expected) << q;
  }
}

// A listing whose newest source was written exactly the racy window before the build is not
// trusted to show a later change; one built a nanosecond later is.
TEST(GlobalSearch, AStampExactlyTheRacyWindowOldIsStillRacy) {
  Registered r;
  write_file(r.repo / "src/a.c", "a");
  git(r.repo, {"add", "-A"});
  git(r.repo, {"commit", "-qm", "a"});
  // Rewritten in place, last: the newest of every stamp the listing takes.
  const fs::path exclude = r.repo / ".git/info/exclude";
  ASSERT_TRUE(fs::exists(exclude));
  write_file(exclude, "*.o\n");
  const auto newest = modified_at(exclude);
  struct Case {
    std::int64_t past_window_ns;
    std::uint64_t builds;  // by two searches
  } cases[] = {{0, 2}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.past_window_ns);
    r.now.set_wall(newest + std::chrono::nanoseconds(paths::kRacyWindowNs + c.past_window_ns));
    WarmIndexes warm(r.now);
    for (int i = 0; i < 2; ++i) {
      v1::SearchRequest req;
      req.mutable_repo_id()->set_value("r1");
      req.set_query("a.c");
      auto got = global_search(req, warm);
      ASSERT_TRUE(got.ok()) << got.error().message;
      EXPECT_EQ(paths_of(*got), std::vector<std::string>{"src/a.c"});
    }
    EXPECT_EQ(warm.path_builds(), c.builds);
  }
}

// Each change must show in the next answer; changes git cannot see (inside an ignored folder,
// in a file's content) must not cost a new listing.
TEST(GlobalSearch, WarmPathsFollowEveryChangeGitWouldSee) {
  Registered r;
  make_fixture(r);
  struct Step {
    const char* what;
    std::function<void()> change;
    bool relists;
  } steps[] = {
      {"nothing", [] {}, false},
      {"content of a tracked file", [&] { write_file(r.repo / "src/main.c", "changed"); }, false},
      {"times of a tracked file",
       [&] { ASSERT_EQ(::utimensat(AT_FDCWD, (r.repo / "src/main.c").c_str(), nullptr, 0), 0); }, false},
      {"a file in an ignored folder", [&] { write_file(r.repo / "build/more.o", "o"); }, false},
      {"a folder moved in from outside",
       [&] {
         write_file(r.tmp.path / "outside/moved.txt", "m");
         fs::rename(r.tmp.path / "outside", r.repo / "src/moved");
       },
       true},
      {"a new untracked file", [&] { write_file(r.repo / "src/new.c", "n"); }, true},
      {"a file in an empty folder", [&] { write_file(r.repo / "empty/first.txt", "f"); }, true},
      {"a new file next to ignored ones", [&] { write_file(r.repo / "logs/readme.txt", "r"); }, true},
      {"a removed untracked file", [&] { fs::remove(r.repo / "notes/draft.txt"); }, true},
      {"a staged removal",
       [&] {
         git(r.repo, {"rm", "-q", "--cached", "refs.md"});
       },
       true},
      {"an ignore rule edited in place", [&] { write_file(r.repo / "src/.gitignore", "gen/\n*.c\n"); }, true},
      {"a rule in info/exclude", [&] { write_file(r.repo / ".git/info/exclude", "*.md\n"); }, true},
      {"a nested repository that stops being one", [&] { fs::remove_all(r.repo / "nested/.git"); }, true},
      {"a folder that a new rule ignores", [&] { write_file(r.repo / ".gitignore", "build/\n*.log\nsrc/\n"); }, true},
  };
  std::uint64_t builds = 0;
  for (auto& step : steps) {
    settle(r.now);
    auto before = r.search("x");  // builds (or keeps) the index after the aging
    ASSERT_TRUE(before.ok()) << before.error().message;
    builds = r.warm.path_builds();
    step.change();
    for (const char* q : kFixtureQueries) {
      auto got = r.search(q, 500);
      ASSERT_TRUE(got.ok()) << got.error().message;
      EXPECT_EQ(paths_of(*got), git_paths_matching(r.repo, q)) << step.what << ": " << q;
    }
    EXPECT_EQ(r.warm.path_builds() > builds, step.relists) << step.what;
  }
}

// A tree of thousands of folders is checked by several threads at once: a change in any one of
// them, first, last or between, is seen as surely as when one thread looks at every folder.
TEST(GlobalSearch, WarmPathsOfAWideTreeFollowAChangeInAnyFolder) {
  Registered r;
  constexpr int kFolders = 5000;
  for (int i = 0; i < kFolders; ++i) write_file(r.repo / ("d" + std::to_string(i)) / "tracked.txt", "t");
  git(r.repo, {"add", "-A"});
  git(r.repo, {"commit", "-qm", "wide"});
  for (int i : {0, 1234, 2500, 3777, kFolders - 1}) {
    SCOPED_TRACE(i);
    settle(r.now);
    ASSERT_TRUE(r.search("x").ok());
    const std::uint64_t builds = r.warm.path_builds();
    ASSERT_TRUE(r.search("x").ok());
    EXPECT_EQ(r.warm.path_builds(), builds);  // nothing changed: the warm listing answers
    write_file(r.repo / ("d" + std::to_string(i)) / "untracked-new.txt", "n");
    auto got = r.search("untracked-new", 500);
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(paths_of(*got), git_paths_matching(r.repo, "untracked-new"));
    EXPECT_GT(r.warm.path_builds(), builds);
  }
}

TEST(GlobalSearch, WarmCommitsFollowHead) {
  Registered r;
  write_file(r.repo / "a.txt", "a");
  git(r.repo, {"add", "-A"});
  git(r.repo, {"commit", "-qm", "first needle"});
  auto got = r.search("needle");
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->size(), 1u);
  got = r.search("needle");
  EXPECT_EQ(r.warm.commit_builds(), 1u);  // HEAD stayed
  git(r.repo, {"commit", "-q", "--allow-empty", "-m", "second needle"});
  got = r.search("needle");
  ASSERT_TRUE(got.ok());
  std::vector<std::string> shas;
  for (const auto& res : *got) shas.push_back(res.commit().sha());
  EXPECT_EQ(shas, lines(git(r.repo, {"log", "--format=%H"})));
  git(r.repo, {"reset", "-q", "--hard", "HEAD~1"});
  got = r.search("needle");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->size(), 1u);
  EXPECT_EQ(r.warm.commit_builds(), 3u);
}

// A commit written in Latin-1 (its "encoding" header says so) is found and shown as git log
// shows it: re-encoded to UTF-8.
TEST(GlobalSearch, CommitTextsAreReencodedAsGitLogShowsThem) {
  Registered r;
  write_file(r.repo / "msg.txt", "Caf\xe9 cr\xe8me\n\nbody\n");
  git(r.repo, {"-c", "i18n.commitEncoding=ISO-8859-1", "-c", "user.name=Ren\xe9", "commit", "-q", "--allow-empty", "-F",
               "msg.txt"});
  ASSERT_NE(git(r.repo, {"cat-file", "commit", "HEAD"}).find("\nencoding ISO-8859-1\n"), std::string::npos);
  auto want = lines(git(r.repo, {"log", "--format=%H%x09%an%x09%s"}));
  ASSERT_EQ(want, std::vector<std::string>{lines(git(r.repo, {"rev-parse", "HEAD"}))[0] +
                                           "\tRen\xc3\xa9\tCaf\xc3\xa9 cr\xc3\xa8me"});
  for (const char* q : {"café crème", "CAFÉ", "rené"}) {
    auto got = r.search(q);
    ASSERT_TRUE(got.ok()) << q;
    std::vector<std::string> shown;
    for (const auto& res : *got)
      if (res.has_commit())
        shown.push_back(res.commit().sha() + "\t" + res.commit().author() + "\t" + res.commit().summary());
    EXPECT_EQ(shown, want) << q;
  }
}

TEST(WarmIndexes, KeepAtMostTheBudget) {
  Registered r;
  write_file(r.repo / "a.txt", "a");
  fs::path second = r.tmp.path / "second";
  fs::create_directories(second);
  git(second, {"init", "-q"});
  write_file(second / "b.txt", "b");
  write_file(r.run / "repos" / "r2.path", second.string() + "\n");
  settle(r.now);
  struct Case {
    WarmBudget budget;
    std::uint64_t builds;  // after searching r1, r2, r1
  } cases[] = {{{4, 64 << 20}, 2}, {{1, 64 << 20}, 3}, {{4, 1}, 3}};
  for (const auto& c : cases) {
    WarmIndexes warm(r.now, c.budget);
    for (const char* id : {"r1", "r2", "r1"}) {
      v1::SearchRequest req;
      req.mutable_repo_id()->set_value(id);
      req.set_query("txt");
      auto got = global_search(req, warm);
      ASSERT_TRUE(got.ok()) << got.error().message;
      ASSERT_EQ(got->size(), 1u);
    }
    EXPECT_EQ(warm.path_builds(), c.builds) << c.budget.max_repositories << " " << c.budget.max_bytes;
    EXPECT_LE(warm.bytes(), c.budget.max_bytes);
  }
}

TEST(GlobalSearch, LimitsCutAcrossSources) {
  Registered r;
  for (int i = 0; i < 3; ++i) write_file(r.repo / ("x" + std::to_string(i)), "x");
  git(r.repo, {"add", "-A"});
  git(r.repo, {"commit", "-qm", "x marks"});
  git(r.repo, {"branch", "x-branch"});
  struct Case {
    std::uint32_t limit;
    std::size_t files, commits, refs;
  } cases[] = {{2, 2, 0, 0}, {4, 3, 1, 0}, {0, 3, 1, 1}, {1000, 3, 1, 1}};
  for (const auto& c : cases) {
    auto got = r.search("x", c.limit);
    ASSERT_TRUE(got.ok());
    std::size_t f = 0, cm = 0, rf = 0;
    for (const auto& res : *got) (res.has_file() ? f : res.has_commit() ? cm : rf)++;
    EXPECT_EQ(std::tuple(f, cm, rf), std::tuple(c.files, c.commits, c.refs)) << c.limit;
  }
  EXPECT_EQ(effective_limit(0), 50u);
  EXPECT_EQ(effective_limit(1000), 500u);
}

TEST(GlobalSearch, RefusesIdsAndRequestsWithThePartsStatuses) {
  Registered r;
  for (const char* id : {"", ".", "..", "../run/repos/r1", "a/b", "a\\b", "nope"}) {
    auto got = r.search("x", 0, id);
    ASSERT_FALSE(got.ok()) << id;
    EXPECT_EQ(got.error().code, ErrorCode::kNotFound) << id;
    EXPECT_EQ(got.error().message, kNotOpenedText) << id;
  }
  EXPECT_TRUE(r.search("   ", 0, "unknown").ok());  // blank query: empty answer, nothing looked up
  v1::SearchRequest no_id;
  no_id.set_query("x");
  auto got = global_search(no_id, r.warm);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message, "repo_id is required");

  write_file(r.run / "repos" / "gone.path", (r.tmp.path / "not-a-repo").string());
  got = r.search("x", 0, "gone");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().code, ErrorCode::kInternal);
  EXPECT_EQ(got.error().message.rfind("SEARCH.REPO.OPEN_FAILED: " + (r.tmp.path / "not-a-repo").string() + " -> ", 0),
            0u)
      << got.error().message;
}

// The service on a loopback port, started as a test program starts it: it ends with its starter,
// so a test program killed for its time limit leaves no service behind.
pid_t start_search_service(int port) {
  auto env = environment_map();
  env["OSTREL_SEARCH_ADDR"] = "http://127.0.0.1:" + std::to_string(port);
  env["OSTREL_SERVICE_TOKEN"] = "test-token";
  SpawnRequest req;
  req.argv = {OSTREL_SEARCH_BINARY};
  req.env = environment_entries(env);
  req.stderr_fd = STDERR_FILENO;
  return spawn_process(req).pid;
}

TEST(SearchBinary, ServesOverGrpcWithTheTokenAndRefusesBadAddresses) {
  Registered r;
  make_fixture(r);
  write_file(r.repo / "hello.txt", "x");
  auto bad = run_process(
      {{OSTREL_SEARCH_BINARY}, {}, std::vector<std::string>{"OSTREL_SEARCH_ADDR=localhost:60054"}, std::nullopt});
  EXPECT_NE(bad.exit_code, 0);
  EXPECT_NE(bad.err.find("invalid OSTREL_SEARCH_ADDR"), std::string::npos) << bad.err;

  int port = ostrel::testing::free_loopback_port();
  pid_t pid = start_search_service(port);
  ASSERT_GT(pid, 0);
  struct Kill {
    pid_t pid;
    ~Kill() {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } kill_at_end{pid};
  ASSERT_TRUE(ostrel::testing::wait_for_loopback_port(port));

  ::setenv("OSTREL_SERVICE_TOKEN", "test-token", 1);
  auto stub = v1::SearchService::NewStub(make_backend_channel("127.0.0.1:" + std::to_string(port)));
  grpc::ClientContext ctx;
  v1::SearchRequest req;
  req.mutable_repo_id()->set_value("r1");
  req.set_query("HELLO");
  auto reader = stub->GlobalSearch(&ctx, req);
  v1::SearchResult res;
  std::vector<std::string> paths;
  while (reader->Read(&res)) paths.push_back(res.file().path());
  EXPECT_TRUE(reader->Finish().ok());
  EXPECT_EQ(paths, std::vector<std::string>{"hello.txt"});

  for (const char* q : kFixtureQueries) {
    grpc::ClientContext qctx;
    req.set_query(q);
    req.set_limit(500);
    auto rd = stub->GlobalSearch(&qctx, req);
    std::vector<std::string> got;
    while (rd->Read(&res))
      if (res.has_file()) got.push_back(res.file().path());
    EXPECT_TRUE(rd->Finish().ok()) << q;
    EXPECT_EQ(got, git_paths_matching(r.repo, q)) << q;
  }

  auto unauth = v1::SearchService::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
  grpc::ClientContext ctx2;
  auto rd = unauth->GlobalSearch(&ctx2, req);
  while (rd->Read(&res)) {}
  EXPECT_EQ(rd->Finish().error_code(), grpc::StatusCode::UNAUTHENTICATED);
}

TEST(SearchBinary, EndsWhenTheProgramThatStartedItIsKilled) {
  Registered r;  // its own run directory
  int port = ostrel::testing::free_loopback_port();
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // A stand-in for a test program that ctest kills: it starts the service, then waits to be killed.
  pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    pid_t child = start_search_service(port);
    (void)!::write(pipe_fds[1], &child, sizeof child);
    for (;;) ::pause();
  }
  ::close(pipe_fds[1]);
  pid_t service = -1;
  ASSERT_EQ(::read(pipe_fds[0], &service, sizeof service), static_cast<ssize_t>(sizeof service));
  ::close(pipe_fds[0]);
  ASSERT_GT(service, 0);
  ASSERT_TRUE(ostrel::testing::wait_for_loopback_port(port));
  ::kill(starter, SIGKILL);
  ::waitpid(starter, nullptr, 0);
  // Gone, or a zombie waiting for whoever inherited it.
  auto ended = [&] {
    std::ifstream stat("/proc/" + std::to_string(service) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    return line.substr(line.rfind(')') + 2, 1) == "Z";
  };
  bool gone = ostrel::testing::wait_until(ended, std::chrono::seconds(30));
  if (!gone) ::kill(service, SIGKILL);
  EXPECT_TRUE(gone) << "the service outlived the program that started it";
}

}  // namespace
}  // namespace ostrel::search::query
