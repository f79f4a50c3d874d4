// Line endings against git itself: in repositories that convert line endings, a file whose line
// endings changed is listed exactly when a commit would record a change: when git's status lists
// it and `git diff` shows it (git's status lists a file whose size changed even when its content,
// converted as a commit would store it, is the index's).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <set>

#include "context/context.h"
#include "base/libgit2.h"
#include "status/engine.h"
#include "status/store.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace fs = std::filesystem;

using Sides = std::set<std::pair<std::string, bool>>;  // (path, staged)

struct EolCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> config;  // set after the commit
  std::function<void(const fs::path&)> change;
};

const std::vector<EolCase>& eol_cases() {
  using Cfg = std::vector<std::pair<std::string, std::string>>;
  const Cfg autocrlf{{"core.autocrlf", "true"}};
  const Cfg eol{{"core.eol", "crlf"}};
  auto to_crlf = [](const fs::path& r) { write(r / "f.txt", "a\r\nb\r\n"); };
  auto to_lone_cr = [](const fs::path& r) { write(r / "f.txt", "a\rb\r"); };
  static const std::vector<EolCase> all = {
      {"autocrlf_crlf", autocrlf, to_crlf},
      {"autocrlf_lone_cr", autocrlf, to_lone_cr},
      {"autocrlf_mixed", autocrlf, [](const fs::path& r) { write(r / "f.txt", "a\r\nb\rc\n"); }},
      {"eol_crlf", eol, to_crlf},
      {"eol_lone_cr", eol, to_lone_cr},
      {"eol_with_text_attribute_crlf", eol,
       [](const fs::path& r) {
         write(r / ".git/info/attributes", "* text=auto\n");
         write(r / "f.txt", "a\r\nb\r\n");
       }},
      {"autocrlf_crlf_already_in_index", autocrlf,
       [](const fs::path& r) {
         write(r / "f.txt", "a\r\nb\r\n");
         git(r, {"-c", "core.autocrlf=false", "commit", "-qam", "crlf"});
         write(r / "f.txt", "a\nb\n");
       }},
      {"text_change", autocrlf, [](const fs::path& r) { write(r / "f.txt", "a\r\nc\r\n"); }},
      {"insensitive_repository", {}, to_crlf},
      {"binary_content", autocrlf, [](const fs::path& r) { write(r / "bin.dat", std::string("x\r\n\0y\r\n", 7)); }},
      {"mode_change", autocrlf, [](const fs::path& r) { ::chmod((r / "f.txt").c_str(), 0755); }},
      {"staged_line_ending_change", autocrlf,
       [](const fs::path& r) {
         write(r / "f.txt", "a\r\nb\r\n");
         git(r, {"-c", "core.autocrlf=false", "add", "f.txt"});
       }},
  };
  return all;
}

// The sides git's own status lists, less the unstaged sides of tracked files that `git diff`
// does not show.
Sides git_committable_sides(const fs::path& repo) {
  std::set<std::string> shown;
  std::string diff = git(repo, {"diff", "--numstat", "-z", "--no-renames", "--no-color", "--no-ext-diff"});
  for (std::size_t pos = 0; pos < diff.size();) {
    std::size_t end = diff.find('\0', pos);
    std::string rec = diff.substr(pos, end - pos);
    pos = end + 1;
    if (auto tab = rec.rfind('\t'); tab != std::string::npos) shown.insert(rec.substr(tab + 1));
  }
  Sides out;
  std::string status = git(repo, {"status", "--porcelain=v2", "-z", "--no-renames", "--untracked-files=all"});
  for (std::size_t pos = 0; pos < status.size();) {
    std::size_t end = status.find('\0', pos);
    std::string rec = status.substr(pos, end - pos);
    pos = end + 1;
    if (rec.size() < 4) continue;
    std::string path = rec.substr(rec.rfind(' ') + 1);
    if (rec[0] == '?') {
      out.insert({rec.substr(2), false});
    } else {
      if (rec[2] != '.') out.insert({path, true});
      if (rec[3] != '.' && shown.count(path)) out.insert({path, false});
    }
  }
  return out;
}

class EolAgainstGit : public ::testing::TestWithParam<EolCase> {};

TEST_P(EolAgainstGit, ListsWhatACommitWouldRecord) {
  ensure_libgit2();
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "f.txt", "a\nb\n");
  commit_file(dir.path, "bin.dat", std::string("x\n\0y\n", 5));
  for (const auto& [key, value] : GetParam().config) git(dir.path, {"config", key, value});
  GetParam().change(dir.path);
  Sides want = git_committable_sides(dir.path);
  for (std::size_t git_listing_from : {std::size_t{0}, SIZE_MAX}) {  // git's listing, then libgit2's
    ServiceContext ctx;
    TempDir run;
    init_context(ctx, run.path);
    status_caches(ctx).git_listing_min_entries = git_listing_from;
    auto repo = open_repository(dir.path);
    ASSERT_TRUE(repo.ok());
    for (int pass = 0; pass < 2; ++pass) {  // the second pass runs on warm caches
      auto changes = status::collect_status_changes(ctx, repo->get());
      ASSERT_TRUE(changes.ok()) << changes.error().message;
      Sides got;
      for (const auto& c : *changes) got.insert({c.path().raw(), c.staged()});
      EXPECT_EQ(got, want) << (git_listing_from == 0 ? "git" : "libgit2") << " listing, pass " << pass;
      auto summary = status::collect_status_summary(ctx, repo->get());
      ASSERT_TRUE(summary.ok());
      EXPECT_EQ(summary->second, want.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EolAgainstGit, ::testing::ValuesIn(eol_cases()),
                         [](const ::testing::TestParamInfo<EolCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::git_core::status
