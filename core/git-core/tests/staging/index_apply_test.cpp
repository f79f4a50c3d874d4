// Staging a cut hunk in this process against `git apply --cached` of the same patch: the same
// staged bytes where git applies it (git's search for the place included), nothing where git
// refuses it, and git left to act where the index is not ours to write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "context/context.h"
#include "service/repository_service.h"
#include "repo/registry.h"
#include "staging/index_apply.h"
#include "staging/patch.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::staging {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::TempDir;
using testing::write;

const auto kIndexApplyEnv = testing::GitEnvironment().own_home().add();

std::string lines(int from, int to, const std::string& word = "line") {
  std::string s;
  for (int i = from; i <= to; ++i) s += word + std::to_string(i) + "\n";
  return s;
}

std::string header() { return "diff --git a/f.txt b/f.txt\n--- a/f.txt\n+++ b/f.txt\n"; }

// What git stages from `patch` over an index holding `old`, or nothing where it refuses.
std::optional<std::string> git_applies(const fs::path& dir, const std::string& old, const std::string& patch) {
  fs::remove_all(dir);
  testing::init_repo(dir);
  write(dir / "f.txt", old);
  git(dir, {"add", "f.txt"});
  auto r = testing::run({"git", "apply", "--cached", "--whitespace=nowarn", "-"}, dir, patch);
  if (r.status != 0) return std::nullopt;
  return git(dir, {"cat-file", "blob", ":f.txt"});
}

TEST(IndexApply, PlacesAndRefusesHunksAsGitApplyDoes) {
  std::string blocks;
  for (int i = 0; i < 5; ++i) blocks += "a\nb\nc\nd\n";
  struct Case {
    const char* name;
    std::string old, patch;
  };
  const std::vector<Case> cases = {
      {"middle", lines(1, 20),
       header() + "@@ -7,7 +7,7 @@\n line7\n line8\n line9\n-line10\n+LINE10\n line11\n line12\n line13\n"},
      {"first line", lines(1, 20), header() + "@@ -1,4 +1,4 @@\n-line1\n+LINE1\n line2\n line3\n line4\n"},
      {"last line", lines(1, 20), header() + "@@ -17,4 +17,4 @@\n line17\n line18\n line19\n-line20\n+LINE20\n"},
      {"line feed added at the end", "one\ntwo",
       header() + "@@ -1,2 +1,2 @@\n one\n-two\n\\ No newline at end of file\n+two\n"},
      {"line feed taken at the end", "one\ntwo\n",
       header() + "@@ -1,2 +1,2 @@\n one\n-two\n+two\n\\ No newline at end of file\n"},
      // The context is in every block: git starts from the new start and takes the nearest match.
      {"repeated context, new start elsewhere", blocks, header() + "@@ -5,3 +9,3 @@\n a\n-b\n+B\n c\n"},
      {"repeated context, new start between", blocks, header() + "@@ -5,3 +11,3 @@\n a\n-b\n+B\n c\n"},
      {"moved context found backwards", lines(1, 20), header() + "@@ -2,3 +15,3 @@\n line5\n-line6\n+LINE6\n line7\n"},
      {"new start past the end", lines(1, 20), header() + "@@ -5,3 +90,3 @@\n line5\n-line6\n+LINE6\n line7\n"},
      {"context not there", lines(1, 20), header() + "@@ -7,3 +7,3 @@\n line7\n-lineX\n+LINE\n line9\n"},
      {"beginning hunk elsewhere", "x\n" + lines(1, 5), header() + "@@ -1,2 +1,2 @@\n-line1\n+LINE1\n line2\n"},
      {"end hunk not at the end", lines(1, 5) + "x\n", header() + "@@ -4,2 +4,2 @@\n line4\n-line5\n+LINE5\n"},
      {"counts that do not add up", lines(1, 20), header() + "@@ -7,4 +7,3 @@\n line7\n-line8\n+LINE8\n line9\n"},
  };
  TempDir tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply_hunk_at_place(c.old, c.patch), git_applies(tmp.path / "r", c.old, c.patch));
  }
}

struct Repo {
  TempDir tmp;
  TempDir run;
  fs::path path = tmp.path / "r";
  ServiceContext ctx;
  std::unique_ptr<service::RepositoryServiceImpl> svc;
  std::string id;

  Repo() {
    testing::init_repo(path);
    init_context(ctx, run.path);
    svc = std::make_unique<service::RepositoryServiceImpl>(ctx);
  }
  void open() { id = repo::register_repo(ctx, path); }
  grpc::Status stage_hunk(const std::string& file, std::uint32_t hunk) {
    gitclient::v1::StageHunkRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_path(file);
    req.set_hunk_index(hunk);
    gitclient::v1::StageHunkResponse resp;
    return svc->GitStageHunk(nullptr, &req, &resp);
  }
};

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for (;;) {
    auto sp = text.find(' ');
    out.emplace_back(text.substr(0, sp));
    if (sp == std::string_view::npos) return out;
    text.remove_prefix(sp + 1);
  }
}

