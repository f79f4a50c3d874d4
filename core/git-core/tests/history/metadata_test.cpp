// History fingerprint and metadata, the reflog, and the history stream over a real gRPC channel.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "service/repository_service.h"
#include "context/context.h"
#include "history/metadata.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"
#include "tests/support/git_on_path.h"

namespace ostrel::git_core::history {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::TempDir;

const auto kMetadataEnv = testing::GitEnvironment().add();

struct Fixture : testing::RepoFixture {
  Fixture() {
    // Commits on three days, one of them on a side branch only.
    for (auto [file, date] :
         {std::pair{"a", "2024-01-01T10:00:00Z"}, {"b", "2024-01-01T23:59:59Z"}, {"c", "2024-01-03T00:00:00Z"}}) {
      setenv("GIT_COMMITTER_DATE", date, 1);
      commit_file(repo, file, file, file);
    }
    git(repo, {"checkout", "-q", "-b", "side"});
    setenv("GIT_COMMITTER_DATE", "2024-02-01T12:00:00Z", 1);
    commit_file(repo, "d", "d", "d");
    unsetenv("GIT_COMMITTER_DATE");
    git(repo, {"checkout", "-q", "main"});
    id = repo::register_repo(ctx, repo);
  }
};

// The references' listing read from their files is git's for-each-ref byte for byte in each state
// they can be in, so the fingerprint stays the digest of git's listing; where git alone can say,
// none is read and git's is used.
TEST(HistoryFingerprint, ReferencesReadFromTheirFilesEqualGitsListing) {
  Fixture f;
  const std::vector<std::string> listing = {"for-each-ref", "--format=%(refname)%00%(objectname)"};
  auto one_line = [&](const std::vector<std::string>& args) {
    std::string out = git(f.repo, args);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  auto check = [&](const std::string& state) {
    auto read = read_fingerprint_refs(f.ctx, f.repo);
    ASSERT_TRUE(read) << state;
    EXPECT_EQ(*read, git(f.repo, listing)) << state;
  };
  const std::string tree = one_line({"rev-parse", "HEAD^{tree}"});
  using Step = std::function<void()>;
  const std::vector<std::pair<std::string, Step>> states = {
      {"loose branches", [] {}},
      {"tags of a commit, of a tag and of a tree",
       [&] {
         git(f.repo, {"tag", "-a", "-m", "m", "annotated"});
         git(f.repo, {"tag", "-a", "-m", "m", "of-tag", "annotated"});
         git(f.repo, {"tag", "light", "side"});
         git(f.repo, {"tag", "-a", "-m", "m", "of-tree", tree});
       }},
      {"packed",
       [&] {
         git(f.repo, {"pack-refs", "--all"});
       }},
      {"loose over packed, and a tag only loose",
       [&] {
         git(f.repo, {"update-ref", "refs/heads/side", "main"});
         git(f.repo, {"tag", "-a", "-m", "m", "later", "side"});
         git(f.repo, {"update-ref", "refs/notes/x", tree});
       }},
      {"symbolic references, one naming nothing",
       [&] {
         git(f.repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/heads/side"});
         git(f.repo, {"symbolic-ref", "refs/remotes/origin/gone", "refs/heads/nothing"});
         git(f.repo, {"symbolic-ref", "refs/remotes/origin/to-tag", "refs/tags/of-tag"});
       }},
      {"a deleted packed branch",
       [&] {
         git(f.repo, {"branch", "-q", "-D", "side"});
       }},
      // git lists a reference by its id without reading the object, so one naming an object
      // that is not there (a fetch cut short) is listed, and the fingerprint still reads.
      {"a branch naming a missing object",
       [&] {
         testing::write(f.repo / ".git/refs/heads/broken", "1234567890123456789012345678901234567890\n");
         testing::write(f.repo / ".git/refs/tags/broken", "1234567890123456789012345678901234567890\n");
       }},
  };
  for (const auto& [state, step] : states) {
    step();
    check(state);
  }
  EXPECT_TRUE(build_history_fingerprint(f.ctx, f.repo).ok());
  // A linked worktree lists its own references too: git's listing is the one.
  git(f.repo, {"worktree", "add", "-q", "--detach", (f.dir.path / "other").string()});
  EXPECT_FALSE(read_fingerprint_refs(f.ctx, f.dir.path / "other"));
  EXPECT_TRUE(build_history_fingerprint(f.ctx, f.dir.path / "other").ok());
}

TEST(HistoryFingerprint, ChangesWithReferencesAndHeadOnly) {
  Fixture f;
  auto a = build_history_fingerprint(f.ctx, f.repo);
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a->size(), 64u);
  EXPECT_EQ(*build_history_fingerprint(f.ctx, f.repo), *a);
  testing::write(f.repo / "untracked", "x");
  EXPECT_EQ(*build_history_fingerprint(f.ctx, f.repo), *a);
  git(f.repo, {"checkout", "-q", "-b", "same-commit"});
  auto b = build_history_fingerprint(f.ctx, f.repo);
  EXPECT_NE(*b, *a);
  git(f.repo, {"tag", "-a", "-m", "m", "t1"});
  EXPECT_NE(*build_history_fingerprint(f.ctx, f.repo), *b);

  auto empty = f.dir.path / "empty";
  init_repo(empty);
  EXPECT_TRUE(build_history_fingerprint(f.ctx, empty).ok());

  grpc::ServerContext rpc_ctx;
  GetHistoryFingerprintRequest req;
  GetHistoryFingerprintResponse resp;
  EXPECT_EQ(f.svc.GetHistoryFingerprint(&rpc_ctx, &req, &resp).error_message(), "repo_id required");
  req.mutable_repo_id()->set_value("missing");
  EXPECT_EQ(f.svc.GetHistoryFingerprint(&rpc_ctx, &req, &resp).error_message(), "repo not found");
}

TEST(HistoryMetadata, DailyCountsMatchGitAndReloadAfterChanges) {
  Fixture f;
  EXPECT_EQ(day_start(86399), 0);
  EXPECT_EQ(day_start(-1), 0);
  EXPECT_EQ(day_start(-86401), -86400);

  std::map<int64_t, uint32_t> expected;
  std::istringstream times(git(f.repo, {"log", "--all", "--format=%ct"}));
  for (std::string t; std::getline(times, t);) ++expected[std::stoll(t) / 86400 * 86400];

  grpc::ServerContext rpc_ctx;
  GetCommitDistributionRequest req;
  req.mutable_repo_id()->set_value(f.id);
  GetCommitDistributionResponse resp;
  ASSERT_TRUE(f.svc.GetCommitDistribution(&rpc_ctx, &req, &resp).ok());
  std::map<int64_t, uint32_t> got;
  for (const auto& b : resp.buckets()) got[b.timestamp()] = b.count();
  EXPECT_EQ(got, expected);
  ASSERT_EQ(resp.buckets_size(), 3);
  EXPECT_LT(resp.buckets(0).timestamp(), resp.buckets(1).timestamp());

  auto meta = load_history_metadata(f.ctx, f.id, f.repo);
  ASSERT_TRUE(meta.ok());
  EXPECT_EQ(meta->root_epoch, 1704103200);  // 2024-01-01T10:00:00Z
  commit_file(f.repo, "e", "e", "e");
  auto after = load_history_metadata(f.ctx, f.id, f.repo);
  ASSERT_TRUE(after.ok());
  EXPECT_NE(after->history_fingerprint, meta->history_fingerprint);
  uint32_t total = 0;
  for (auto [day, n] : after->day_buckets) total += n;
  EXPECT_EQ(total, 5u);

  // A restore point and a stash made on other days: their commits are not in the listing of all
  // branches, so no day counts them either.
  setenv("GIT_COMMITTER_DATE", "2024-03-01T12:00:00Z", 1);
  std::string tree = git(f.repo, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
  std::string hidden = git(f.repo, {"commit-tree", "-m", "rewritten", tree}).substr(0, 40);
  git(f.repo, {"update-ref", "refs/ostrel/rebase/65e1c000-0123/before", hidden});
  setenv("GIT_COMMITTER_DATE", "2024-04-01T12:00:00Z", 1);
  testing::write(f.repo / "e", "stashed");
  git(f.repo, {"stash", "push", "-q"});
  unsetenv("GIT_COMMITTER_DATE");
  auto hiding = load_history_metadata(f.ctx, f.id, f.repo);
  ASSERT_TRUE(hiding.ok());
  EXPECT_NE(hiding->history_fingerprint, after->history_fingerprint);
  EXPECT_EQ(hiding->day_buckets, after->day_buckets);

  // Callers that miss the metadata together, as the page's distribution and status summary do
  // at an open, wait for one read of it: git walks to the roots once, and all get its answer.
  commit_file(f.repo, "f", "f", "f");
  const auto walked = f.dir.path / "roots.log";
  {
    testing::GitOnPath counted(f.dir.path, [&](const std::string&) {
      return "  *\" --max-parents=0 \"*) echo roots >> '" + walked.string() + "'; sleep 0.2 ;;\n";
    });
    std::vector<Result<CachedHistoryMetadata>> got(6, internal_error("not read"));
    {
      std::vector<std::jthread> callers;
      for (auto& g : got) callers.emplace_back([&] { g = load_history_metadata(f.ctx, f.id, f.repo); });
    }
    for (const auto& g : got) {
      ASSERT_TRUE(g.ok()) << g.error().message;
      EXPECT_EQ(g->day_buckets, got.front()->day_buckets);
      EXPECT_EQ(g->root_epoch, 1704103200);
    }
  }
  std::string roots;
  ostrel::read_whole_file(walked, roots);
  EXPECT_EQ(roots, "roots\n");

  auto empty = f.dir.path / "empty";
  init_repo(empty);
  // An unborn HEAD: git's rev-list of HEAD fails, and so does the metadata.
  EXPECT_FALSE(load_history_metadata(f.ctx, "empty", empty).ok());
  req.clear_repo_id();
  EXPECT_EQ(f.svc.GetCommitDistribution(&rpc_ctx, &req, &resp).error_message(), "repo_id");
}

TEST(ListReflog, LimitsNamesAndAuthors) {
  Fixture f;
  auto call = [&](const std::string& ref, uint32_t limit) {
    grpc::ServerContext rpc_ctx;
    ListReflogRequest req;
    req.mutable_repo_id()->set_value(f.id);
    req.set_ref_name(ref);
    req.set_limit(limit);
    ListReflogResponse resp;
    EXPECT_TRUE(f.svc.ListReflog(&rpc_ctx, &req, &resp).ok());
    return resp;
  };
  for (int i = 0; i < 14; ++i) git(f.repo, {"checkout", "-q", i % 2 ? "main" : "side"});
  auto head = call("  ", 0);
  ASSERT_EQ(head.entries_size(), 12);
  EXPECT_EQ(head.entries(0).ref_name(), "HEAD");
  EXPECT_EQ(head.entries(0).index(), 0u);
  std::string newest = git(f.repo, {"reflog", "-1", "--format=%H %gs"});
  EXPECT_EQ(head.entries(0).new_commit() + " " + head.entries(0).message() + "\n", newest);
  EXPECT_EQ(head.entries(0).author(), "Test Committer <committer@example.com>");
  EXPECT_EQ(call("HEAD", 3).entries_size(), 3);
  EXPECT_EQ(call("refs/heads/main", 100).entries_size(), 3);
  EXPECT_EQ(call("refs/tags/none", 0).entries_size(), 0);
  // An entry whose committer has no e-mail shows the bare name.
  testing::run({"env", "GIT_COMMITTER_NAME=Nomail", "GIT_COMMITTER_EMAIL=", "git", "update-ref", "-m", "manual",
                "refs/heads/main", "HEAD~1"},
               f.repo);
  EXPECT_EQ(call("refs/heads/main", 1).entries(0).author(), "Nomail");
}

// A short name reads the reflog git shows for it: "ahead" is refs/heads/ahead, "origin" the branch
// refs/remotes/origin/HEAD points to.
TEST(ListReflog, ShortNamesReadTheReflogGitShows) {
  Fixture f;
  git(f.repo, {"branch", "ahead"});
  git(f.repo, {"update-ref", "-m", "moved", "refs/heads/ahead", "HEAD~1"});
  git(f.repo, {"update-ref", "-m", "fetched", "refs/remotes/origin/main", "HEAD"});
  git(f.repo, {"update-ref", "-m", "fetched again", "refs/remotes/origin/main", "HEAD~1"});
  git(f.repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  for (const std::string name : {"ahead", "heads/ahead", "refs/heads/ahead", "main", "side", "origin/main", "origin",
                                 "remotes/origin/main", "HEAD"}) {
    SCOPED_TRACE(name);
    grpc::ServerContext rpc_ctx;
    ListReflogRequest req;
    req.mutable_repo_id()->set_value(f.id);
    req.set_ref_name(name);
    req.set_limit(100);
    ListReflogResponse resp;
    auto st = f.svc.ListReflog(&rpc_ctx, &req, &resp);
    ASSERT_TRUE(st.ok()) << st.error_message();
    std::string got;
    for (const auto& e : resp.entries()) got += e.new_commit() + " " + e.message() + "\n";
    EXPECT_EQ(got, git(f.repo, {"reflog", "show", "--format=%H %gs", name, "--"}));
    EXPECT_GT(resp.entries_size(), 0);
  }
}

// A name git would refuse never becomes a path: a reflog outside the git folder stays unread.
TEST(ListReflog, RefusesNamesGitWouldNot) {
  Fixture f;
  const std::filesystem::path outside = f.dir.path / "outside";
  std::filesystem::create_directories(outside);
  const std::string line =
      std::string(40, '0') + " " + std::string(40, '1') + " Evil <e@x> 1700000000 +0000\tplanted\n";
  testing::write(outside / "fake-reflog", line);
  const std::string escape = "../../../outside/fake-reflog";
  EXPECT_NE(testing::run({"git", "check-ref-format", escape}).status, 0);
  for (const std::string& name :
       {escape, std::string("refs/heads/../../../outside/fake-reflog"), std::string("refs/heads/a\0b", 14),
        std::string("refs/heads/" + std::string(8000, 'x') + "..")}) {
    grpc::ServerContext rpc_ctx;
    ListReflogRequest req;
    req.mutable_repo_id()->set_value(f.id);
    req.set_ref_name(name);
    ListReflogResponse resp;
    grpc::Status s = f.svc.ListReflog(&rpc_ctx, &req, &resp);
    EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << name.substr(0, 60);
    EXPECT_EQ(resp.entries_size(), 0);
    EXPECT_NE(s.error_message().find("is not valid"), std::string::npos) << s.error_message().substr(0, 200);
    EXPECT_LT(s.error_message().size(), 2048u);
  }
}

// The service on a loopback port, with a client stub; shut down at scope end.
struct Served {
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<RepositoryService::Stub> stub;
  explicit Served(RepositoryService::Service& svc) {
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&svc);
    server = builder.BuildAndStart();
    if (!server) throw std::runtime_error("no loopback port for the service");
    stub = RepositoryService::NewStub(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
  }
  ~Served() { server->Shutdown(); }
  // Every entry of one GetHistory call into `entries`; the call's end status.
  grpc::Status history(const HistoryRequest& req, std::vector<HistoryEntry>* entries) {
    grpc::ClientContext rpc_ctx;
    auto reader = stub->GetHistory(&rpc_ctx, req);
    HistoryEntry e;
    while (reader->Read(&e)) entries->push_back(e);
    return reader->Finish();
  }
  // The same through GetHistoryBatches; the size of each batch into `sizes` when given.
  grpc::Status batches(const HistoryRequest& req, std::vector<HistoryEntry>* entries,
                       std::vector<int>* sizes = nullptr) {
    grpc::ClientContext rpc_ctx;
    auto reader = stub->GetHistoryBatches(&rpc_ctx, req);
    HistoryEntryBatch b;
    while (reader->Read(&b)) {
      if (sizes) sizes->push_back(b.entries_size());
      for (const auto& e : b.entries()) entries->push_back(e);
    }
    return reader->Finish();
  }
};

// Both history methods: each case below holds for either.
using HistoryReader = std::function<grpc::Status(Served&, const HistoryRequest&, std::vector<HistoryEntry>*)>;
std::vector<std::pair<const char*, HistoryReader>> history_readers() {
  return {{"GetHistory", [](Served& s, const HistoryRequest& r, auto* e) { return s.history(r, e); }},
          {"GetHistoryBatches", [](Served& s, const HistoryRequest& r, auto* e) { return s.batches(r, e); }}};
}

TEST(GetHistory, StreamsOverGrpc) {
  Fixture f;
  Served served(f.svc);
  for (const auto& [name, reader] : history_readers()) {
    SCOPED_TRACE(name);
    auto read_all = [&](const HistoryRequest& req, std::vector<HistoryEntry>* entries) {
      return reader(served, req, entries);
    };
    HistoryRequest req;
    std::vector<HistoryEntry> entries;
    auto st = read_all(req, &entries);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(st.error_message(), "repo_id is required");
    req.mutable_repo_id()->set_value("unknown");
    st = read_all(req, &entries);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
    EXPECT_EQ(st.error_message(), "repository not opened in this session");

    req.mutable_repo_id()->set_value(f.id);
    req.set_revision("ALL");
    ASSERT_TRUE(read_all(req, &entries).ok());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].repo_id().value(), f.id);
    EXPECT_EQ(entries[0].refs(0), "refs/heads/side");

    auto empty = f.dir.path / "empty";
    if (!std::filesystem::exists(empty)) init_repo(empty);
    req.mutable_repo_id()->set_value(repo::register_repo(f.ctx, empty));
    req.clear_revision();
    entries.clear();
    st = read_all(req, &entries);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(st.error_message(), "Git log failed");
    EXPECT_TRUE(entries.empty());
  }
}

// Entries leave while git still prints: git failing part way through still ends the call with
// the failure, never with a shorter history that looks complete.
TEST(GetHistory, GitFailingPartWayEndsTheStreamWithTheFailure) {
  Fixture f;
  std::string root = git(f.repo, {"rev-list", "--max-parents=0", "main"}).substr(0, 40);
  std::filesystem::remove(f.repo / ".git" / "objects" / root.substr(0, 2) / root.substr(2));
  Served served(f.svc);
  for (const auto& [name, reader] : history_readers()) {
    SCOPED_TRACE(name);
    HistoryRequest req;
    req.mutable_repo_id()->set_value(f.id);
    std::vector<HistoryEntry> entries;
    auto st = reader(served, req, &entries);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(st.error_message(), "Git log failed");
    EXPECT_LT(entries.size(), 3u);
  }
}

// Batches carry GetHistory's page exactly: the same entries, byte for byte, in the same order,
// a first page and the next one resumed from its last token; no batch above a hundred entries,
// and an entry too long to share a batch travels alone.
TEST(GetHistoryBatches, CarryGetHistorysPagesEntryForEntry) {
  Fixture f;
  std::string stream;
  for (int i = 1; i <= 250; ++i) {
    // The 120th from the top has a subject of 300 KB, more than a batch holds; the one after it
    // names an agent, and its neighbours do not.
    std::string msg = (i == 131 ? std::string(300 * 1024, 'x') + " " : "commit ") + std::to_string(i) + "\n";
    if (i == 130) msg += "\nCo-Authored-By: Claude <noreply@anthropic.com>\n";
    stream += "commit refs/heads/main\ncommitter T <t@example.com> " + std::to_string(1700000000 + i) +
              " +0000\ndata " + std::to_string(msg.size()) + "\n" + msg;
    if (i == 1) stream += "from refs/heads/main^0\n";
  }
  git(f.repo, {"fast-import", "--quiet", "--force"}, stream);
  Served served(f.svc);
  HistoryRequest req;
  req.mutable_repo_id()->set_value(f.id);
  req.set_limit(240);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    std::vector<HistoryEntry> single, batched;
    std::vector<int> sizes;
    ASSERT_TRUE(served.history(req, &single).ok());
    ASSERT_TRUE(served.batches(req, &batched, &sizes).ok());
    ASSERT_EQ(batched.size(), single.size());
    EXPECT_EQ(single.size(), page == 0 ? 240u : 13u);  // 250 new commits and the fixture's three
    for (std::size_t i = 0; i < single.size(); ++i) {
      ASSERT_EQ(batched[i].SerializeAsString(), single[i].SerializeAsString()) << i;
      // Nothing of one entry stays on the next.
      const bool long_one = page == 0 && i == 119, agent = page == 0 && i == 120;
      EXPECT_EQ(batched[i].summary().size() > 1000, long_one) << i;
      EXPECT_EQ(batched[i].is_ai_authored(), agent) << i;
      EXPECT_EQ(batched[i].ai_signature(), agent ? "Claude <noreply@anthropic.com>" : "") << i;
      if (page == 0) { EXPECT_EQ(batched[i].refs_size() > 0, i == 0) << i; }
    }
    EXPECT_EQ(sizes, page == 0 ? std::vector<int>({100, 19, 1, 100, 20}) : std::vector<int>({13}));
    req.set_page_token(single.back().page_token());
  }
}

// A repository moved away after it was opened: the history answers the repository-open error,
// the same code and text as the reflog gives for it, never an empty history.
TEST(GetHistory, MovedRepositoryAnswersTheOpenError) {
  Fixture f;
  std::filesystem::rename(f.repo, f.dir.path / "moved");
  Served served(f.svc);
  HistoryRequest req;
  req.mutable_repo_id()->set_value(f.id);
  std::vector<HistoryEntry> entries;
  auto st = served.history(req, &entries);
  EXPECT_TRUE(entries.empty());

  grpc::ServerContext reflog_ctx;
  ListReflogRequest reflog_req;
  reflog_req.mutable_repo_id()->set_value(f.id);
  ListReflogResponse reflog_resp;
  auto expected = f.svc.ListReflog(&reflog_ctx, &reflog_req, &reflog_resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message().rfind("GIT.REPO.OPEN_FAILED: " + f.repo.string() + " (", 0), 0u) << st.error_message();
  EXPECT_EQ(st.error_code(), expected.error_code());
  EXPECT_EQ(st.error_message(), expected.error_message());
}

}  // namespace
}  // namespace ostrel::git_core::history
