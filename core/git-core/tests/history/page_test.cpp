// History pages against `git log` on real repositories: merges, octopus merges, several roots,
// detached HEAD, labels of branches and tags, long histories paged to the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "history/branch_index.h"
#include "context/context.h"
#include "history/page.h"
#include "base/libgit2.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::history {
namespace {

using gitclient::v1::HistoryEntry;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::TempDir;

// The service's own git children must not see the machine's configuration either.
const auto kPageEnv = testing::GitEnvironment().add();

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  return out;
}

struct Service : testing::ServiceFixture {
  std::string add(const std::filesystem::path& repo) { return repo::register_repo(ctx, repo); }

  std::vector<HistoryEntry> page(const std::filesystem::path& path, const std::string& id, uint32_t limit,
                                 const std::string& token, const std::string& revision, std::string* error = nullptr) {
    auto repo = open_repository(path);
    EXPECT_TRUE(repo.ok());
    EXPECT_EQ(BranchSequencer::ensure_current(ctx, repo->get(), id), 0);
    auto r = collect_history_entries(ctx, repo->get(), id, history_page_size(limit), token, revision);
    if (!r) {
      if (error) *error = r.error().message;
      else ADD_FAILURE() << r.error().message;
      return {};
    }
    return *r;
  }
};

// "id parents author time subject" lines of git's own log for the same page.
std::vector<std::string> oracle(const std::filesystem::path& repo, std::vector<std::string> rev_args, int n) {
  std::vector<std::string> args{"log", "--format=%H%x00%P%x00%an%x00%at%x00%s", "--date-order",
                                "-n" + std::to_string(n)};
  args.insert(args.end(), rev_args.begin(), rev_args.end());
  std::vector<std::string> lines;
  for (auto& l : split(git(repo, args), '\n'))
    if (!l.empty()) lines.push_back(l);
  return lines;
}

std::vector<std::string> as_lines(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> lines;
  for (const auto& e : entries) {
    std::string parents;
    for (const auto& p : e.parents()) parents += (parents.empty() ? "" : " ") + p;
    lines.push_back(e.commit_id() + '\0' + parents + '\0' + e.author() + '\0' + std::to_string(e.timestamp()) + '\0' +
                    e.summary());
  }
  return lines;
}

// Reference names per commit as for-each-ref shows them (origin/HEAD left out).
std::map<std::string, std::set<std::string>> oracle_labels(const std::filesystem::path& repo) {
  std::map<std::string, std::set<std::string>> labels;
  std::string out = git(repo, {"for-each-ref", "--format=%(refname) %(objectname) %(*objectname)", "refs/heads",
                               "refs/remotes", "refs/tags"});
  for (const auto& line : split(out, '\n')) {
    auto parts = split(line, ' ');
    if (parts.size() < 2 || parts[0].ends_with("/HEAD")) continue;
    std::string commit = parts.size() > 2 && !parts[2].empty() ? parts[2] : parts[1];
    labels[commit].insert(parts[0]);
  }
  return labels;
}

