#include "ostrel/common/forge.h"
#include "ostrel/common/encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ostrel {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(NormalizeForgeHost, Table) {
  const TextCase cases[] = {
      {"github.com", "github.com"},
      {"SSH://Forge.Internal/", "forge.internal"},
      {"  \"SSH://Forge.Internal/\"  ", "forge.internal"},
      {"\"\"ssh://forge.internal//\"\"", "forge.internal"},
      {"", ""},
      {"   ", ""},
      {"///", ""},
      {"\"\"", ""},
      {"ssh://Git@ForgeHost:8443/owner/repo.git", "forgehost"},
      {"git@forgehost:owner/repo.git", "forgehost"},
      {"ssh://git@forgehost:22/owner/repo", "forgehost"},
      {"https://user:secret@Forge.Example:8443/group/sub/project.git", "forge.example"},
      // A password holding "@" still leaves the host after the last one.
      {"https://user:p@ss@forge.example/owner/repo", "forge.example"},
      {"forge.example:8443", "forge.example"},
      {"https://user@", ""},
      // Only ASCII letters change case.
      {"ÄBC.Example", "Äbc.example"},
      // Unicode white space is trimmed like ASCII blanks.
      {"\xC2\xA0\xE3\x80\x80GitHub.com\xE2\x80\x83\n", "github.com"},
      {"https://\xE2\x80\x89"
       "Forge.Example\xC2\xA0/owner",
       "forge.example"},
  };
  for (const auto& c : cases) { EXPECT_EQ(normalize_forge_host(c.input), c.expected) << "input: " << c.input; }
}

// A credential or pin for host:8443 is not one for host:443; the default port is no port at all,
// as git leaves it out of a credential request.
TEST(NormalizeHostAndPort, KeepsAPortOtherThanTheSchemesDefault) {
  struct Case {
    const char* input;
    const char* expected;
  };
  for (const Case& c :
       {Case{"Forge.Example:8443", "forge.example:8443"}, Case{"forge.example:443", "forge.example"},
        Case{"forge.example", "forge.example"},
        Case{"https://user:p@ss@Forge.Example:8443/group/r.git", "forge.example:8443"},
        Case{"https://forge.example:443/r", "forge.example"}, Case{"http://forge.example:80", "forge.example"},
        Case{"http://forge.example:443", "forge.example:443"}, Case{"ssh://git@forgehost:22/o/r", "forgehost"},
        Case{"git@forgehost:owner/repo.git", "forgehost"}, Case{"https://[::1]:9/r", "[::1]:9"},
        Case{" \"forge.example:08443/\" ", "forge.example:8443"}, Case{"", ""}}) {
    EXPECT_EQ(ostrel::normalize_host_and_port(c.input), c.expected) << c.input;
  }
  EXPECT_NE(ostrel::normalize_host_and_port("host:8443"), ostrel::normalize_host_and_port("host:443"));
}

// Both readings of one host text side by side: the bare host, and the host with a port other
// than its scheme's default. IPv6 literals keep their brackets and never lose address digits to
// the port.
TEST(NormalizeHost, NamesIpv4AndIpv6WithAndWithoutPort) {
  struct Case {
    const char* input;
    const char* host;
    const char* host_and_port;
  };
  for (const Case& c : {
           Case{"Forge.Example", "forge.example", "forge.example"},
           Case{"FORGE.example:8443", "forge.example", "forge.example:8443"},
           Case{"https://User:Secret@Forge.Example:8443/a@b/r.git", "forge.example", "forge.example:8443"},
           Case{"http://forge.example/path?q=a@b#c:9", "forge.example", "forge.example"},
           Case{"git@Forge.Example:owner/repo.git", "forge.example", "forge.example"},
           Case{"127.0.0.1", "127.0.0.1", "127.0.0.1"},
           Case{"127.0.0.1:9418", "127.0.0.1", "127.0.0.1:9418"},
           Case{"ssh://git@10.0.0.2:2222/o/r", "10.0.0.2", "10.0.0.2:2222"},
           Case{"[::1]", "[::1]", "[::1]"},
           Case{"[::1]:9", "[::1]", "[::1]:9"},
           Case{"[::1]:443", "[::1]", "[::1]"},
           Case{"http://[::1]:8080/x", "[::1]", "[::1]:8080"},
           Case{"http://[::1]:80/x", "[::1]", "[::1]"},
           Case{"https://user:pw@[FE80::A:1]:8443/o/r", "[fe80::a:1]", "[fe80::a:1]:8443"},
           Case{"ssh://git@[2001:db8::7]/o/r", "[2001:db8::7]", "[2001:db8::7]"},
           Case{"::1", "[::1]", "[::1]"},
           Case{"FE80::1", "[fe80::1]", "[fe80::1]"},
           Case{"[::1", "", ""},
           Case{"[]:9", "", ""},
           Case{"https://user@", "", ""},
       }) {
    EXPECT_EQ(normalize_forge_host(c.input), c.host) << c.input;
    EXPECT_EQ(normalize_host_and_port(c.input), c.host_and_port) << c.input;
  }
}

