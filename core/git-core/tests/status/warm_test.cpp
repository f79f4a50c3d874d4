// The warm status path must answer exactly what a computation from scratch answers: after each kind
// of edit the kept result is either proven current or recomputed, never served stale.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <tuple>

#include "context/context.h"
#include "base/libgit2.h"
#include "ostrel/common/testing/test_time.h"
#include "status/engine.h"
#include "status/store.h"
#include "status/warm.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Row = std::tuple<std::string, uint32_t, int, int, std::string>;

struct Result {
  std::string head_label, fingerprint;
  uint32_t change_count = 0;
  std::vector<Row> rows;
  bool operator==(const Result&) const = default;
};

Result result_of(const ProbeSeed& s) {
  Result r{s.head_label, s.fingerprint, s.change_count, {}};
  for (const auto& e : s.entries) {
    r.rows.emplace_back(e.path, e.status, e.index_kind ? static_cast<int>(*e.index_kind) : -1,
                        e.worktree_kind ? static_cast<int>(*e.worktree_kind) : -1, e.probe_signature);
  }
  return r;
}

// The newest stamp (a time or a change time, of a folder, an entry or a repository file) that a
// record of the tree at `root` holds, and the margin it must lie before the start of a computation.
struct NewestStamp {
  int64_t ns = 0;
  int64_t margin = 0;
};

NewestStamp newest_stamp(const fs::path& root) {
  // A start an hour ahead lies past any margin, so the record is taken.
  ostrel::testing::TestTime later;
  later.advance(1h);
  auto repo = open_repository(root);
  auto start = begin_witness(repo->get(), later);
  auto witness = start ? record_witness(*start, {}) : nullptr;
  EXPECT_TRUE(witness) << "no record of a tree an hour old";
  NewestStamp out;
  if (!witness) return out;
  bool fine = false;
  auto note = [&](const StatKey& k) {
    if (!k.exists) return;
    fine = fine || k.mtime_nsec != 0;
    out.ns = std::max({out.ns, k.mtime_sec * 1'000'000'000 + k.mtime_nsec, k.ctime_sec * 1'000'000'000 + k.ctime_nsec});
  };
  for (const auto& f : witness->folders) {
    note(f.self);
    for (const auto& e : f.entries) note(e.second);
  }
  for (const auto& p : witness->paths) note(p.second);
  // Without a sub-second part the file system may have rounded a later change down.
  out.margin = fine ? 100'000'000 : 2'000'000'000;
  return out;
}

std::chrono::system_clock::time_point wall_at(int64_t ns) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns)));
}

// The clock just past the margin after everything written so far: a computation started now may
// keep a record of it, and whatever is written later is too recent to be vouched for.
void past_the_margin(ostrel::testing::TestTime& now, const fs::path& root) {
  NewestStamp newest = newest_stamp(root);
  now.set_wall(wall_at(newest.ns + newest.margin + 1));
}

struct WarmTest : ::testing::Test {
  TempDir run, dir;
  ostrel::testing::TestTime now;  // outlives the context's background work
  ServiceContext ctx;
  void SetUp() override {
    init_context(ctx, run.path);
    ctx.clock = &now;
    init_repo(dir.path);
    write(dir.path / "a.txt", "1\n2\n");
    write(dir.path / "d/b.txt", "b\n");
    write(dir.path / "d/c.txt", "c\n");
    write(dir.path / "e/f.txt", "f\n");
    git(dir.path, {"add", "."});
    git(dir.path, {"commit", "-q", "-m", "base"});
    write(dir.path / "e/f.txt", "f\ng\n");  // dirty, so the kept result is not empty
    write(dir.path / "d/u.log", "u\n");     // untracked
  }
  Result warm() {
    auto repo = open_repository(dir.path);
    auto seed = collect_probe_seed_warm(ctx, "id", repo->get(), dir.path.string());
    EXPECT_TRUE(seed.ok()) << seed.error().message;
    ctx.background.wait_idle();  // the record is taken after the answer
    return seed.ok() ? result_of(*seed) : Result{};
  }
  Result cold() {
    ServiceContext fresh;
    TempDir r;
    init_context(fresh, r.path);
    auto repo = open_repository(dir.path);
    auto seed = collect_probe_seed(fresh, repo->get(), dir.path.string());
    EXPECT_TRUE(seed.ok()) << seed.error().message;
    return seed.ok() ? result_of(*seed) : Result{};
  }
  std::shared_ptr<const WarmSeed> kept() {
    auto k = status_caches(ctx).warm_seeds.get("id");
    return k ? *k : nullptr;
  }
};