// main: A - B - M(B,C) - O(M,D,E), side roots: C from an orphan branch, D and E from main.
std::filesystem::path make_graph_repo(const TempDir& dir) {
  auto repo = dir.path / "graph";
  init_repo(repo);
  commit_file(repo, "a.txt", "a", "A");
  commit_file(repo, "b.txt", "b", "B");
  git(repo, {"checkout", "-q", "--orphan", "other"});
  git(repo, {"rm", "-q", "-rf", "."});
  commit_file(repo, "c.txt", "c", "C second root");
  git(repo, {"checkout", "-q", "main"});
  git(repo, {"merge", "-q", "--allow-unrelated-histories", "-m", "M merge roots", "other"});
  git(repo, {"checkout", "-q", "-b", "d"});
  commit_file(repo, "d.txt", "d", "D");
  git(repo, {"checkout", "-q", "-b", "e", "main"});
  commit_file(repo, "e.txt", "e", "E");
  git(repo, {"checkout", "-q", "main"});
  git(repo, {"merge", "-q", "--no-ff", "-m", "O octopus", "d", "e"});
  git(repo, {"tag", "v1"});
  git(repo, {"tag", "-a", "-m", "annotated", "v1-ann"});
  git(repo, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  return repo;
}

TEST(HistoryPageArgs, PageTokenAndRevisionChooseTheStart) {
  struct Case {
    uint32_t limit;
    std::string token, revision;
    std::vector<std::string> tail;  // after "log", format, order
  };
  const Case cases[] = {
      {0, "", "", {"-n50", "HEAD"}},
      {5000, "", "ALL", {"-n1000", "--exclude=refs/ostrel/*", "--exclude=refs/stash", "--all"}},
      {7, "", "all", {"-n7", "--end-of-options", "all"}},
      {7, "", "-x", {"-n7", "--end-of-options", "-x"}},
      {7, "ts:-1700", "main", {"-n7", "--since=@0 +0000"}},
      {7, "ts:+12", "", {"-n7", "--since=@12 +0000"}},
      {7, "ts:1798528163", "", {"-n7", "--since=@1798528163 +0000"}},
      {7, "ts:abc", "main", {"-n7"}},
      {7, "ts:", "", {"-n7"}},
      {7, "ts:99999999999999999999", "", {"-n7"}},
      {7, "abc123", "main", {"-n7", "--end-of-options", "abc123"}},
      // Continuations list the same revision as no token does.
      {7, "skip:0", "", {"-n7", "--skip=0", "HEAD"}},
      {100, "skip:300", "ALL", {"-n100", "--skip=300", "--exclude=refs/ostrel/*", "--exclude=refs/stash", "--all"}},
      {7, "skip:007", "-x", {"-n7", "--skip=7", "--end-of-options", "-x"}},
      {7, "skip:5", "main", {"-n7", "--skip=5", "--end-of-options", "main"}},
      {7,
       "skip:2147483647",
       "ALL",
       {"-n7", "--skip=2147483647", "--exclude=refs/ostrel/*", "--exclude=refs/stash", "--all"}},
      {7, "Skip:5", "main", {"-n7", "--end-of-options", "Skip:5"}},
  };
  for (const auto& c : cases) {
    auto built = build_history_log_args(history_page_size(c.limit), c.token, c.revision);
    ASSERT_TRUE(built) << c.token;
    const auto& args = *built;
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[0], "log");
    EXPECT_EQ(args[1], kHistoryLogFormat);
    EXPECT_EQ(args[2], kHistoryOrder);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 3, args.end()), c.tail) << c.token << "|" << c.revision;
  }
}

TEST(HistoryPageArgs, MalformedSkipCountsAreRefused) {
  for (const std::string token : {"skip:", "skip:-1", "skip:+1", "skip: 1", "skip:1 ", "skip:1a", "skip:0x10",
                                  "skip:2147483648", "skip:99999999999999999999999", "skip:--all", "skip:HEAD"})
    EXPECT_FALSE(build_history_log_args(50, token, "ALL")) << token;
}

std::string fields(const std::vector<std::string>& parts) {
  std::string line;
  for (size_t i = 0; i < parts.size(); ++i) line += (i ? std::string(1, '\0') : std::string()) + parts[i];
  return line;
}

TEST(HistoryPageParse, AiAuthorshipFromTrailersAuthorAndEmail) {
  struct Case {
    std::vector<std::string> parts;
    bool ai;
    std::string signature;
  };
  const std::string id(40, 'a');
  const Case cases[] = {
      {{id, "", "Ann", "5", "s", "ann@example.com", " Bob <b@x> \x0B Claude <noreply@anthropic.com> "},
       true,
       "Claude <noreply@anthropic.com>"},
      {{id, "", "dependabot[bot]", "5", "s", "x@y", ""}, true, "dependabot[bot]"},
      {{id, "", "Ann", "5", "s", "ann@OpenAI.com", ""}, true, "Ann"},
      {{id, "", "Ann", "5", "s", "ann@example.com", "Bob <b@x>"}, false, ""},
      {{id, "", "Ann", "5", "s"}, false, ""},
      // A marker that ends the text, in capitals; names shorter than any marker; a marker split
      // between the name and the email is none.
      {{id, "", "Bot GPT-", "5", "s", "b@x", ""}, true, "Bot GPT-"},
      {{id, "", "Al", "5", "s", "a@b", "Cl"}, false, ""},
      {{id, "", "clau", "5", "s", "de@x", ""}, false, ""},
      // A trailer that is not UTF-8 is named as it is decoded.
      {{id, "", "Ann", "5", "s", "ann@example.com", "Bob <b@x>\x0B Codex \xff <c@x> "},
       true,
       "Codex \xEF\xBF\xBD <c@x>"},
  };
  for (const auto& c : cases) {
    HistoryEntry e;
    ASSERT_TRUE(parse_history_line(fields(c.parts), e));
    EXPECT_EQ(e.is_ai_authored(), c.ai) << e.author();
    EXPECT_EQ(e.ai_signature(), c.signature);
    EXPECT_EQ(e.author(), c.parts[2]);
  }
  HistoryEntry e;
  EXPECT_FALSE(parse_history_line(fields({id, "p", "a", "1"}), e));
  ASSERT_TRUE(parse_history_line(fields({id, "p1 p2", "a", "notanumber", "s"}), e));
  EXPECT_EQ(e.timestamp(), 0);
  EXPECT_TRUE(e.is_merge());
  EXPECT_EQ(e.parents_size(), 2);
}

