// The git runner against real git: what git sees of its environment and configuration, how
// failures read, and that big outputs on both pipes (and big input) never stall it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <git2.h>

#include "ostrel/base/utf8.h"
#include "context/context.h"
#include "base/git_runner.h"
#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "tests/support/committed_repo_test.h"
#include "tests/support/fixture.h"
#include "base/text.h"
#include "base/self_command.h"
#include "ostrel/common/text.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using namespace ostrel::git_core::testing;

namespace {

// An alias that prints the environment git gives its children.
const std::vector<std::string> kPrintEnv{"-c", "alias.printenv=!env", "printenv"};

// Splits at the first '=' of each line, so "A=b=c" gives A the value "b=c". A line with no '=' is
// dropped, and a name that comes twice keeps its last value. A value that itself spans lines is
// not put back together.
std::map<std::string, std::string> parse_env(const std::string& text) {
  std::map<std::string, std::string> env;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    // On a last line without a newline, nl is npos. The count npos - start is then larger than
    // what remains, and substr cuts it to the end of the text.
    std::string line = text.substr(start, nl - start);
    if (auto eq = line.find('='); eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return env;
}

// Sets a variable of the test process for one test.
struct ScopedEnv {
  std::string name;
  // Empty means the variable was not set before, which the destructor must tell apart from one set
  // to an empty text.
  std::optional<std::string> old;
  ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
    // The text is copied before the variable changes, because a later setenv or unsetenv may
    // invalidate the pointer getenv returned.
    if (const char* o = std::getenv(name.c_str())) old = o;
    // A null value removes the variable for the length of the scope.
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }
  ~ScopedEnv() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

struct Runner : CommittedRepoTest {
  // Runs the printing alias through run_git and parses what it prints, so the map holds what a
  // child of git sees, including anything git itself adds. A failed run is recorded but does not
  // stop the test; the caller then gets whatever was printed.
  std::map<std::string, std::string> child_env(bool read_only) {
    GitRun run;
    run.args = kPrintEnv;
    run.cwd = repo;
    run.read_only = read_only;
    GitResult r = run_git(ctx, run);
    EXPECT_TRUE(r.ok()) << r.error;
    return parse_env(r.out);
  }
};

TEST_F(Runner, CommonEnvironmentReachesGit) {
  ScopedEnv dir("GIT_DIR", "/nonexistent");
  ScopedEnv index("GIT_INDEX_FILE", "/nonexistent/index");
  ScopedEnv alt("GIT_ALTERNATE_OBJECT_DIRECTORIES", "/nonexistent");
  ScopedEnv proxy("HTTPS_PROXY", "http://proxy.invalid:1");
  ctx.credential_helper = "!\"/opt/o s/ostrel-git-core\" credential-helper";

  auto env = child_env(true);
  // Indexing the map adds a missing name with an empty value, so a variable that did not arrive
  // fails the comparison. Absence has to be checked with count, on a name not indexed earlier.
  EXPECT_EQ(env["GIT_TERMINAL_PROMPT"], "0");
  EXPECT_EQ(env["GIT_OPTIONAL_LOCKS"], "0");
  EXPECT_EQ(env["GIT_LITERAL_PATHSPECS"], "1");
  EXPECT_EQ(env["GIT_EDITOR"], "true");
  EXPECT_EQ(env.count("GIT_INDEX_FILE"), 0u);
  EXPECT_EQ(env.count("GIT_ALTERNATE_OBJECT_DIRECTORIES"), 0u);
  // The inherited proxy stays when the trust settings say "system proxy".
  EXPECT_EQ(env["HTTPS_PROXY"], "http://proxy.invalid:1");
  EXPECT_EQ(env.count("NO_PROXY"), 0u);
  // Only the read-only run carries the variable that tells git to skip optional locks, such as the
  // index refresh of a status.
  EXPECT_EQ(child_env(false).count("GIT_OPTIONAL_LOCKS"), 0u);

  // git itself: the credential helper arrives as command-line configuration, fsmonitor is off
  // for reads, and GIT_DIR from our own environment did not redirect it.
  auto show = run_git_query(ctx, repo, {"config", "--show-origin", "--get-all", "credential.helper"});
  ASSERT_TRUE(show.ok()) << show.error().message;
  // The empty entry first: it drops the helpers of the user's own configuration.
  EXPECT_EQ(*show, "command line:\t\ncommand line:\t!\"/opt/o s/ostrel-git-core\" credential-helper");
  auto http_path = run_git_query(ctx, repo, {"config", "--show-origin", "credential.useHttpPath"});
  EXPECT_EQ(*http_path, "command line:\ttrue");
  auto fsmonitor = run_git_query(ctx, repo, {"config", "--show-origin", "core.fsmonitor"});
  EXPECT_EQ(*fsmonitor, "command line:\tfalse");
  auto vars = run_git_query(ctx, repo, {"var", "-l"});
  ASSERT_TRUE(vars.ok()) << vars.error().message;
  EXPECT_NE(vars->find("credential.helper=!\"/opt/o s/ostrel-git-core\" credential-helper\n"), std::string::npos);
  EXPECT_NE(vars->find("GIT_EDITOR=true"), std::string::npos);
  // With the inherited GIT_DIR still in place git would look in /nonexistent and fail, so the
  // repository's own path shows that the variable was dropped.
  EXPECT_EQ(*run_git_query(ctx, repo, {"rev-parse", "--show-toplevel"}), repo.string());
}

TEST_F(Runner, NoCredentialHelperLeavesConfigGroupAlone) {
  ScopedEnv count("GIT_CONFIG_COUNT", "1");
  ScopedEnv key("GIT_CONFIG_KEY_0", "ostrel.probe");
  ScopedEnv value("GIT_CONFIG_VALUE_0", "Inherited");
  auto env = child_env(false);
  EXPECT_EQ(env["GIT_CONFIG_COUNT"], "1");
  EXPECT_EQ(*run_git_query(ctx, repo, {"config", "ostrel.probe"}), "Inherited");
  ctx.credential_helper = "!\"/x\" credential-helper";
  // Three fits the two credential.helper entries and the credential.useHttpPath entry seen in the
  // test above. The runner's group replaces the inherited one: had the probe been kept, the count
  // would be 4 and the lookup below would succeed.
  EXPECT_EQ(child_env(false)["GIT_CONFIG_COUNT"], "3");
  EXPECT_FALSE(run_git_query(ctx, repo, {"config", "ostrel.probe"}).ok());
}

TEST_F(Runner, TrustSettingsShapeTheEnvironment) {
  ScopedEnv proxy("HTTPS_PROXY", "http://proxy.invalid:1");
  ScopedEnv no_verify("GIT_SSL_NO_VERIFY", "1");
  // The path in the file has a space on both sides, and the expected values below have none, so
  // the setting is trimmed before it reaches git.
  EXPECT_TRUE(ostrel::write_file_atomic(tmp.path / "run" / "security" / "trust.json",
                                        R"({"use_system_proxy": false, "ca_bundle_path": " /etc/ca.pem "})")
                  .ok());
  auto env = child_env(false);
  EXPECT_EQ(env["NO_PROXY"], "*");
  EXPECT_EQ(env["no_proxy"], "*");
  // The proxy and the no-verify switch set at the top of this test must both vanish: the settings
  // turn the system proxy off and do not disable certificate checks.
  EXPECT_EQ(env.count("HTTPS_PROXY"), 0u);
  EXPECT_EQ(env.count("GIT_SSL_NO_VERIFY"), 0u);
  EXPECT_EQ(env["GIT_SSL_CAINFO"], "/etc/ca.pem");
  EXPECT_EQ(env["SSL_CERT_FILE"], "/etc/ca.pem");

  EXPECT_TRUE(ostrel::write_file_atomic(tmp.path / "run" / "security" / "trust.json",
                                        R"({"disable_cert_validation": true, "proxy_url": "http://p:3128"})")
                  .ok());
  // The same context sees the replaced file on its next run, so the settings are not fixed when
  // the context is made. The proxy named in them now wins over the inherited HTTPS_PROXY.
  env = child_env(false);
  EXPECT_EQ(env["GIT_SSL_NO_VERIFY"], "1");
  EXPECT_EQ(env["CURL_SSL_NO_VERIFY"], "1");
  EXPECT_EQ(env["HTTPS_PROXY"], "http://p:3128");
  EXPECT_EQ(env["http_proxy"], "http://p:3128");
}

TEST_F(Runner, FailuresCarryGitsStandardError) {
  auto r = run_git_query(ctx, repo, {"rev-parse", "--verify", "--end-of-options", "no-such-ref"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "fatal: Needed a single revision");
  ostrel::Error s = git_failure("GIT.REPO.RESOLVE_FAILED", repo.string(), r.error().message);
  EXPECT_EQ(s.code, ostrel::ErrorCode::kInternal);
  // The mapped message is the code, ": ", the context, and the detail in round brackets.
  EXPECT_EQ(s.message, "GIT.REPO.RESOLVE_FAILED: " + repo.string() + " (fatal: Needed a single revision)");

  // Exit status 1 with nothing on standard error: an empty text, and "()" in the mapped message.
  write(repo / "a.txt", "changed\n");
  // With --quiet, git diff prints nothing and reports a difference only through exit status 1.
  auto quiet = run_git_command(ctx, repo, {"diff", "--quiet"});
  ASSERT_FALSE(quiet.ok());
  EXPECT_EQ(quiet.error().message, "");
  EXPECT_EQ(git_failure("C", "ctx", quiet.error().message).message, "C: ctx ()");

  // The working directory does not exist, so there is no git output to quote. Each entry point
  // then has its own fixed text, which tells the callers apart.
  EXPECT_EQ(run_git_query(ctx, tmp.path / "missing", {"status"}).error().message, "failed to execute git query");
  EXPECT_EQ(run_git_command(ctx, tmp.path / "missing", {"status"}).error().message, "failed to execute git command");
  EXPECT_EQ(run_git_command_with_input(ctx, tmp.path / "missing", {"status"}, "x").error().message,
            "failed to execute git command with input");
}

TEST_F(Runner, QueryTextTrimmingAndLossyUtf8) {
  std::vector<std::string> args{"-c", "alias.say=!printf '  abc\\n'", "say"};
  // The raw query keeps the leading spaces and the final newline; the plain one strips both ends.
  EXPECT_EQ(*run_git_query_raw(ctx, repo, args), "  abc\n");
  EXPECT_EQ(*run_git_query(ctx, repo, args), "abc");
  std::vector<std::string> bad{"-c", "alias.bad=!printf 'a\\377b'", "bad"};
  // The octal 377 is the byte 0xFF, which is never valid UTF-8 and becomes U+FFFD (EF BF BD). The
  // literal is split because a "b" straight after \xBD would be read as another hex digit.
  EXPECT_EQ(*run_git_query_raw(ctx, repo, bad),
            "a\xEF\xBF\xBD"
            "b");
}

TEST_F(Runner, LargeOutputsOnBothPipesAndLargeInput) {
  // 4 MiB to standard error first, then 4 MiB to standard output: a runner that reads one pipe
  // to its end before the other stalls here.
  GitRun run;
  run.cwd = repo;
  run.args = {"-c", "alias.flood=!head -c 4194304 /dev/zero | tr '\\0' e >&2; head -c 4194304 /dev/zero | tr '\\0' o",
              "flood"};
  GitResult r = run_git(ctx, run);
  ASSERT_TRUE(r.ok()) << r.error.substr(0, 200);
  EXPECT_EQ(r.out.size(), 4194304u);
  EXPECT_EQ(r.err.size(), 4194304u);
  EXPECT_EQ(r.out.find_first_not_of('o'), std::string::npos);

  // Input and output at once: git echoes 8 MiB back while we are still writing.
  std::string input(8u << 20, 'x');
  // A newline at every 97th byte gives the input line structure, so a change to line ends would
  // show in the comparison.
  for (std::size_t i = 0; i < input.size(); i += 97) input[i] = '\n';
  run.args = {"-c", "alias.echo=!cat", "echo"};
  run.input = input;
  r = run_git(ctx, run);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.out, input);

  // The object id git computes from our input matches the one git computes from a file.
  write(tmp.path / "blob", input);
  std::string expected = git(repo, {"hash-object", (tmp.path / "blob").string()});
  // Only the arguments change here; run.input still holds the 8 MiB text from the echo run.
  run.args = {"hash-object", "--stdin"};
  r = run_git(ctx, run);
  EXPECT_EQ(r.out, expected);
}

TEST_F(Runner, InputWriteFailsWhenGitStopsReading) {
  // git ends without reading its input: the command failed (git's own message wins when it has one).
  auto r = run_git_command_with_input(ctx, repo, {"-c", "alias.nope=!exit 3", "nope"}, std::string(1 << 20, 'x'));
  EXPECT_FALSE(r.ok());
  auto ok_but_unread =
      run_git_command_with_input(ctx, repo, {"-c", "alias.skip=!true", "skip"}, std::string(4 << 20, 'x'));
  // The command itself exits with 0, yet the run counts as failed because its input was not
  // delivered. The 4 MiB matter: a text small enough for the pipe's buffer could be written in
  // full without anyone reading it.
  EXPECT_FALSE(ok_but_unread.ok());
  EXPECT_EQ(ok_but_unread.error().message, "Broken pipe");
}

// The result is an optional message: a text when the name is refused, nothing when it may be used.
// Only a leading "-" counts, so "feature/-x" passes, and so does the empty name.
TEST(RunnerNames, OptionLikeNamesAreRefused) {
  EXPECT_EQ(refuse_option_name("-f", "branch name"), "branch name must not begin with \"-\"");
  EXPECT_EQ(refuse_option_name("--upload-pack=touch /tmp/x", "remote name"), "remote name must not begin with \"-\"");
  EXPECT_FALSE(refuse_option_name("feature/-x", "branch name").has_value());
  EXPECT_FALSE(refuse_option_name("", "branch name").has_value());
}

TEST(RunnerNetwork, OnlyNetworkCommandsProbePins) {
  struct Case {
    std::vector<std::string> args;
    bool network;
  };
  // The subcommand has to be found behind git's global options and their values. In "-c x=y push"
  // it is push, while in "-C fetch log" the word fetch is a directory and log decides. For
  // submodule and remote the next word decides as well.
  const Case cases[] = {
      {{"fetch", "origin"}, true},
      {{"-c", "x=y", "push", "--end-of-options", "origin"}, true},
      {{"pull"}, true},
      {{"clone", "https://h/r.git", "dir"}, true},
      {{"ls-remote", "origin"}, true},
      {{"submodule", "update", "--init"}, true},
      {{"submodule", "status"}, false},
      {{"remote", "prune", "origin"}, true},
      {{"remote", "add", "o", "https://h/r"}, false},
      {{"status", "--porcelain"}, false},
      {{"-C", "fetch", "log"}, false},
      {{"config", "remote.origin.url"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(git_reaches_network(c.args), c.network) << c.args[0];
}

TEST(Libgit2Errors, TextNamesClassAndCode) {
  Libgit2Error e{GIT_ENOTFOUND, GIT_ERROR_REFERENCE, "reference 'refs/heads/x' not found"};
  EXPECT_EQ(libgit2_error_text(e), "reference 'refs/heads/x' not found; class=Reference (4); code=NotFound (-3)");
  EXPECT_EQ(git_failure("GIT.REF.FAILED", "/r", e).message,
            "GIT.REF.FAILED: /r (reference 'refs/heads/x' not found; class=Reference (4); code=NotFound (-3))");
  // The general code GIT_ERROR and class 0 add nothing, so both suffixes are left out and the bare
  // message remains.
  Libgit2Error generic{GIT_ERROR, 0, "boom"};
  EXPECT_EQ(libgit2_error_text(generic), "boom");
}

TEST(TextHelpers, TrimAndLossy) {
  // The no-break space (C2 A0) and the ideographic space U+3000 are trimmed along with the
  // newline, while the space between the letters stays.
  EXPECT_EQ(std::string(ostrel::trim_unicode_white_space("\xC2\xA0 a b\u3000\n")), "a b");
  EXPECT_EQ(std::string(ostrel::trim_unicode_white_space(" \t ")), "");
  EXPECT_EQ(ostrel::lossy_utf8("a\xC3"), "a\xEF\xBF\xBD");
  // The first three bytes are a valid euro sign and stay. ED A0 80 would encode a surrogate, which
  // UTF-8 forbids, so each of its bytes gets a replacement of its own.
  EXPECT_EQ(ostrel::lossy_utf8("\xE2\x82\xAC\xED\xA0\x80"), "\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // Inside double quotes a shell still interprets the quote, the dollar, the backquote and the
  // backslash, so each of the four gets a backslash in front.
  EXPECT_EQ(shell_double_quote("a\"$`\\b"), "\"a\\\"\\$\\`\\\\b\"");
}

}  // namespace
