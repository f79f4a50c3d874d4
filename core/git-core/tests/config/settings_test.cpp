// Identity and signing settings: booleans read as git reads them (checked against
// `git config --get --type=bool`), writes per scope, origins and the commit template.
#include <gtest/gtest.h>

#include <cstdlib>

#include "service/repository_service.h"
#include "config/settings.h"
#include "context/context.h"
#include "base/libgit2.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::config {
namespace {

using namespace gitclient::v1;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
using testing::write;

// One isolated home for git and libgit2: global file in it, no system or XDG files.
struct Home {
  TempDir dir;
  // The environment and the libgit2 options are process-wide and stay set after the object is
  // gone. The next Home overwrites them, so two should not be in use at once.
  Home() {
    // libgit2 must be initialised before its other functions are called, git_libgit2_opts below
    // included.
    ensure_libgit2();
    setenv("HOME", dir.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path / "xdg").c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    // This variable takes precedence over $HOME/.gitconfig in git, so a value from the calling
    // shell or an earlier test would hide the file in this home.
    unsetenv("GIT_CONFIG_GLOBAL");
    std::filesystem::create_directories(dir.path / "empty");
    // libgit2 works out its search paths when it is initialised, so changing HOME later would not
    // reach it; each level is set by hand. The three levels after this one point at an empty
    // folder and so find no file.
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, dir.path.c_str());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_XDG, (dir.path / "empty").c_str());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_SYSTEM, (dir.path / "empty").c_str());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_PROGRAMDATA, (dir.path / "empty").c_str());
  }
  std::filesystem::path global_file() const { return dir.path / ".gitconfig"; }
};

TEST(ConfigBool, FollowsGitsRules) {
  Home home;
  // git decides what each text means. The last value wins, so true then false reads false, and
  // false then on in a second section reads true. A key without "=" is true, while [commit "sub"]
  // names another key and leaves commit.gpgsign unset.
  const std::vector<std::string> sections = {
      "[commit]\n\tgpgsign = yes\n",
      "[commit]\n\tgpgsign = true\n\tgpgsign = false\n",
      "[commit]\n\tgpgsign = false\n[commit]\n\tgpgsign = on\n",
      "[commit]\n\tgpgsign = true ; signing on\n",
      "[commit]\n\tgpgsign = off # not now\n",
      "[commit]\n\tgpgsign = maybe\n",
      "[commit \"sub\"]\n\tgpgsign = true\n",
      "[commit]\n\tgpgsign\n",
      "[Commit]\n\tGpgSign = 1\n",
      "[commit]\n\tgpgsign = \"true\"\n",
  };
  for (const auto& section : sections) {
    TempDir dir;
    auto repo = dir.path / "r";
    init_repo(repo);
    write(repo / ".git" / "config", "[core]\n\trepositoryformatversion = 0\n\tbare = false\n" + section);
    auto oracle = run({"git", "config", "--get", "--type=bool", "commit.gpgsign"}, repo);
    // git exits non-zero both for an unset key and for a value it can't read as a boolean, such as
    // "maybe". Both must come back from config_bool as plain false.
    bool expected = oracle.status == 0 && oracle.out == "true\n";
    auto r = open_repository(repo);
    ASSERT_TRUE(r.ok());
    git_config* cfg = nullptr;
    ASSERT_EQ(git_repository_config(&cfg, r->get()), 0);
    // git_repository_config hands the caller a reference to free. The owner is declared after the
    // repository, so the configuration is released first.
    ConfigPtr owned(cfg);
    EXPECT_EQ(config_bool(cfg, "commit.gpgsign"), expected) << section << " git: " << oracle.out << oracle.err;
  }
}