TEST(HistoryPage, MatchesGitLogOnMergesOctopusAndSeveralRoots) {
  TempDir dir;
  auto repo = make_graph_repo(dir);
  Service s;
  std::string id = s.add(repo);
  struct Case {
    std::string revision;
    std::vector<std::string> git_rev;
  };
  for (const auto& c : std::vector<Case>{{"", {"HEAD"}}, {"ALL", {"--all"}}, {"d", {"d"}}}) {
    auto entries = s.page(repo, id, 0, "", c.revision);
    EXPECT_EQ(as_lines(entries), oracle(repo, c.git_rev, 50)) << c.revision;
  }
  auto entries = s.page(repo, id, 0, "", "");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].parents_size(), 3);  // the octopus merge
  EXPECT_TRUE(entries[0].is_merge());
  int roots = 0;
  for (const auto& e : entries) roots += e.parents_size() == 0;
  EXPECT_EQ(roots, 2);
  // Labels: every reference on its commit, locals then remotes then tags, origin/HEAD never.
  auto expected = oracle_labels(repo);
  for (const auto& e : entries) {
    std::set<std::string> got(e.refs().begin(), e.refs().end());
    EXPECT_EQ(got, expected[e.commit_id()]) << e.summary();
    EXPECT_EQ(got.size(), static_cast<size_t>(e.refs_size()));
  }
  EXPECT_EQ(
      std::vector<std::string>(entries[0].refs().begin(), entries[0].refs().end()),
      (std::vector<std::string>{"refs/heads/main", "refs/remotes/origin/main", "refs/tags/v1", "refs/tags/v1-ann"}));
}

// Opening a repository leaves a commit-graph behind, so git lists a page in date order without
// reading the whole history first; the pages stay git's order without the graph, also where
// clocks run behind and for commits made after the graph was written.
TEST(HistoryPage, CommitGraphWrittenAtOpenKeepsGitsOrder) {
  TempDir dir;
  auto repo = dir.path / "skewed";
  init_repo(repo);
  auto commit_at = [&](const char* file, const char* date) {
    setenv("GIT_COMMITTER_DATE", date, 1);
    commit_file(repo, file, file, file);
  };
  commit_at("a", "2024-01-01T00:00:00Z");
  git(repo, {"checkout", "-q", "-b", "side"});
  commit_at("s1", "2024-03-01T00:00:00Z");
  commit_at("s2", "2023-06-01T00:00:00Z");  // behind its parent
  git(repo, {"checkout", "-q", "main"});
  commit_at("b", "2024-02-01T00:00:00Z");
  setenv("GIT_COMMITTER_DATE", "2024-02-15T00:00:00Z", 1);
  git(repo, {"merge", "-q", "--no-ff", "-m", "merge side", "side"});
  Service s;
  std::string id = s.add(repo);
  const auto graph = repo / ".git" / "objects" / "info" / "commit-graph";
  ASSERT_FALSE(std::filesystem::exists(graph));
  BranchSequencer::warm_up(s.ctx, repo, id);
  s.ctx.background.wait_idle();
  ASSERT_TRUE(std::filesystem::exists(graph));
  // Commits the graph does not hold yet.
  git(repo, {"checkout", "-q", "side"});
  commit_at("s3", "2022-01-01T00:00:00Z");
  git(repo, {"checkout", "-q", "main"});
  commit_at("c", "2021-01-01T00:00:00Z");
  setenv("GIT_COMMITTER_DATE", "2024-04-01T00:00:00Z", 1);
  git(repo, {"merge", "-q", "--no-ff", "-m", "merge side again", "side"});
  unsetenv("GIT_COMMITTER_DATE");
  auto without_graph = [&](const std::vector<std::string>& rev_args, int n) {
    std::vector<std::string> args{"-c",           "core.commitGraph=false",
                                  "log",          "--format=%H%x00%P%x00%an%x00%at%x00%s",
                                  "--date-order", "-n" + std::to_string(n)};
    args.insert(args.end(), rev_args.begin(), rev_args.end());
    std::vector<std::string> lines;
    for (auto& l : split(git(repo, args), '\n'))
      if (!l.empty()) lines.push_back(l);
    return lines;
  };
  EXPECT_EQ(as_lines(s.page(repo, id, 0, "", "")), without_graph({"HEAD"}, 50));
  EXPECT_EQ(as_lines(s.page(repo, id, 0, "", "ALL")), without_graph({"--all"}, 50));
  EXPECT_EQ(as_lines(s.page(repo, id, 3, "", "")), without_graph({"HEAD"}, 3));
  // An existing graph is left as it is: opening again writes nothing.
  const auto written = std::filesystem::last_write_time(graph);
  BranchSequencer::warm_up(s.ctx, repo, id);
  s.ctx.background.wait_idle();
  EXPECT_EQ(std::filesystem::last_write_time(graph), written);
}

