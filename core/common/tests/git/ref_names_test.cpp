// Reference names: git's format rule against `git check-ref-format` itself, and the escaped form
// a refusal shows.
#include "ostrel/git/ref_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrel/common/process.h"

namespace {

using namespace std::string_literals;

// The exit status of `git check-ref-format [--allow-onelevel] <name>`, run without a shell.
bool git_accepts(const std::string& name, bool onelevel) {
  ostrel::ProcessRun run;
  run.argv = {"git", "check-ref-format"};
  if (onelevel) run.argv.push_back("--allow-onelevel");
  // An argument ends at its first NUL, so names holding one cannot be put to git; they are left to
  // the escaping test below.
  run.argv.push_back(name);
  return ostrel::run_process(run).exit_code == 0;
}

TEST(RefNames, FormatRuleMatchesCheckRefFormat) {
  // Git gives the verdicts, so a name can be added without stating an expected result. Many
  // refused names have a near miss beside them that git takes: "refs/x.lock" and "refs/x.lockx",
  // or "refs/heads/a@{b" and "refs/a@b".
  const std::vector<std::string> names = {
      "refs/heads/main",
      "HEAD",
      "head",
      "refs/heads/a..b",
      "refs/heads/a@{b",
      "refs/heads/@",
      "@",
      "refs/x.lock",
      "refs/x.lock/y",
      "refs/.x",
      "refs/x/.y",
      "refs/x.",
      "refs//x",
      "/refs/x",
      "refs/x/",
      "refs/a b",
      "refs/a\tb",
      "refs/a\x7f",
      "refs/a:b",
      "refs/a?b",
      "refs/a*b",
      "refs/a[b",
      "refs/a\\b",
      "refs/a~b",
      "refs/a^b",
      "refs/a\u202Eb",
      "refs/caf\xc3\xa9",
      "refs/a{b}",
      "refs/a@b",
      "refs/-x",
      "refs/x.lockx",
      "refs/.lock",
      "refs/a/b/c",
      "",
      "refs/heads/x.",
      "x.y",
  };
  // Each name is tried both ways, because a name without a slash, such as "HEAD", is accepted only
  // when one level is allowed.
  for (const auto& n : names)
    for (bool onelevel : {false, true})
      EXPECT_EQ(ostrel::git::is_valid_refname(n, onelevel), git_accepts(n, onelevel))
          << ::testing::PrintToString(n) << " onelevel " << onelevel;
}

TEST(RefNames, RefusalsShowTheNameEscaped) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"a\0b"s, "'a\\0b' is not a valid branch name"},
      {"a\tb\n", "'a\\tb\\n' is not a valid branch name"},
      {"x\x1b[31m", "'x\\x1b[31m' is not a valid branch name"},
      {"a\\b\x7f", "'a\\\\b\\x7f' is not a valid branch name"},
      {"a b\u202E", "'a b\\u{202E}' is not a valid branch name"},
      {"ba d\xff", "'ba d\\xff' is not a valid branch name"},
      {"HEAD", "'HEAD' is not a valid branch name"},
  };
  // A refusal returns its text and an accepted name returns nothing, which is why the checks below
  // expect false.
  for (const auto& c : cases) EXPECT_EQ(ostrel::git::refuse_branch_name(c.name), c.shown);
  // The direction mark is escaped when shown but is no reason to refuse; "a b" with the same mark
  // is refused for its space.
  EXPECT_FALSE(ostrel::git::refuse_branch_name("caf\xc3\xa9/\u202E"));
  // An existing branch is held to a looser rule than a new one, for which "HEAD" is refused above.
  EXPECT_FALSE(ostrel::git::refuse_existing_branch_name("HEAD"));
  EXPECT_EQ(ostrel::git::refuse_tag_name("v1..2"), "'v1..2' is not a valid tag name.");
  EXPECT_FALSE(ostrel::git::refuse_tag_name("HEAD"));
  EXPECT_EQ(ostrel::git::refuse_remote_name("a/"), "'a/' is not a valid remote name");
  EXPECT_FALSE(ostrel::git::refuse_remote_name("a."));
  // For an existing remote the NUL is refused, while the space in the next name is let through.
  EXPECT_EQ(ostrel::git::refuse_existing_remote_name("origin\0x"s), "'origin\\0x' is not a valid remote name");
  EXPECT_FALSE(ostrel::git::refuse_existing_remote_name("odd name"));
}

}  // namespace