TEST(NormalizeProviderId, TrimsAndLowersAsciiOnly) {
  const TextCase cases[] = {
      {" GitHub ", "github"},
      {"\tAzure\u3000", "azure"},
      {"Self Hosted", "self hosted"},
      {"ÉCOLE", "École"},
      {"  ", ""},
  };
  for (const auto& c : cases) { EXPECT_EQ(normalize_provider_id(c.input), c.expected) << "input: " << c.input; }
}

TEST(TrimUnicodeWhiteSpace, KeepsOtherCharactersAndBrokenBytes) {
  EXPECT_EQ(trim_unicode_white_space("\xE2\x80\x8B"
                                     "a"),
            "\xE2\x80\x8B"
            "a");                                                 // zero-width space is not white space
  EXPECT_EQ(trim_unicode_white_space(" \xE2\x80 "), "\xE2\x80");  // truncated sequence stays
  EXPECT_EQ(trim_unicode_white_space("\xC2\x85x\xE2\x80\xA8"), "x");
}

TEST(InferForgeFromHost, Table) {
  struct Case {
    std::string host;
    Forge expected;
  };
  const Case cases[] = {
      {"", Forge::Unspecified},
      {"code.internal", Forge::Unspecified},
      {"github.com", Forge::GitHub},
      {"https://git@GitHub.com/owner/repo.git", Forge::GitHub},
      {"github.corp.example", Forge::GitHub},
      {"gitlab.com", Forge::GitLab},
      {"git@gitlab.internal:group/project.git", Forge::GitLab},
      {"gitea.com", Forge::Gitea},
      {"gitea.internal", Forge::Gitea},
      {"bitbucket.org", Forge::Bitbucket},
      {"bitbucket.corp.example:7999", Forge::Bitbucket},
      {"dev.azure.com", Forge::AzureDevOps},
      {"ssh.dev.azure.com", Forge::AzureDevOps},
      {"org@vs-ssh.visualstudio.com", Forge::AzureDevOps},
      {"https://Org.VisualStudio.com/project/_git/repo", Forge::AzureDevOps},
      // The legacy domain matches as a suffix starting with its dot, not as a substring.
      {"visualstudio.com", Forge::Unspecified},
      {"myvisualstudio.com", Forge::Unspecified},
      {"visualstudio.com.example", Forge::Unspecified},
      {"azure.com", Forge::Unspecified},
      // Order decides between hosts that name two forges.
      {"gitlab.github.internal", Forge::GitHub},
      {"gitea.gitlab.internal", Forge::GitLab},
      {"bitbucket.gitea.internal", Forge::Gitea},
  };
  for (const auto& c : cases) { EXPECT_EQ(infer_forge_from_host(c.host), c.expected) << "host: " << c.host; }
}

