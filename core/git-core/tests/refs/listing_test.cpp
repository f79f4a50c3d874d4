// Reference listings at scale and their reading of the reference storage: each namespace lists
// what git lists for it, loose files over packed lines; the packed file is read once per change;
// every page of a 60,000-reference listing stays under a channel's message limit and the pages
// together are git's listing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <latch>
#include <sstream>
#include <thread>

#include "base/libgit2.h"
#include "ostrel/common/testing/test_time.h"
#include "refs/branch_pages.h"
#include "refstore/packed_refs.h"
#include "refstore/ref_listing.h"
#include "refs/tag_list.h"
#include "repo/registry.h"
#include "context/context.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::refs {
namespace {

using namespace gitclient::v1;
using namespace ostrel::git_core::refstore;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::nonempty_lines;
using testing::TempDir;

const auto kListingEnv = testing::GitEnvironment().add();

// What a gRPC C++ channel accepts in one message by default.
constexpr std::size_t kChannelLimit = 4u << 20;

// "<name> <object id>" per reference, as git lists a namespace (a symbolic one resolved).
std::vector<std::string> git_listing(const std::filesystem::path& repo, const std::string& prefix) {
  return nonempty_lines(git(repo, {"for-each-ref", "--format=%(refname) %(objectname)", prefix}));
}

std::vector<std::string> our_listing(refstore::PackedRefsCache& cache, const std::filesystem::path& repo,
                                     const std::string& prefix) {
  git::Libgit2Error err;
  auto opened = open_repository(repo, &err);
  EXPECT_TRUE(opened);
  std::vector<refstore::RefRecord> records;
  EXPECT_EQ(refstore::list_refs(cache, opened->get(), prefix, records), 0);
  std::vector<std::string> out;
  for (const auto& r : records) {
    std::string id = r.target ? oid_hex(&*r.target) : git(repo, {"rev-parse", r.name});
    out.push_back(r.name + " " + testing::trimmed(id));
  }
  return out;
}

using std::chrono::system_clock;
using namespace std::chrono_literals;

// How long after a file's last write its stat data may vouch that nothing changed.
constexpr auto kTrustAfter = 2s;

// When `file` was last written.
system_clock::time_point modified_at(const std::filesystem::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

TEST(ReferenceListing, EachNamespaceListsWhatGitLists) {
  TempDir dir;
  auto repo = dir.path / "r";
  init_repo(repo);
  commit_file(repo, "f", "0", "base");
  commit_file(repo, "f", "1", "second");
  git(repo, {"branch", "packed-then-moved", "HEAD~1"});
  git(repo, {"branch", "deep/nested/name"});
  git(repo, {"update-ref", "refs/remotes/origin/main", "HEAD~1"});
  git(repo, {"update-ref", "refs/remotes/origin/pr/7", "HEAD"});
  git(repo, {"tag", "-a", "-m", "annotated", "v1", "HEAD~1"});
  git(repo, {"tag", "light"});
  git(repo, {"pack-refs", "--all"});
  // Loose files after packing: a moved branch shadows its packed line, new ones join it.
  git(repo, {"update-ref", "refs/heads/packed-then-moved", "HEAD"});
  git(repo, {"branch", "loose-only"});
  git(repo, {"update-ref", "refs/remotes/origin/pr/8", "HEAD~1"});
  git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  git(repo, {"tag", "loose-tag"});
  // What is no reference: a lock file, a broken file, a name git refuses.
  testing::write(repo / ".git/refs/heads/taken.lock", std::string(40, 'a') + "\n");
  testing::write(repo / ".git/refs/heads/broken", "not an id\n");
  testing::write(repo / ".git/refs/heads/bad..name", testing::trimmed(git(repo, {"rev-parse", "HEAD"})) + "\n");

  refstore::PackedRefsCache cache(real_time());
  for (std::string prefix : {"refs/heads/", "refs/remotes/", "refs/tags/", "refs/remotes/origin/pr/"}) {
    SCOPED_TRACE(prefix);
    EXPECT_EQ(our_listing(cache, repo, prefix), git_listing(repo, prefix));
  }
  // A linked worktree lists the shared references.
  git(repo, {"worktree", "add", "-q", "--detach", (dir.path / "wt").string()});
  EXPECT_EQ(our_listing(cache, dir.path / "wt", "refs/heads/"), git_listing(repo, "refs/heads/"));
}

// A sorted file's namespaces and names, found by a search over its lines, against the table of the
// whole file: entries at both ends, "^" lines after an entry, names that share a beginning without
// a slash, namespaces with no entry, and a namespace of one remote among several.
TEST(ReferenceListing, ASortedFilesNamespacesAreItsWholeTablesRanges) {
  std::vector<std::string> names = {"refs/heads/a",
                                    "refs/heads/a-b",
                                    "refs/heads/a/b",
                                    "refs/heads/main",
                                    "refs/heads/z",
                                    "refs/remotes/HEAD",
                                    "refs/remotes/origin/a",
                                    "refs/remotes/origin/pr/1",
                                    "refs/remotes/origin/pr/2",
                                    "refs/remotes/up/a",
                                    "refs/tags/t1",
                                    "refs/tags/t2"};
  std::string text = "# pack-refs with: peeled fully-peeled sorted \n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += std::string(40, "0123456789abcdef"[i % 16]) + " " + names[i] + "\n";
    if (names[i].starts_with("refs/tags/")) text += "^" + std::string(40, 'e') + "\n";
  }
  const PackedText sorted(text);
  ASSERT_TRUE(sorted.sorted);
  const PackedRefs whole = parse_packed_refs(text);
  auto listed = [](const PackedRefs& table, std::string_view prefix) {
    std::vector<std::string> out;
    auto [first, last] = table.with_prefix(prefix);
    for (const PackedRef* r = first; r != last; ++r) out.push_back(r->name + (r->peeled ? " peeled" : ""));
    return out;
  };
  for (std::string prefix : {"refs/", "refs/heads/", "refs/heads/a", "refs/heads/a/", "refs/heads/z", "refs/remotes/",
                             "refs/remotes/origin/", "refs/remotes/origin/pr/", "refs/remotes/up/", "refs/tags/",
                             "refs/notes/", "refs/zzz/", "refs/a", "refs/heads/main"}) {
    SCOPED_TRACE(prefix);
    std::string part = "# pack-refs with: peeled fully-peeled sorted \n" + std::string(sorted.slice(prefix));
    EXPECT_EQ(listed(parse_packed_refs(part), prefix), listed(whole, prefix));
  }
  for (const std::string& name : names) EXPECT_EQ(sorted.name_at_or_after(name), name);
  EXPECT_EQ(sorted.name_at_or_after("refs/heads/b"), "refs/heads/main");
  EXPECT_EQ(sorted.name_at_or_after("refs/remotes/origin0"), "refs/remotes/up/a");
  EXPECT_EQ(sorted.name_at_or_after("refs/zzz"), "");
  EXPECT_EQ(sorted.name_at_or_after(""), "refs/heads/a");
  // Without the writer's promise the file is read whole.
  EXPECT_FALSE(PackedText("# pack-refs with: peeled fully-peeled \n" + text.substr(text.find('\n') + 1)).sorted);
}

TEST(ReferenceListing, PackedFileIsReadOncePerChange) {
  TempDir dir;
  auto repo = dir.path / "r";
  init_repo(repo);
  commit_file(repo, "f", "0", "base");
  git(repo, {"branch", "a"});
  git(repo, {"pack-refs", "--all"});
  const auto packed = repo / ".git/packed-refs";
  ostrel::testing::TestTime now;
  refstore::PackedRefsCache cache(now);
  now.set_wall(modified_at(packed) + kTrustAfter);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(our_listing(cache, repo, "refs/heads/"), git_listing(repo, "refs/heads/"));
  EXPECT_EQ(cache.reads(), 1u);

  // git rewrites the file through a new one renamed into place.
  git(repo, {"branch", "b"});
  git(repo, {"pack-refs", "--all"});
  // A file changed less than two seconds before it is read is not trusted by its stat data alone.
  now.set_wall(modified_at(packed) + kTrustAfter - 1ns);
  EXPECT_EQ(our_listing(cache, repo, "refs/heads/"), git_listing(repo, "refs/heads/"));
  EXPECT_EQ(cache.reads(), 2u);
  EXPECT_EQ(our_listing(cache, repo, "refs/heads/"), git_listing(repo, "refs/heads/"));
  EXPECT_EQ(cache.reads(), 3u);
  // Exactly two seconds after the write it is: read once more, then kept.
  now.set_wall(modified_at(packed) + kTrustAfter);
  our_listing(cache, repo, "refs/heads/");
  our_listing(cache, repo, "refs/tags/");
  EXPECT_EQ(cache.reads(), 4u);
  // Deleting a packed branch rewrites the file without it.
  git(repo, {"branch", "-D", "a"});
  EXPECT_EQ(our_listing(cache, repo, "refs/heads/"), git_listing(repo, "refs/heads/"));
}

// One commit, `pulls` remote references under origin/pr/ and `tags` tags, written as a clone
// leaves them: one packed file.
struct LargeRefs {
  TempDir dir;
  TempDir run;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  std::filesystem::path repo;
  std::string id;