struct Edit {
  const char* name;
  std::function<void(const fs::path&)> apply;
};

void PrintTo(const Edit& e, std::ostream* os) { *os << e.name; }

const Edit kEdits[] = {
    {"nothing", [](const fs::path&) {}},
    {"modify keeping the size", [](const fs::path& r) { write(r / "a.txt", "1\n3\n"); }},
    {"untracked file in an existing folder", [](const fs::path& r) { write(r / "d/new.txt", "n\n"); }},
    {"untracked file in a new folder", [](const fs::path& r) { write(r / "n/m/new.txt", "n\n"); }},
    {"delete", [](const fs::path& r) { fs::remove(r / "d/b.txt"); }},
    {"chmod", [](const fs::path& r) { ::chmod((r / "d/c.txt").c_str(), 0755); }},
    {"rename", [](const fs::path& r) { fs::rename(r / "d/b.txt", r / "e/b2.txt"); }},
    {"touch without a content change",
     [](const fs::path& r) { fs::last_write_time(r / "a.txt", fs::file_time_type::clock::now()); }},
    {"revert a dirty file", [](const fs::path& r) { write(r / "e/f.txt", "f\n"); }},
    {"stage",
     [](const fs::path& r) {
       git(r, {"add", "e/f.txt"});
     }},
    {"commit",
     [](const fs::path& r) {
       git(r, {"commit", "-q", "-am", "next"});
     }},
    {"switch branch",
     [](const fs::path& r) {
       git(r, {"checkout", "-q", "-b", "other"});
     }},
    {"ignore through info/exclude", [](const fs::path& r) { write(r / ".git/info/exclude", "*.log\n"); }},
    {"ignore through a new .gitignore", [](const fs::path& r) { write(r / "d/.gitignore", "*.log\n"); }},
    {"file becomes a folder",
     [](const fs::path& r) {
       fs::remove(r / "a.txt");
       write(r / "a.txt/x", "x\n");
     }},
    {"core.fileMode off after chmod",
     [](const fs::path& r) {
       ::chmod((r / "a.txt").c_str(), 0755);
       git(r, {"config", "core.fileMode", "false"});
     }},
};

struct WarmEditTest : WarmTest, ::testing::WithParamInterface<Edit> {};

TEST_P(WarmEditTest, WarmResultEqualsAColdOne) {
  const Edit& edit = GetParam();
  // Past the timestamp margin, so the first computation keeps a record.
  past_the_margin(now, dir.path);
  Result first = warm();
  ASSERT_EQ(first, cold());
  auto record = kept();
  ASSERT_TRUE(record) << "no record kept of an old-enough tree";
  edit.apply(dir.path);
  EXPECT_EQ(warm(), cold());
  // Only an unchanged tree may reuse the record; any edit must force a full computation.
  EXPECT_EQ(kept() == record, std::string(edit.name) == "nothing");
}

INSTANTIATE_TEST_SUITE_P(Edits, WarmEditTest, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit>& info) {
                           std::string n = info.param.name;
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

TEST_F(WarmTest, ATreeChangedDuringTheTimestampMarginKeepsNoRecord) {
  write(dir.path / "a.txt", "changed\n");
  // The computation starts at the edit's own time: well within the margin after it.
  struct stat st {};
  ASSERT_EQ(::stat((dir.path / "a.txt").c_str(), &st), 0);
  now.set_wall(wall_at(int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec));
  EXPECT_EQ(warm(), cold());
  EXPECT_FALSE(kept());
}

// The margin's edge, by the newest stamp the record holds (a time or a change time, of a folder,
// an entry or a repository file): a stamp exactly a margin before the start is too recent, one
// nanosecond older is not.
TEST_F(WarmTest, AStampExactlyOneMarginBeforeTheStartIsTooRecent) {
  const NewestStamp newest = newest_stamp(dir.path);
  auto repo = open_repository(dir.path);
  for (const auto& [past_limit, records] : {std::pair{int64_t{0}, false}, std::pair{int64_t{1}, true}}) {
    SCOPED_TRACE(past_limit);
    now.set_wall(wall_at(newest.ns + newest.margin + past_limit));
    auto start = begin_witness(repo->get(), now);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->start_ns, newest.ns + newest.margin + past_limit);
    EXPECT_EQ(record_witness(*start, {}) != nullptr, records);
  }
}