TEST(SplitRemoteHostAndPath, Table) {
  struct Case {
    std::string url;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  const Case cases[] = {
      // scp-like
      {"git@forgehost:owner/repo.git", {{"forgehost", "owner/repo.git"}}},
      {"forge.internal:owner/repo", {{"forge.internal", "owner/repo"}}},
      {"git@Forge.Internal:/srv/repo.git/", {{"Forge.Internal", "/srv/repo.git/"}}},
      {"  \"git@host : owner/repo \" ", {{"host", "owner/repo"}}},
      {"a@b@host:owner/repo", {{"host", "owner/repo"}}},
      {"git@host:8443/owner/repo", {{"host", "8443/owner/repo"}}},
      {"forge.internal:", std::nullopt},
      {"git@:owner/repo", std::nullopt},
      {"forgehost:owner/repo", std::nullopt},  // bare word before ":"
      {"C:/work/repo", std::nullopt},          // drive letter
      {"C:\\work\\repo", std::nullopt},
      {"/srv/git/repo.git", std::nullopt},
      {"", std::nullopt},
      {" \"\" ", std::nullopt},
      // URL form
      {"ssh://forge.internal:8443/owner/repo.git", {{"forge.internal:8443", "owner/repo.git"}}},
      {"https://User:Secret@Forge.Example:8443/group/sub/project.git?x=1",
       {{"Forge.Example:8443", "group/sub/project.git?x=1"}}},
      {"https://forge.example/owner/repo/", {{"forge.example", "owner/repo/"}}},
      {"https://forge.example//owner/repo", {{"forge.example", "/owner/repo"}}},
      {"ssh://forge.internal", std::nullopt},
      {"ssh://forge.internal/", std::nullopt},
      {"https:///owner/repo", std::nullopt},
      {"file:///srv/git/repo.git", std::nullopt},
      // Any "://" makes it a URL, never a host:path pair.
      {"git@forge.example:owner/x://y", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = split_remote_host_and_path(c.url);
    if (!c.expected) {
      EXPECT_FALSE(got) << "url: " << c.url << " gave " << got->host << " | " << got->path;
      continue;
    }
    ASSERT_TRUE(got) << "url: " << c.url;
    EXPECT_EQ(got->host, c.expected->first) << "url: " << c.url;
    EXPECT_EQ(got->path, c.expected->second) << "url: " << c.url;
  }
}

TEST(ParseForgeRemoteRepository, Table) {
  struct Case {
    std::string url;
    Forge fallback;
    std::optional<std::pair<Forge, std::string>> expected;
  };
  const Case cases[] = {
      // GitHub and Gitea: owner/name
      {"git@github.com:owner/repo.git", Forge::Unspecified, {{Forge::GitHub, "owner/repo"}}},
      {"https://github.com/owner/repo.git/", Forge::Unspecified, {{Forge::GitHub, "owner/repo"}}},
      {"https://github.com/owner/repo/tree/main", Forge::Unspecified, {{Forge::GitHub, "owner/repo"}}},
      {"https://github.com/owner", Forge::Unspecified, {{Forge::GitHub, "owner"}}},
      {"https://github.com/owner/repo.git.git", Forge::Unspecified, {{Forge::GitHub, "owner/repo"}}},
      {"https://github.com/.git", Forge::Unspecified, std::nullopt},
      {"https://github.com///", Forge::Unspecified, std::nullopt},
      {"ssh://git@gitea.internal:2222/team/tool.git", Forge::Unspecified, {{Forge::Gitea, "team/tool"}}},
      // GitLab and unknown hosts keep the whole path.
      {"git@gitlab.com:group/sub/project.git", Forge::Unspecified, {{Forge::GitLab, "group/sub/project"}}},
      {"https://code.internal/a/b/c.git", Forge::Unspecified, {{Forge::Unspecified, "a/b/c"}}},
      // The fallback applies only to hosts that name no forge.
      {"https://code.internal/a/b/c", Forge::GitHub, {{Forge::GitHub, "a/b"}}},
      {"https://code.internal/a/b/c", Forge::GitLab, {{Forge::GitLab, "a/b/c"}}},
      {"https://gitlab.com/a/b/c", Forge::GitHub, {{Forge::GitLab, "a/b/c"}}},
      {"https://code.internal/a/b/c", static_cast<Forge>(42), {{static_cast<Forge>(42), "a/b"}}},
      // Bitbucket: the public host takes workspace/name; servers use the pieces after "scm".
      {"git@bitbucket.org:workspace/repo.git", Forge::Unspecified, {{Forge::Bitbucket, "workspace/repo"}}},
      {"https://user@Bitbucket.org/workspace/repo/src/main",
       Forge::Unspecified,
       {{Forge::Bitbucket, "workspace/repo"}}},
      {"https://bitbucket.org/workspace", Forge::Unspecified, std::nullopt},
      {"https://bitbucket.corp.example/scm/proj/repo.git", Forge::Unspecified, {{Forge::Bitbucket, "proj/repo"}}},
      {"https://bitbucket.corp.example/context/scm/proj/repo.git",
       Forge::Unspecified,
       {{Forge::Bitbucket, "proj/repo"}}},
      {"ssh://git@bitbucket.corp.example:7999/proj/repo.git", Forge::Unspecified, {{Forge::Bitbucket, "proj/repo"}}},
      {"https://bitbucket.corp.example/a/b/proj/repo", Forge::Unspecified, {{Forge::Bitbucket, "proj/repo"}}},
      {"https://bitbucket.corp.example/x/scm/repo", Forge::Unspecified, {{Forge::Bitbucket, "scm/repo"}}},
      {"https://bitbucket.corp.example/proj// /repo", Forge::Unspecified, {{Forge::Bitbucket, "proj/repo"}}},
      {"https://bitbucket.corp.example/repo", Forge::Unspecified, std::nullopt},
      {"https://code.internal/scm/proj/repo", Forge::Bitbucket, {{Forge::Bitbucket, "proj/repo"}}},
      // Azure DevOps: SSH, HTTPS and the legacy hosted domain.
      {"git@ssh.dev.azure.com:v3/org/project/repo", Forge::Unspecified, {{Forge::AzureDevOps, "org/project/repo"}}},
      {"https://org@dev.azure.com/org/project/_git/repo",
       Forge::Unspecified,
       {{Forge::AzureDevOps, "org/project/repo"}}},
      {"https://Org.VisualStudio.com/project/_git/repo",
       Forge::Unspecified,
       {{Forge::AzureDevOps, "org/project/repo"}}},
      {"https://org.visualstudio.com/project/_git/repo/extra",
       Forge::Unspecified,
       {{Forge::AzureDevOps, "org/project/repo"}}},
      {"https://dev.azure.com/project/_git/repo", Forge::Unspecified, std::nullopt},
      {"https://dev.azure.com/org/project/repo", Forge::Unspecified, std::nullopt},
      {"https://code.internal/org/project/_git/repo", Forge::AzureDevOps, {{Forge::AzureDevOps, "org/project/repo"}}},
      // Nothing to split.
      {"forge.internal:", Forge::GitHub, std::nullopt},
      {"/srv/git/repo.git", Forge::GitHub, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse_forge_remote_repository(c.url, c.fallback);
    if (!c.expected) {
      EXPECT_FALSE(got) << "url: " << c.url << " gave " << got->repository;
      continue;
    }
    ASSERT_TRUE(got) << "url: " << c.url;
    EXPECT_EQ(got->forge, c.expected->first) << "url: " << c.url;
    EXPECT_EQ(got->repository, c.expected->second) << "url: " << c.url;
  }
}

}  // namespace
}  // namespace ostrel

// GitLab takes a project by its full path as one URL-encoded segment: the text must decode back
// to the path, hold no "/" (a raw one would read as further segments) and leave only letters and
// digits bare, so the gateway and the application ask for one project with one address.
TEST(GitlabProjectPath, OneSegmentThatDecodesToThePath) {
  struct Case {
    std::string path, encoded;
  };
  const Case cases[] = {
      {"group/sub-team/web.app_1", "group%2Fsub%2Dteam%2Fweb%2Eapp%5F1"},
      {"a b/~x", "a%20b%2F%7Ex"},
      {"gr\xC3\xBCn/p", "gr%C3%BCn%2Fp"},
      {"..", "%2E%2E"},
  };
  for (const auto& c : cases) {
    std::string encoded = ostrel::gitlab_project_path(c.path);
    EXPECT_EQ(encoded, c.encoded);
    EXPECT_EQ(encoded.find('/'), std::string::npos) << c.path;
    EXPECT_EQ(ostrel::percent_decode(encoded), c.path);
  }
}