  LargeRefs(int pulls, int tags) {
    init_context(ctx, run.path);
    repo = dir.path / "large";
    init_repo(repo);
    commit_file(repo, "f", "0", "base");
    git(repo, {"tag", "-a", "-m", "release", "annotated"});
    const std::string head = testing::trimmed(git(repo, {"rev-parse", "HEAD"}));
    const std::string tag = testing::trimmed(git(repo, {"rev-parse", "refs/tags/annotated"}));
    std::vector<std::string> names;
    for (int i = 0; i < pulls; ++i) names.push_back("refs/remotes/origin/pr/" + std::to_string(i));
    for (int i = 0; i < tags; ++i) names.push_back("refs/tags/v" + std::to_string(i));
    names.push_back("refs/heads/main");
    names.push_back("refs/remotes/origin/main");
    std::sort(names.begin(), names.end());
    std::string packed = "# pack-refs with: peeled fully-peeled sorted \n";
    for (const auto& n : names) packed += head + " " + n + "\n";
    packed += tag + " refs/tags/annotated\n^" + head + "\n";
    std::filesystem::remove_all(repo / ".git/refs/heads");
    std::filesystem::remove_all(repo / ".git/refs/tags");
    std::filesystem::create_directories(repo / ".git/refs/heads");
    testing::write(repo / ".git/packed-refs", packed);
    id = repo::register_repo(ctx, repo);
  }

