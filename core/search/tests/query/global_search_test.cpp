// GlobalSearch over a real repository, with find, git log and git for-each-ref as oracles, and
// once through a real gRPC server and client.
#include "query/global_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ostrel/common/process.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"
#include "query/lower.h"

namespace ostrel::search::query {
namespace {

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using ostrel::testing::TempDir;

std::string git(const fs::path& dir, std::vector<std::string> args) {
  std::vector<std::string> argv = {"git", "-c", "user.name=Zoë Writer", "-c", "user.email=z@e", "-c",
                                   "init.defaultBranch=main"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = environment_map();
  env["GIT_CONFIG_NOSYSTEM"] = "1";
  env["HOME"] = dir.string();
  auto r = run_process({argv, dir, environment_entries(env), std::nullopt});
  if (r.exit_code != 0) throw std::runtime_error("git failed: " + r.err);
  return r.out;
}

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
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
    return global_search(req);
  }
};

TEST(LowerWithOrigin, MapsOffsetsBackWhereLengthsChange) {
  auto low = lower_with_origin("\xC4\xB0x");  // U+0130 lowers to "i" + U+0307: three bytes from two
  EXPECT_EQ(low.text, "i\xCC\x87x");
  EXPECT_EQ(low.origin[3], 2u);
  EXPECT_EQ(find_all("aaaa", "aa"), (std::vector<std::uint32_t>{0, 2}));
}

TEST(GlobalSearch, FilesMatchCaseInsensitivelyOutsideGitMetadata) {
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
      {"S", {{"src/main.rs", {0, 10}}}},
      {"aa", {{"aaaa", {0, 2}}}},
      {"  git.MD ", {{"Readme.GIT.md", {7}}}},
      {"ci.yml", {}},
      {"land", {{"\xC4\xB0land.txt", {2}}}},  // the offset in the name as sent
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

  // Paths: all of find's files outside .git, in the file system's order.
  auto got = r.search("note.txt");
  ASSERT_TRUE(got.ok());
  auto found = lines(run_process({{"find", ".", "-type", "f", "-not", "-path", "*.git*"}, r.repo, std::nullopt,
                                  std::nullopt}).out);
  std::vector<std::string> want_paths, got_paths;
  for (auto& f : found) want_paths.push_back(f.substr(2));
  for (const auto& res : *got) got_paths.push_back(res.file().path());
  EXPECT_EQ(got_paths, want_paths);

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
  auto got = global_search(no_id);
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

TEST(SearchBinary, ServesOverGrpcWithTheTokenAndRefusesBadAddresses) {
  Registered r;
  write_file(r.repo / "hello.txt", "x");
  auto bad = run_process({{OSTREL_SEARCH_BINARY}, {}, std::vector<std::string>{"OSTREL_SEARCH_ADDR=localhost:60054"},
                          std::nullopt});
  EXPECT_NE(bad.exit_code, 0);
  EXPECT_NE(bad.err.find("invalid OSTREL_SEARCH_ADDR"), std::string::npos) << bad.err;

  int port = ostrel::testing::free_loopback_port();
  auto env = environment_map();
  env["OSTREL_SEARCH_ADDR"] = "http://127.0.0.1:" + std::to_string(port);
  env["OSTREL_SERVICE_TOKEN"] = "test-token";
  auto entries = environment_entries(env);
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string bin = OSTREL_SEARCH_BINARY;
  char* argv[] = {bin.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, envp.data()), 0);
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

  auto unauth = v1::SearchService::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
  grpc::ClientContext ctx2;
  auto rd = unauth->GlobalSearch(&ctx2, req);
  while (rd->Read(&res)) {
  }
  EXPECT_EQ(rd->Finish().error_code(), grpc::StatusCode::UNAUTHENTICATED);
}

}  // namespace
}  // namespace ostrel::search::query