// What git reads back from the index after the staging, against the twin where git applied it.
void expect_same_index(const fs::path& ours, const fs::path& twin) {
  for (const char* args : {"diff --cached", "diff", "status --porcelain=v2", "ls-files -s --debug"}) {
    std::string a = git(ours, words(args)), b = git(twin, words(args));
    if (std::string_view(args).starts_with("ls-files")) {
      // Stat data of the untouched entries is each copy's own; the staged one has none on both.
      auto keep = [](const std::string& t) {
        std::string out;
        for (std::string_view l : split_diff_lines(t))
          if (!l.starts_with("  ctime") && !l.starts_with("  mtime") && !l.starts_with("  dev") &&
              !l.starts_with("  uid"))
            out.append(l);
        return out;
      };
      a = keep(a);
      b = keep(b);
    }
    EXPECT_EQ(a, b) << args;
  }
  EXPECT_EQ(testing::run({"git", "fsck", "--no-dangling"}, ours).status, 0);
}

// Two copies of one repository: neighbours of f.txt, f.txt edited in two places and one
// neighbour edited. `settled` dates the neighbours back, so that no entry is racily clean;
// otherwise the index is dated to the neighbours' second, so that they all are, however long the
// commit took on a busy machine.
void make_pair(const fs::path& ours, const fs::path& twin, bool settled) {
  testing::init_repo(ours);
  for (int i = 0; i < 20; ++i) {
    fs::path n = ours / ("n" + std::to_string(i) + ".txt");
    write(n, "n\n");
    if (settled) fs::last_write_time(n, fs::last_write_time(n) - std::chrono::hours(24));
  }
  write(ours / "f.txt", lines(1, 40));
  git(ours, {"add", "-A"});
  git(ours, {"commit", "-qm", "base"});
  write(ours / "f.txt", lines(1, 9) + "X\n" + lines(11, 29) + "Y\n" + lines(31, 40));
  write(ours / "n3.txt", "changed\n");
  if (!settled) fs::last_write_time(ours / ".git" / "index", fs::last_write_time(ours / "n0.txt"));
  ASSERT_EQ(testing::run({"cp", "-a", ours.string(), twin.string()}).status, 0);
}

// The second hunk of f.txt as git cuts it, applied on the twin by git.
std::string second_hunk_by_git(const fs::path& twin) {
  std::string diff = git(twin, {"diff", "--no-color", "-U3", "--", "f.txt"});
  std::string patch = diff.substr(0, diff.find("\n@@") + 1) + diff.substr(diff.rfind("\n@@") + 1);
  git(twin, {"apply", "--cached", "-"}, patch);
  return patch;
}

TEST(IndexApply, StagesAsGitApplyOrLeavesItToGit) {
  for (bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "settled neighbours" : "racily clean neighbours");
    TempDir tmp;
    const fs::path ours = tmp.path / "ours", twin = tmp.path / "twin";
    make_pair(ours, twin, settled);
    std::string patch = second_hunk_by_git(twin);
    const std::string base_hex = git(ours, {"rev-parse", ":f.txt"}).substr(0, 40);
    git_oid base;
    ASSERT_EQ(git_oid_fromstr(&base, base_hex.c_str()), 0);
    const std::string index_before = testing::run({"cat", ".git/index"}, ours).out;
    // A racily clean neighbour needs git's content check as the index is written: git's to do.
    EXPECT_EQ(stage_patch_in_process(ours, "f.txt", base, patch), settled);
    if (!settled) {
      EXPECT_EQ(testing::run({"cat", ".git/index"}, ours).out, index_before);
      git(ours, {"apply", "--cached", "-"}, patch);
    }
    EXPECT_FALSE(fs::exists(ours / ".git" / "index.lock"));
    expect_same_index(ours, twin);
    // An entry that moved on since the cut is not written over.
    git_oid other;
    ASSERT_EQ(git_oid_fromstr(&other, std::string(40, '1').c_str()), 0);
    EXPECT_FALSE(stage_patch_in_process(ours, "f.txt", other, patch));
  }
}

// Another process holds the index: nothing is written, the service fails as git apply fails, and
// that process's lock stays.
TEST(IndexApply, HeldIndexLockIsLeftToItsOwner) {
  Repo ours;
  write(ours.path / "f.txt", lines(1, 40));
  git(ours.path, {"add", "-A"});
  git(ours.path, {"commit", "-qm", "base"});
  write(ours.path / "f.txt", lines(1, 9) + "X\n" + lines(11, 40));
  ours.open();
  const fs::path lock = ours.path / ".git" / "index.lock";
  int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  grpc::Status s = ours.stage_hunk("f.txt", 0);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error_message().find("index.lock"), std::string::npos) << s.error_message();
  EXPECT_TRUE(fs::exists(lock));
  fs::remove(lock);
  EXPECT_EQ(git(ours.path, {"diff", "--cached"}), "");
}

}  // namespace
}  // namespace ostrel::git_core::staging