  // Every page of the listing, asked for with `limit` and `query`.
  std::vector<ListBranchesResponse> branch_pages(int scope, uint32_t limit, const std::string& query = {}) {
    std::vector<ListBranchesResponse> pages;
    std::string token;
    do {
      grpc::ServerContext rpc_ctx;
      ListBranchesRequest req;
      req.mutable_repo_id()->set_value(id);
      req.set_scope(static_cast<BranchScope>(scope));
      req.set_limit(limit);
      req.set_page_token(token);
      req.set_query(query);
      ListBranchesResponse resp;
      EXPECT_TRUE(svc.ListBranches(&rpc_ctx, &req, &resp).ok());
      token = resp.next_page_token();
      pages.push_back(std::move(resp));
    } while (!token.empty() && pages.size() < 1000);
    return pages;
  }

  std::vector<ListTagsResponse> tag_pages(uint32_t limit) {
    std::vector<ListTagsResponse> pages;
    std::string token;
    do {
      grpc::ServerContext rpc_ctx;
      ListTagsRequest req;
      req.mutable_repo_id()->set_value(id);
      req.set_limit(limit);
      req.set_page_token(token);
      ListTagsResponse resp;
      EXPECT_TRUE(svc.ListTags(&rpc_ctx, &req, &resp).ok());
      token = resp.next_page_token();
      pages.push_back(std::move(resp));
    } while (!token.empty() && pages.size() < 1000);
    return pages;
  }
};

std::vector<std::string> names_only(const std::vector<std::string>& listing) {
  std::vector<std::string> out;
  for (const auto& l : listing) out.push_back(l.substr(0, l.find(' ')));
  return out;
}

TEST(ListBranches, PagesOfSixtyThousandReferencesStayUnderTheChannelLimit) {
  LargeRefs f(58000, 1500);
  auto all = names_only(
      nonempty_lines(git(f.repo, {"for-each-ref", "--format=%(refname) x", "refs/heads/", "refs/remotes/"})));
  auto remote = names_only(nonempty_lines(git(f.repo, {"for-each-ref", "--format=%(refname) x", "refs/remotes/"})));
  struct Case {
    int scope;
    uint32_t limit;
    const std::vector<std::string>* want;
  };
  for (const Case& c : {Case{3, 0, &all}, Case{2, 0, &remote}, Case{3, 5000, &all}}) {
    SCOPED_TRACE("scope " + std::to_string(c.scope) + " limit " + std::to_string(c.limit));
    auto pages = f.branch_pages(c.scope, c.limit);
    std::vector<std::string> names, details;
    for (const auto& p : pages) {
      EXPECT_LT(p.ByteSizeLong(), kChannelLimit);
      if (c.limit) { EXPECT_LE(p.details_size(), static_cast<int>(c.limit)); }
      EXPECT_EQ(p.total(), c.want->size());
      EXPECT_EQ(p.branches_size(), p.details_size());
      for (const auto& b : p.branches()) names.push_back(b.value());
      for (const auto& d : p.details()) details.push_back(d.name().value());
    }
    EXPECT_GT(pages.size(), 1u);
    EXPECT_EQ(names, *c.want);
    EXPECT_EQ(details, *c.want);
  }
  // The checked-out branch keeps its pairing however far its counterpart lies.
  auto first = f.branch_pages(1, 0);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0].details_size(), 1);
  EXPECT_EQ(first[0].details(0).counterpart().value(), "refs/remotes/origin/main");
}