TEST(ConfigText, SigningFormatsAndTemplates) {
  struct Case {
    std::string in;
    bool valid;
    // Empty with valid true means the input was blank and no format is asked for; empty with valid
    // false means the name is not known. SetConfig removes the entry for the first and refuses the
    // second.
    std::optional<std::string> out;
  };
  const Case cases[] = {{"GPG", true, "openpgp"},   {" pgp ", true, "openpgp"},    {"OpenPGP", true, "openpgp"},
                        {"ssh", true, "ssh"},       {" X.509 ", true, "x509"},     {"x509", true, "x509"},
                        {"  ", true, std::nullopt}, {"smime", false, std::nullopt}};
  for (const auto& c : cases) {
    auto f = normalize_signing_format(c.in);
    EXPECT_EQ(f.valid, c.valid) << c.in;
    EXPECT_EQ(f.format, c.out) << c.in;
  }
  EXPECT_EQ(template_comment_char(std::nullopt), "#");
  EXPECT_EQ(template_comment_char(" AUTO "), "#");
  EXPECT_EQ(template_comment_char(";"), ";");
  // Comment lines go even when indented, as "   # gone" does, and so do blank lines at both ends
  // and the "\r" after Body. The blank line inside and the indentation of "  ; kept" stay.
  EXPECT_EQ(strip_template_comments("\n# hint\nSubject\n\n  ; kept\n   # gone\nBody\r\n\n", "#"),
            "Subject\n\n  ; kept\nBody");
  EXPECT_EQ(strip_template_comments("; a\n# b\n", ";"), "# b");
}

// The home comes first, so the repository and the service context are made with it in place.
struct Service : Home, testing::RepoFixture {
  using RepoFixture::dir;  // the repository's folder, not the home's
  Service() { id = repo::register_repo(ctx, repo); }
  // Fills every field on each call, so a test must repeat the values it wants to keep. The scope
  // is an int so that values outside the enum, such as 9, can be sent too.
  grpc::Status set(int scope, const std::string& name, const std::string& email, bool commit_sign, bool tag_sign,
                   const std::string& format, const std::string& key, bool reset, GetConfigResponse* out) {
    grpc::ServerContext rpc_ctx;
    SetConfigRequest req;
    // Scope 2 is the repository scope and the only one sent with an id; a test for a missing id
    // has to build its own request.
    if (scope == 2) req.mutable_repo_id()->set_value(id);
    req.set_scope(static_cast<ConfigScope>(scope));
    req.set_user_name(name);
    req.set_user_email(email);
    req.set_commit_signing_enabled(commit_sign);
    req.set_tag_signing_enabled(tag_sign);
    req.set_signing_format(format);
    req.set_signing_key(key);
    req.set_reset_to_inherited(reset);
    return svc.SetConfig(&rpc_ctx, &req, out);
  }
  GetConfigResponse get(bool with_repo) {
    grpc::ServerContext rpc_ctx;
    GetConfigRequest req;
    if (with_repo) req.mutable_repo_id()->set_value(id);
    GetConfigResponse resp;
    // EXPECT, because ASSERT returns without a value and does not compile in a function that
    // returns one.
    EXPECT_TRUE(svc.GetConfig(&rpc_ctx, &req, &resp).ok());
    return resp;
  }
  // Asks git rather than the service, and --local keeps inherited values out. A set value keeps
  // git's trailing newline, so even an empty one differs from "<unset>".
  std::string local(const std::string& key) {
    auto r = run({"git", "config", "--local", "--get", key}, repo);
    return r.status == 0 ? r.out : "<unset>";
  }
};