TEST(HistoryPage, DetachedHeadAndStartingRevisions) {
  TempDir dir;
  auto repo = make_graph_repo(dir);
  git(repo, {"checkout", "-q", "--detach", "HEAD~1"});
  Service s;
  std::string id = s.add(repo);
  EXPECT_EQ(as_lines(s.page(repo, id, 3, "", "")), oracle(repo, {"HEAD"}, 3));
  // A page token names the start and wins over the revision.
  std::string start = git(repo, {"rev-parse", "e"}).substr(0, 40);
  EXPECT_EQ(as_lines(s.page(repo, id, 0, start, "ALL")), oracle(repo, {start}, 50));
  // Since-tokens ignore the revision and start at HEAD; from 1970 on, that is every commit, even
  // one made in this very second.
  EXPECT_EQ(as_lines(s.page(repo, id, 0, "ts:0", "d")), oracle(repo, {"HEAD"}, 50));
}

TEST(HistoryPage, SinceTokensCountFromTheExactSecond) {
  TempDir dir;
  auto repo = dir.path / "early";
  init_repo(repo);
  // Times git reads approximately when written bare: seconds of 1970, and one of this century.
  for (const char* when : {"@50 +0000", "@5000 +0000", "@99999999 +0000", "@1700000000 +0000"}) {
    setenv("GIT_COMMITTER_DATE", when, 1);
    commit_file(repo, "f.txt", when, when);
  }
  unsetenv("GIT_COMMITTER_DATE");
  Service s;
  std::string id = s.add(repo);
  struct Case {
    const char* token;
    int listed;
  };
  for (const Case& c : {Case{"ts:0", 4}, Case{"ts:-1700", 4}, Case{"ts:50", 4}, Case{"ts:51", 3}, Case{"ts:5000", 3},
                        Case{"ts:99999999", 2}, Case{"ts:100000000", 1}, Case{"ts:1700000001", 0}}) {
    const std::string since(c.token + 3);
    const auto listed = as_lines(s.page(repo, id, 0, c.token, ""));
    EXPECT_EQ(static_cast<int>(listed.size()), c.listed) << c.token;
    // git's exact form of the same limit agrees.
    EXPECT_EQ(listed, oracle(repo, {"--max-age=" + std::to_string(std::max(0, std::stoi(since)))}, 50)) << c.token;
  }
}

TEST(HistoryPage, FailuresAndDashRevisions) {
  TempDir dir;
  auto repo = make_graph_repo(dir);
  Service s;
  std::string id = s.add(repo);
  for (const std::string rev : {"--all", "-x", "all", "no-such-branch"}) {
    std::string error;
    auto entries = s.page(repo, id, 0, "", rev, &error);
    EXPECT_TRUE(entries.empty()) << rev;
    EXPECT_EQ(error, "Git log failed") << rev;
  }
  auto empty = dir.path / "empty";
  init_repo(empty);
  std::string eid = s.add(empty);
  std::string error;
  s.page(empty, eid, 0, "", "", &error);
  EXPECT_EQ(error, "Git log failed");
}

