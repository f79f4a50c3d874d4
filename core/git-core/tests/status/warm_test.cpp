// The warm status path must answer exactly what a computation from scratch answers: after each kind
// of edit the kept result is either proven current or recomputed, never served stale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <thread>
#include <tuple>

#include "service/context.h"
#include "base/libgit2.h"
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

struct WarmTest : ::testing::Test {
  TempDir run, dir;
  ServiceContext ctx;
  void SetUp() override {
    init_context(ctx, run.path);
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
  std::this_thread::sleep_for(150ms);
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
  // A modification time ahead of the clock stays inside the margin however slowly the call
  // below starts on a loaded machine.
  timespec ahead[2];
  ::clock_gettime(CLOCK_REALTIME, &ahead[0]);
  ahead[0].tv_sec += 60;
  ahead[1] = ahead[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path / "a.txt").c_str(), ahead, 0), 0);
  EXPECT_EQ(warm(), cold());
  EXPECT_FALSE(kept());
}

TEST_F(WarmTest, RepeatedUnchangedCallsReuseOneRecord) {
  std::this_thread::sleep_for(150ms);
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
    std::this_thread::sleep_for(150ms);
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
    std::this_thread::sleep_for(150ms);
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