TEST(SetConfig, RepositoryScopeWritesAndReportsOrigins) {
  Service s;
  ASSERT_EQ(run({"git", "config", "--global", "user.name", "Global Name"}).status,
            0);  // the fixture hides the global file
  GetConfigResponse resp;
  ASSERT_TRUE(s.set(2, "  Repo Name ", " repo@example.com ", false, true, " GPG ", "  KEY1 ", false, &resp).ok());
  EXPECT_EQ(s.local("user.name"), "Repo Name\n");
  EXPECT_EQ(s.local("commit.gpgsign"), "false\n");  // an explicit false, not a deletion
  EXPECT_EQ(s.local("gpg.format"), "openpgp\n");
  EXPECT_EQ(s.local("user.signingkey"), "KEY1\n");
  EXPECT_EQ(resp.user_name(), "Repo Name");
  EXPECT_TRUE(resp.tag_signing_enabled());
  EXPECT_EQ(resp.user_name_origin(), CONFIG_VALUE_ORIGIN_REPOSITORY);
  EXPECT_EQ(resp.avatar_url(), "");

  // An unknown format is refused after the two booleans were written.
  auto st = s.set(2, "Repo Name", "repo@example.com", true, false, "smime", "", false, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "signing_format must be openpgp, ssh or x509");
  // Nothing is rolled back on refusal: commit.gpgsign has gone from the first call's false to
  // true, while gpg.format still holds the first call's value.
  EXPECT_EQ(s.local("commit.gpgsign"), "true\n");
  EXPECT_EQ(s.local("gpg.format"), "openpgp\n");

  // Blank format and key remove their entries.
  ASSERT_TRUE(s.set(2, "Repo Name", "repo@example.com", true, false, "", "   ", false, &resp).ok());
  EXPECT_EQ(s.local("gpg.format"), "<unset>");
  EXPECT_EQ(s.local("user.signingkey"), "<unset>");

  // Reset: the six keys leave the repository file; inherited values show with origin 2.
  ASSERT_TRUE(s.set(2, "", "", false, false, "", "", true, &resp).ok());
  // The blank name and email passed with the reset are accepted, though without it they are
  // refused. gpg.format and user.signingkey were already removed by the call before.
  for (const char* key : {"user.name", "user.email", "commit.gpgsign", "tag.gpgSign"})
    EXPECT_EQ(s.local(key), "<unset>");
  EXPECT_EQ(resp.user_name(), "Global Name");
  EXPECT_EQ(resp.user_name_origin(), CONFIG_VALUE_ORIGIN_GLOBAL);
  // Only user.name was written to the global file, so the email has nothing to fall back on.
  EXPECT_EQ(resp.user_email_origin(), CONFIG_VALUE_ORIGIN_UNSET);
}

TEST(SetConfig, GlobalScopeAndRequestChecks) {
  Service s;
  GetConfigResponse resp;
  ASSERT_TRUE(s.set(1, "G", "g@example.com", true, false, "ssh", "~/.ssh/id.pub", false, &resp).ok());
  EXPECT_EQ(run({"git", "config", "--global", "--get", "gpg.format"}).out, "ssh\n");
  EXPECT_TRUE(resp.commit_signing_enabled());
  EXPECT_EQ(resp.signing_format_origin(), CONFIG_VALUE_ORIGIN_GLOBAL);
  // Read from the repository, global values keep origin 2; without a repository never 3.
  git(s.repo, {"config", "user.email", "local@example.com"});
  // Origins are worked out per key: the email is overridden in the repository while the name still
  // comes from the global file.
  auto with_repo = s.get(true);
  EXPECT_EQ(with_repo.user_email(), "local@example.com");
  EXPECT_EQ(with_repo.user_email_origin(), CONFIG_VALUE_ORIGIN_REPOSITORY);
  EXPECT_EQ(with_repo.user_name_origin(), CONFIG_VALUE_ORIGIN_GLOBAL);
  auto without = s.get(false);
  EXPECT_EQ(without.user_email(), "g@example.com");
  EXPECT_EQ(without.user_email_origin(), CONFIG_VALUE_ORIGIN_GLOBAL);
  // Tag signing was set to false above and still has an origin, since false is written as a value
  // and not left out.
  EXPECT_EQ(without.tag_signing_enabled_origin(), CONFIG_VALUE_ORIGIN_GLOBAL);

  struct Case {
    int scope;
    std::string name, email;
    std::string message;
  };
  const Case cases[] = {{0, "a", "b", "scope is required"},
                        {9, "a", "b", "scope is required"},
                        {2, " \t", "b", "user_name is required"},
                        {2, "a", "\u3000", "user_email is required"}};
  for (const auto& c : cases) {
    auto st = s.set(c.scope, c.name, c.email, false, false, "", "", false, &resp);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(st.error_message(), c.message);
  }
  // Built by hand because the helper adds the id for this scope. The name and email are empty as
  // well, so the message also shows that the id is checked before them.
  grpc::ServerContext rpc_ctx;
  SetConfigRequest req;
  req.set_scope(CONFIG_SCOPE_REPOSITORY);
  EXPECT_EQ(s.svc.SetConfig(&rpc_ctx, &req, &resp).error_message(), "repo_id is required for repository config");
}