// A commit object written as given (no re-encoding, any length) on top of HEAD, with HEAD's tree;
// its id.
std::string raw_commit_on_head(const std::filesystem::path& repo, const std::string& message) {
  std::string tree = git(repo, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
  std::string parent = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);
  std::string raw = "tree " + tree + "\nparent " + parent +
                    "\nauthor A <a@example.com> 1700000000 +0000\ncommitter A <a@example.com> 1700000000 +0000\n\n" +
                    message;
  return git(repo, {"hash-object", "-t", "commit", "-w", "--stdin"}, raw).substr(0, 40);
}

TEST(HistoryPage, NonUtf8MessageIsDecodedLossily) {
  TempDir dir;
  auto repo = dir.path / "latin";
  init_repo(repo);
  commit_file(repo, "a", "1", "first");
  // git commit would re-encode the message; write the raw commit object instead.
  git(repo, {"update-ref", "refs/heads/main", raw_commit_on_head(repo, "caf\xe9 cr\xe8me\n")});
  commit_file(repo, "c", "3", "third");
  Service s;
  std::string id = s.add(repo);
  auto entries = s.page(repo, id, 0, "", "");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].summary(), "caf\xEF\xBF\xBD cr\xEF\xBF\xBDme");
  EXPECT_EQ(entries[2].summary(), "first");
}