TEST(ListBranches, QueryListsTheNamesHoldingItInAnyCase) {
  LargeRefs f(3000, 0);
  auto all = names_only(
      nonempty_lines(git(f.repo, {"for-each-ref", "--format=%(refname) x", "refs/heads/", "refs/remotes/"})));
  for (std::string query : {"PR/12", "pr/2999", "MAIN", "nothing-like-it"}) {
    SCOPED_TRACE(query);
    std::vector<std::string> want;
    std::string lower = query;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& n : all)
      if (n.find(lower) != std::string::npos) want.push_back(n);
    std::vector<std::string> got;
    for (const auto& p : f.branch_pages(3, 7, query)) {
      EXPECT_EQ(p.total(), want.size());
      for (const auto& d : p.details()) got.push_back(d.name().value());
    }
    EXPECT_EQ(got, want);
  }
}

// The newest write to the files a branch listing is read from: the reference files and folders,
// HEAD and the configuration.
system_clock::time_point newest_listing_source(const std::filesystem::path& repo) {
  system_clock::time_point newest;
  for (const char* f : {"packed-refs", "HEAD", "config"})
    if (std::filesystem::exists(repo / ".git" / f)) newest = std::max(newest, modified_at(repo / ".git" / f));
  for (const auto& e : std::filesystem::recursive_directory_iterator(repo / ".git/refs"))
    newest = std::max(newest, modified_at(e.path()));
  return newest;
}

// The first moment a kept listing may be trusted by its files' stat data: two seconds after HEAD
// and the configuration were written, two whole seconds after the reference files were (their
// stamp counts in seconds).
system_clock::time_point listing_trusted_from(const std::filesystem::path& repo) {
  system_clock::time_point limit;
  for (const char* f : {"HEAD", "config"}) limit = std::max(limit, modified_at(repo / ".git" / f) + kTrustAfter);
  auto whole_seconds = [&](const std::filesystem::path& file) {
    return system_clock::time_point(std::chrono::floor<std::chrono::seconds>(modified_at(file).time_since_epoch()) +
                                    kTrustAfter);
  };
  if (std::filesystem::exists(repo / ".git/packed-refs"))
    limit = std::max(limit, whole_seconds(repo / ".git/packed-refs"));
  // The folders too: a write or a deletion changes its folder's times.
  limit = std::max(limit, whole_seconds(repo / ".git/refs"));
  for (const auto& e : std::filesystem::recursive_directory_iterator(repo / ".git/refs"))
    limit = std::max(limit, whole_seconds(e.path()));
  return limit;
}

