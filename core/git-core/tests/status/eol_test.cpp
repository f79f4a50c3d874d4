// The line-ending noise filter: it hides only working-tree differences that are line endings
// alone, in repositories that convert line endings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "base/context.h"
#include "base/libgit2.h"
#include "status/engine.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace fs = std::filesystem;

struct EolCase {
  const char* name;
  const char* config_key;  // set after the commit; nullptr leaves the repository insensitive
  std::function<void(const fs::path&)> change;
  std::set<std::pair<std::string, bool>> expected;  // (path, staged)
};

const std::vector<EolCase>& eol_cases() {
  static const std::vector<EolCase> all = {
      {"crlf_in_working_copy_is_noise", "core.autocrlf",
       [](const fs::path& r) { write(r / "f.txt", "a\r\nb\r\n"); }, {}},
      {"lone_cr_is_noise", "core.autocrlf", [](const fs::path& r) { write(r / "f.txt", "a\rb\r"); }, {}},
      {"core_eol_makes_the_repository_sensitive", "core.eol",
       [](const fs::path& r) { write(r / "f.txt", "a\r\nb\r\n"); }, {}},
      {"text_change_stays", "core.autocrlf", [](const fs::path& r) { write(r / "f.txt", "a\r\nc\r\n"); },
       {{"f.txt", false}}},
      {"insensitive_repository_keeps_everything", nullptr,
       [](const fs::path& r) { write(r / "f.txt", "a\r\nb\r\n"); }, {{"f.txt", false}}},
      {"binary_content_stays", "core.autocrlf",
       [](const fs::path& r) { write(r / "bin.dat", std::string("x\r\n\0y\r\n", 7)); }, {{"bin.dat", false}}},
      {"mode_change_stays", "core.autocrlf",
       [](const fs::path& r) { ::chmod((r / "f.txt").c_str(), 0755); }, {{"f.txt", false}}},
      {"staged_line_ending_change_stays", "core.autocrlf",
       [](const fs::path& r) {
         write(r / "f.txt", "a\r\nb\r\n");
         git(r, {"-c", "core.autocrlf=false", "add", "f.txt"});
       },
       {{"f.txt", true}}},
  };
  return all;
}

class EolFilter : public ::testing::TestWithParam<EolCase> {};

TEST_P(EolFilter, HidesOnlyWorkingTreeLineEndings) {
  ensure_libgit2();
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "f.txt", "a\nb\n");
  commit_file(dir.path, "bin.dat", std::string("x\n\0y\n", 5));
  if (GetParam().config_key) git(dir.path, {"config", GetParam().config_key, std::string(GetParam().config_key) == "core.eol" ? "crlf" : "true"});
  GetParam().change(dir.path);
  ServiceContext g;
  TempDir run;
  init_context(g, run.path);
  auto repo = open_repository(dir.path);
  ASSERT_TRUE(repo.ok());
  for (int pass = 0; pass < 2; ++pass) {  // the second pass takes decisions from the cache
    auto changes = status::collect_status_changes(g, repo->get());
    ASSERT_TRUE(changes.ok()) << changes.error().message;
    std::set<std::pair<std::string, bool>> got;
    for (const auto& c : *changes) got.insert({c.path().raw(), c.staged()});
    EXPECT_EQ(got, GetParam().expected) << "pass " << pass;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EolFilter, ::testing::ValuesIn(eol_cases()),
                         [](const ::testing::TestParamInfo<EolCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::git_core::status