// Lines longer than one read of git's output reach the parser whole, and in order.
TEST(HistoryPage, SubjectsLongerThanOneReadOfTheOutput) {
  TempDir dir;
  auto repo = dir.path / "long";
  init_repo(repo);
  commit_file(repo, "a", "1", "short first");
  for (char c : {'x', 'y', 'z'})
    git(repo, {"update-ref", "refs/heads/main", raw_commit_on_head(repo, std::string(100'000, c) + "\n")});
  commit_file(repo, "b", "2", "short last");
  Service s;
  std::string id = s.add(repo);
  auto entries = s.page(repo, id, 0, "", "");
  EXPECT_EQ(as_lines(entries), oracle(repo, {"HEAD"}, 50));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[1].summary(), std::string(100'000, 'z'));
}

TEST(HistoryPage, LabelsFollowReferenceChangesMadeOutsideTheService) {
  TempDir dir;
  auto repo = make_graph_repo(dir);
  Service s;
  std::string id = s.add(repo);
  auto first = s.page(repo, id, 1, "", "");
  ASSERT_EQ(first.size(), 1u);
  git(repo, {"branch", "later"});
  git(repo, {"tag", "-d", "v1"});
  auto second = s.page(repo, id, 1, "", "");
  ASSERT_EQ(second.size(), 1u);
  std::set<std::string> refs(second[0].refs().begin(), second[0].refs().end());
  EXPECT_TRUE(refs.count("refs/heads/later"));
  EXPECT_FALSE(refs.count("refs/tags/v1"));
  // Packing references rewrites packed-refs and removes loose files: still current.
  git(repo, {"pack-refs", "--all"});
  git(repo, {"update-ref", "-d", "refs/heads/later"});
  auto third = s.page(repo, id, 1, "", "");
  ASSERT_EQ(third.size(), 1u);
  refs = {third[0].refs().begin(), third[0].refs().end()};
  EXPECT_FALSE(refs.count("refs/heads/later"));
  EXPECT_TRUE(refs.count("refs/heads/main"));
}

// Three hundred commits on main and eight branches: some merged back (a few with the same
// timestamp, a few with clocks behind), some never merged, one orphan history.
std::filesystem::path make_branchy_repo(const TempDir& dir) {
  auto repo = dir.path / "branchy";
  init_repo(repo);
  std::string stream;
  int mark = 0;
  std::map<std::string, int> tip;
  auto commit = [&](const std::string& branch, std::vector<int> parents, long when) {
    ++mark;
    std::string msg = branch + " " + std::to_string(mark) + "\n";
    stream += "commit refs/heads/" + branch + "\nmark :" + std::to_string(mark) + "\ncommitter C <c@example.com> " +
              std::to_string(when) + " +0000\ndata " + std::to_string(msg.size()) + "\n" + msg;
    if (!parents.empty()) stream += "from :" + std::to_string(parents[0]) + "\n";
    for (size_t i = 1; i < parents.size(); ++i) stream += "merge :" + std::to_string(parents[i]) + "\n";
    stream += "\n";
    tip[branch] = mark;
  };
  long t = 1600000000;
  commit("main", {}, t);
  for (int round = 0; round < 8; ++round) {
    std::string side = "side" + std::to_string(round);
    commit(side, {tip["main"]}, t += 10);
    for (int i = 0; i < 12; ++i) {
      commit("main", {tip["main"]}, t += 7);
      // Equal timestamps on both lines for some rounds, an earlier clock on the side for others.
      commit(side, {tip[side]}, round % 3 == 0 ? t : round % 3 == 1 ? t - 5000 : t + 3);
    }
    if (round % 2 == 0) commit("main", {tip["main"], tip[side]}, t += 11);
  }
  commit("orphan", {}, t - 100000);
  for (int i = 0; i < 20; ++i) commit("orphan", {tip["orphan"]}, t + i);
  stream += "reset refs/tags/mid\nfrom :" + std::to_string(tip["main"] - 40) + "\n\n";
  git(repo, {"fast-import", "--quiet"}, stream);
  git(repo, {"checkout", "-q", "-f", "main"});
  return repo;
}

TEST(HistoryPage, SkipTokensPageThroughEveryBranchOnce) {
  TempDir dir;
  auto repo = make_branchy_repo(dir);
  Service s;
  std::string id = s.add(repo);
  struct Case {
    std::string revision;
    std::vector<std::string> git_rev;
  };
  for (const auto& c : std::vector<Case>{{"ALL", {"--all"}}, {"", {"HEAD"}}, {"side3", {"side3"}}}) {
    auto expected = oracle(repo, c.git_rev, 100000);
    for (uint32_t limit : {1u, 7u, 100u}) {
      std::vector<std::string> all;
      std::string token;
      while (true) {
        auto entries = s.page(repo, id, limit, token, c.revision);
        ASSERT_LE(entries.size(), limit);
        auto lines = as_lines(entries);
        all.insert(all.end(), lines.begin(), lines.end());
        if (entries.size() < limit) break;
        token = "skip:" + std::to_string(all.size());
        ASSERT_LE(all.size(), expected.size()) << c.revision << " " << limit;
      }
      EXPECT_EQ(all, expected) << c.revision << " " << limit;
    }
  }
  // The fixture holds commits that no single line reaches: what paging from one commit missed.
  EXPECT_GT(oracle(repo, {"--all"}, 100000).size(), oracle(repo, {"HEAD"}, 100000).size() + 50);
  // Past the end: an empty page, not a failure.
  EXPECT_TRUE(s.page(repo, id, 50, "skip:100000", "ALL").empty());
  // A count that is not a plain number fails like an unknown start, and names nothing it would run.
  for (const std::string token : {"skip:x", "skip:-3", "skip:"}) {
    std::string error;
    EXPECT_TRUE(s.page(repo, id, 50, token, "ALL", &error).empty()) << token;
    EXPECT_EQ(error, "Git log failed") << token;
  }
}

TEST(HistoryPage, TenThousandCommitsPagedToTheEnd) {
  TempDir dir;
  auto repo = dir.path / "long";
  init_repo(repo);
  std::string stream;
  const int kCommits = 10000;
  for (int i = 1; i <= kCommits; ++i) {
    std::string msg = "commit " + std::to_string(i) + "\n";
    stream += "commit refs/heads/main\nmark :" + std::to_string(i) + "\ncommitter C <c@example.com> " +
              std::to_string(1600000000 + i) + " +0000\ndata " + std::to_string(msg.size()) + "\n" + msg;
    if (i > 1) stream += "from :" + std::to_string(i - 1) + "\n";
    if (i % 1000 == 0) stream += "\nreset refs/tags/t" + std::to_string(i) + "\nfrom :" + std::to_string(i) + "\n";
    stream += "\n";
  }
  git(repo, {"fast-import", "--quiet"}, stream);
  Service s;
  std::string id = s.add(repo);
  std::vector<std::string> all;
  std::string token;
  int pages = 0;
  int labelled = 0;
  while (true) {
    auto entries = s.page(repo, id, 1000, token, "");
    ++pages;
    for (const auto& e : entries) labelled += e.refs_size();
    auto lines = as_lines(entries);
    all.insert(all.end(), lines.begin(), lines.end());
    if (entries.empty() || entries.back().parents_size() == 0) break;
    token = entries.back().parents(0);
    ASSERT_LT(pages, 20);
  }
  EXPECT_EQ(pages, 10);
  EXPECT_EQ(labelled, 10 + 1);  // ten tags and main
  EXPECT_EQ(all, oracle(repo, {"HEAD"}, kCommits + 1));
}

}  // namespace
}  // namespace ostrel::git_core::history