TEST_F(WarmTest, RepeatedUnchangedCallsReuseOneRecord) {
  past_the_margin(now, dir.path);
  Result first = warm();
  auto record = kept();
  ASSERT_TRUE(record);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(warm(), first);
  EXPECT_EQ(kept(), record);
  EXPECT_EQ(first, cold());
}

// The record is taken after the answer: whatever changes between the two must keep it from
// vouching for the answer.
TEST_F(WarmTest, AnEditBetweenTheAnswerAndTheRecordKeepsNoRecord) {
  const Edit kBetween[] = {
      {"modify", [](const fs::path& r) { write(r / "a.txt", "1\n2\n3\n"); }},
      {"delete", [](const fs::path& r) { fs::remove(r / "d/b.txt"); }},
      {"untracked file", [](const fs::path& r) { write(r / "d/new.txt", "n\n"); }},
      {"stage",
       [](const fs::path& r) {
         git(r, {"add", "e/f.txt"});
       }},
  };
  for (const auto& edit : kBetween) {
    SCOPED_TRACE(edit.name);
    status_caches(ctx).warm_seeds.erase("id");
    past_the_margin(now, dir.path);
    // Holds the executor so the recording waits until the edit is made.
    std::promise<void> gate;
    ctx.background.post([f = gate.get_future().share()](std::stop_token) { f.wait(); });
    auto repo = open_repository(dir.path);
    ASSERT_TRUE(collect_probe_seed_warm(ctx, "id", repo->get(), dir.path.string()).ok());
    edit.apply(dir.path);
    gate.set_value();
    ctx.background.wait_idle();
    EXPECT_FALSE(kept());
    EXPECT_EQ(warm(), cold());
  }
}

// A submodule's HEAD, index and refs live outside the walked tree; the record watches them too.
struct SubmoduleEdit {
  const char* name;
  std::function<void(const fs::path& sub)> apply;
};

const SubmoduleEdit kSubmoduleEdits[] = {
    {"nothing", [](const fs::path&) {}},
    {"modify a file", [](const fs::path& s) { write(s / "s.txt", "s\nchanged\n"); }},
    {"untracked file", [](const fs::path& s) { write(s / "new.txt", "n\n"); }},
    {"stage",
     [](const fs::path& s) {
       write(s / "s.txt", "staged\n");
       git(s, {"add", "s.txt"});
       write(s / "s.txt", "s\n");  // the working tree as before: only the index differs
     }},
    {"commit", [](const fs::path& s) { commit_file(s, "t.txt", "t\n"); }},
    {"detach to the same commit",
     [](const fs::path& s) {
       git(s, {"checkout", "-q", "--detach"});
     }},
    {"new branch",
     [](const fs::path& s) {
       git(s, {"checkout", "-q", "-b", "other"});
     }},
};

TEST_F(WarmTest, SubmoduleEditsAreNeverServedStale) {
  for (const auto& edit : kSubmoduleEdits) {
    SCOPED_TRACE(edit.name);
    TempDir origin, top, run_dir;
    ServiceContext ctx;
    init_context(ctx, run_dir.path);
    ctx.clock = &now;
    init_repo(origin.path);
    commit_file(origin.path, "s.txt", "s\n");
    init_repo(top.path);
    commit_file(top.path, "a.txt", "a\n");
    git(top.path, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", origin.path.string(), "sub"});
    git(top.path, {"commit", "-q", "-m", "sub"});
    write(top.path / "a.txt", "a\nb\n");  // dirty, so the kept result is not empty
    auto seed_of = [&](ServiceContext& c) {
      auto repo = open_repository(top.path);
      auto seed = collect_probe_seed_warm(c, "id", repo->get(), top.path.string());
      EXPECT_TRUE(seed.ok());
      c.background.wait_idle();
      return seed.ok() ? result_of(*seed) : Result{};
    };
    auto kept_of = [&] {
      auto k = status_caches(ctx).warm_seeds.get("id");
      return k ? *k : nullptr;
    };
    past_the_margin(now, top.path);
    seed_of(ctx);
    auto record = kept_of();
    ASSERT_TRUE(record) << "no record kept of a repository with a submodule";
    edit.apply(top.path / "sub");
    Result warm_result = seed_of(ctx);
    ServiceContext fresh;
    TempDir fresh_run;
    init_context(fresh, fresh_run.path);
    EXPECT_EQ(warm_result, seed_of(fresh));
    EXPECT_EQ(kept_of() == record, std::string(edit.name) == "nothing");
  }
}

}  // namespace
}  // namespace ostrel::git_core::status