// Pages of a branch listing are cut from one read of the references while they stay as they were;
// whatever git changes (a branch written, deleted or packed, an upstream configured, HEAD moved)
// is in the next page asked for.
TEST(ListBranches, PagesComeFromOneReadUntilGitChangesWhatTheyList) {
  ostrel::testing::TestTime now;
  LargeRefs f(3000, 0);
  f.ctx.clock = &now;
  auto settle = [&] { now.set_wall(listing_trusted_from(f.repo)); };
  auto want_names = [&] {
    return names_only(
        nonempty_lines(git(f.repo, {"for-each-ref", "--format=%(refname) x", "refs/heads/", "refs/remotes/"})));
  };
  auto listed = [&](std::vector<ListBranchesResponse> pages) {
    std::vector<std::string> names;
    for (const auto& p : pages)
      for (const auto& d : p.details()) names.push_back(d.name().value());
    return names;
  };
  auto detail = [&](const std::string& name) {
    for (const auto& p : f.branch_pages(3, 0))
      for (const auto& d : p.details())
        if (d.name().value() == name) return d;
    return BranchInfo();
  };
  BranchListings& kept = branch_listings(f.ctx);
  // A nanosecond short of the trust limit, every page asked for reads the references again.
  now.set_wall(listing_trusted_from(f.repo) - 1ns);
  auto pages = f.branch_pages(3, 100);
  EXPECT_GT(pages.size(), 30u);
  EXPECT_EQ(listed(pages), want_names());
  EXPECT_EQ(kept.reads(), pages.size());
  settle();
  const uint64_t settled_at = kept.reads();
  EXPECT_EQ(listed(f.branch_pages(3, 100)), want_names());
  f.branch_pages(3, 100);
  EXPECT_EQ(kept.reads(), settled_at + 1);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::function<void()> check;
  };
  const Step steps[] = {
      {"branch written",
       [&] {
         git(f.repo, {"branch", "zz-new", "main"});
       },
       [&] { EXPECT_EQ(detail("refs/heads/zz-new").name().value(), "refs/heads/zz-new"); }},
      {"references packed",
       [&] {
         git(f.repo, {"pack-refs", "--all"});
       },
       [] {}},
      {"packed branch deleted",
       [&] {
         git(f.repo, {"update-ref", "-d", "refs/remotes/origin/pr/7"});
       },
       [&] { EXPECT_FALSE(detail("refs/remotes/origin/pr/7").has_name()); }},
      {"upstream configured",
       [&] {
         git(f.repo, {"config", "remote.origin.url", "file:///nowhere"});
         git(f.repo, {"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
         git(f.repo, {"config", "branch.zz-new.remote", "origin"});
         git(f.repo, {"config", "branch.zz-new.merge", "refs/heads/main"});
       },
       [&] { EXPECT_EQ(detail("refs/heads/zz-new").upstream().value(), "refs/remotes/origin/main"); }},
      {"HEAD moved",
       [&] {
         git(f.repo, {"checkout", "-q", "zz-new"});
       },
       [&] {
         EXPECT_TRUE(detail("refs/heads/zz-new").is_head());
         EXPECT_FALSE(detail("refs/heads/main").is_head());
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Just written: not yet trusted by its stat data, so read again however often it is asked.
    now.set_wall(newest_listing_source(f.repo));
    EXPECT_EQ(listed(f.branch_pages(3, 500)), want_names());
    step.check();
    settle();
    const uint64_t before = kept.reads();
    EXPECT_EQ(listed(f.branch_pages(3, 500)), want_names());
    step.check();
    EXPECT_EQ(kept.reads(), before + 1);  // `check` read every page of the one kept listing
  }
}

// Asks of one listing that arrive together (the sidebar's count and its first page, two lists of
// one scope) read the references once between them, and each gets the whole listing.
TEST(ListBranches, AsksArrivingTogetherShareOneRead) {
  ostrel::testing::TestTime now;
  LargeRefs f(20000, 0);
  f.ctx.clock = &now;
  now.set_wall(std::chrono::system_clock::now() + 1h);
  const std::vector<std::string> want =
      names_only(nonempty_lines(git(f.repo, {"for-each-ref", "--format=%(refname) x", "refs/remotes/"})));
  constexpr int kAsks = 6;
  std::vector<std::vector<std::string>> got(kAsks);
  std::latch start(kAsks);
  {
    std::vector<std::jthread> asks;
    for (int i = 0; i < kAsks; ++i)
      asks.emplace_back([&, i] {
        start.arrive_and_wait();
        for (const auto& p : f.branch_pages(2, 1000))
          for (const auto& d : p.details()) got[i].push_back(d.name().value());
      });
  }
  EXPECT_EQ(branch_listings(f.ctx).reads(), 1u);
  for (const auto& names : got) EXPECT_EQ(names, want);
}

// Kept listings follow every way git changes the references: loose files as a fetch leaves them,
// a loose file over a packed line, packing, a deleted packed reference. The clock runs an hour
// ahead, so every listing read is kept and only the stamps of the namespaces tell a change; each
// listing equals git's, and a second asking reads nothing again.
TEST(ListBranches, KeptListingsFollowLooseAndPackedChanges) {
  ostrel::testing::TestTime now;
  LargeRefs f(400, 40);
  f.ctx.clock = &now;
  now.set_wall(std::chrono::system_clock::now() + 1h);
  const std::string head = testing::trimmed(git(f.repo, {"rev-parse", "HEAD"}));
  commit_file(f.repo, "f", "1", "second");
  const std::string second = testing::trimmed(git(f.repo, {"rev-parse", "HEAD"}));
  git(f.repo, {"config", "remote.origin.url", "file:///nowhere"});
  git(f.repo, {"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
  git(f.repo, {"config", "branch.main.remote", "origin"});
  git(f.repo, {"config", "branch.main.merge", "refs/heads/main"});
  auto git_refs = [&](const std::string& format, const std::vector<std::string>& prefixes) {
    std::vector<std::string> args{"for-each-ref", "--format=" + format};
    args.insert(args.end(), prefixes.begin(), prefixes.end());
    return nonempty_lines(git(f.repo, args));
  };
  auto ours = [&](int scope) {
    std::vector<std::string> out;
    for (const auto& p : f.branch_pages(scope, 150))
      for (const auto& d : p.details()) out.push_back(d.name().value());
    return out;
  };
  auto our_tags = [&] {
    std::vector<std::string> out;
    for (const auto& p : f.tag_pages(7))
      for (const auto& d : p.details()) out.push_back(d.full_ref() + " " + d.target());
    return out;
  };
  // Upstream, counts, counterpart and relation of every local branch.
  auto local_details = [&](int scope) {
    std::vector<std::string> out;
    for (const auto& p : f.branch_pages(scope, 0))
      for (const auto& d : p.details())
        if (!d.is_remote())
          out.push_back(d.name().value() + " " + d.upstream().value() + " " + std::to_string(d.ahead()) + " " +
                        std::to_string(d.behind()) + " " + d.counterpart().value() + " " +
                        std::to_string(static_cast<int>(d.relation())));
    return out;
  };
  // git's counts for main against its upstream, as the listing gives them.
  auto git_main_track = [&] {
    auto counts = testing::trimmed(git(f.repo, {"rev-list", "--left-right", "--count", "main...origin/main"}));
    return "refs/heads/main refs/remotes/origin/main " + counts.replace(counts.find('\t'), 1, " ");
  };
  auto our_main_track = [&](int scope) {
    for (const auto& line : local_details(scope))
      if (line.starts_with("refs/heads/main ")) return line.substr(0, line.rfind(' ', line.rfind(' ') - 1));
    return std::string();
  };
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ours(3), git_refs("%(refname)", {"refs/heads/", "refs/remotes/"}));
    EXPECT_EQ(ours(1), git_refs("%(refname)", {"refs/heads/"}));
    EXPECT_EQ(ours(2), git_refs("%(refname)", {"refs/remotes/"}));
    EXPECT_EQ(our_tags(), git_refs("%(refname) %(if)%(*objectname)%(then)%(*objectname)%(else)%(objectname)%(end)",
                                   {"refs/tags/"}));
    EXPECT_EQ(our_main_track(1), git_main_track());
    EXPECT_EQ(our_main_track(3), git_main_track());
    // The local listing pairs its branches without reading the remote namespace, as the whole one does.
    EXPECT_EQ(local_details(1), local_details(3));
    const uint64_t branches = branch_listings(f.ctx).reads(), tags = tag_listings(f.ctx).reads();
    ours(3);
    ours(1);
    our_tags();
    EXPECT_EQ(branch_listings(f.ctx).reads(), branches);
    EXPECT_EQ(tag_listings(f.ctx).reads(), tags);
  };
  check("as written");
  struct Step {
    const char* what;
    std::vector<std::vector<std::string>> commands;
  };
  std::string loose_fetch = "";
  for (int i = 0; i < 60; ++i)
    loose_fetch += "create refs/remotes/origin/pr/x" + std::to_string(i) + " " + second + "\n";
  const Step steps[] = {
      {"loose references as a fetch leaves them", {{"update-ref", "--stdin"}}},
      {"a loose file over a packed line",
       {{"update-ref", "refs/remotes/origin/pr/7", second},
        {"update-ref", "refs/tags/v3", second},
        {"update-ref", "refs/remotes/origin/main", second}}},
      {"a loose reference rewritten in its folder", {{"update-ref", "refs/remotes/origin/pr/x3", head}}},
      {"a local branch paired with a new remote's",
       {{"branch", "feature/a", head}, {"update-ref", "refs/remotes/upstream/feature/a", second}}},
      {"a packed reference deleted", {{"update-ref", "-d", "refs/remotes/origin/pr/9"}, {"tag", "-d", "v5"}}},
      {"references packed", {{"pack-refs", "--all"}}},
      {"packed then deleted and added anew",
       {{"update-ref", "-d", "refs/remotes/origin/pr/x4"}, {"branch", "-D", "feature/a"}, {"tag", "zz", second}}},
      {"a new folder", {{"update-ref", "refs/remotes/origin/deep/er/name", head}}},
  };
  for (const Step& step : steps) {
    for (const auto& command : step.commands) {
      if (command == std::vector<std::string>{"update-ref", "--stdin"}) {
        git(f.repo, command, loose_fetch);
      } else {
        git(f.repo, command);
      }
    }
    check(step.what);
  }
}

TEST(ListTags, PagesHoldEveryTagOnceInOrder) {
  LargeRefs f(0, 50000);
  auto want = nonempty_lines(git(f.repo, {"for-each-ref", "--format=%(refname:strip=2)", "refs/tags/"}));
  std::sort(want.begin(), want.end());
  for (uint32_t limit : {0u, 5000u}) {
    SCOPED_TRACE(limit);
    std::vector<std::string> tags, details;
    for (const auto& p : f.tag_pages(limit)) {
      EXPECT_LT(p.ByteSizeLong(), kChannelLimit);
      EXPECT_EQ(p.total(), want.size());
      for (const auto& t : p.tags()) tags.push_back(t.value());
      for (const auto& d : p.details()) details.push_back(d.name());
      for (const auto& d : p.details())
        if (d.name() == "annotated") { EXPECT_EQ(d.kind(), TAG_KIND_ANNOTATED); }
    }
    EXPECT_EQ(tags, want);
    EXPECT_EQ(details, want);
  }
}

}  // namespace
}  // namespace ostrel::git_core::refs