// GIT_CONFIG_GLOBAL names the user's file for git: identity settings read and write that file,
// and neither ~/.gitconfig nor the XDG file; unset, ~/.gitconfig is read again.
TEST(SetConfig, GlobalScopeFollowsGitConfigGlobal) {
  Service s;
  write(s.global_file(), "[user]\n\tname = Home Name\n\temail = home@example.com\n");
  // Home::dir is spelled out because plain dir on a Service is the repository's folder. Each file
  // holds a different name, so the name read back tells which file was used.
  write(s.Home::dir.path / "xdg" / "git" / "config", "[user]\n\tname = Xdg Name\n");
  const auto elsewhere = s.Home::dir.path / "elsewhere" / "config";
  write(elsewhere, "[user]\n\tname = Env Name\n");
  // Seen both by the service in this process and by the git processes started from here on. If an
  // assertion ends the test early, the next Home clears it.
  setenv("GIT_CONFIG_GLOBAL", elsewhere.c_str(), 1);
  // No --global here: this is the value git itself settles on, with the newline that the
  // comparisons add to the service's answer.
  auto oracle = [](const std::string& key) { return run({"git", "config", "--get", key}).out; };
  ASSERT_EQ(oracle("user.name"), "Env Name\n");
  EXPECT_EQ(s.get(false).user_name() + "\n", oracle("user.name"));
  EXPECT_EQ(s.get(false).user_email(), "");  // ~/.gitconfig is not read
  EXPECT_EQ(s.get(true).user_name(), "Env Name");
  EXPECT_EQ(s.get(true).user_name_origin(), CONFIG_VALUE_ORIGIN_GLOBAL);

  GetConfigResponse resp;
  ASSERT_TRUE(s.set(1, "Set Name", "set@example.com", false, false, "", "", false, &resp).ok());
  EXPECT_EQ(resp.user_name(), "Set Name");
  EXPECT_EQ(run({"git", "config", "--global", "--get", "user.email"}).out, "set@example.com\n");
  EXPECT_EQ(run({"git", "config", "--file", elsewhere.string(), "--get", "user.name"}).out, "Set Name\n");
  // The write went to the named file alone; the one in the home keeps its old name.
  EXPECT_EQ(run({"git", "config", "--file", s.global_file().string(), "--get", "user.name"}).out, "Home Name\n");

  unsetenv("GIT_CONFIG_GLOBAL");
  // The same service object now answers from the other file, so the location must be looked up on
  // each call and not kept from the first.
  EXPECT_EQ(s.get(false).user_name() + "\n", oracle("user.name"));
  // The XDG file is still there with "Xdg Name", but ~/.gitconfig overrides it.
  EXPECT_EQ(s.get(false).user_name(), "Home Name");
}

TEST(GetConfig, TemplateWithCommentCharacter) {
  Service s;
  write(s.dir.path / "tmpl.txt", "# hash line\nSummary here\n; semicolon line\n\n  ; indented\nBody\n");
  git(s.repo, {"config", "commit.template", (s.dir.path / "tmpl.txt").string()});
  git(s.repo, {"config", "core.commentChar", ";"});
  auto resp = s.get(true);
  // With ";" as the comment character both semicolon lines go, the indented one included, and "#
  // hash line" is ordinary text. Under "auto" below it is the other way round.
  EXPECT_EQ(resp.commit_template(), "# hash line\nSummary here\n\nBody");
  EXPECT_EQ(resp.commit_template_path(), (s.dir.path / "tmpl.txt").string());
  git(s.repo, {"config", "core.commentChar", "auto"});
  EXPECT_EQ(s.get(true).commit_template(), "Summary here\n; semicolon line\n\n  ; indented\nBody");
  // A template that can't be found does not fail the call: the text is empty, and the configured
  // path is still reported.
  git(s.repo, {"config", "commit.template", (s.dir.path / "missing.txt").string()});
  resp = s.get(true);
  EXPECT_EQ(resp.commit_template(), "");
  EXPECT_EQ(resp.commit_template_path(), (s.dir.path / "missing.txt").string());
}

}  // namespace
}  // namespace ostrel::git_core::config
