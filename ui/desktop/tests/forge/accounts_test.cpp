// Default forge accounts through the harness, with credentials in the real credential service;
// the preferences file read back by the shared reader every program uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "commands/forge/accounts.h"
#include "ostrel/common/forge.h"
#include "ostrel/formats/accounts.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

class ForgeAccountDefaults : public SessionSuite {
 protected:
  static std::string save(int kind, const std::string& service, const std::string& host) {
    Reply r = session->call("rpc_credentials_save", Json{{"input",
                                                          {{"label", "t"},
                                                           {"username", "u"},
                                                           {"kind", kind},
                                                           {"secret", "tok"},
                                                           {"service", service},
                                                           {"host", host}}}});
    EXPECT_TRUE(r.ok()) << *r.error;
    return r.ok() ? r.result["id"].get<std::string>() : "";
  }
  fs::path file() const { return session->stack().run / "integrations" / "forge-account-preferences.json"; }
};

TEST_F(ForgeAccountDefaults, SetReplaceClearAndList) {
  Session& s = *session;
  std::string hub = save(1, "GitHub", "");
  std::string hub2 = save(1, "", "github.com");
  std::string lab = save(1, "gitlab", "gitlab.example");

  Reply empty = s.call("rpc_forge_accounts_list_preferences", Json::object());
  ASSERT_TRUE(empty.ok()) << *empty.error;
  EXPECT_EQ(empty.result, Json::array());

  Reply one = s.call("rpc_forge_accounts_set_default",
                     Json{{"providerId", " github "}, {"host", "https://GitHub.com/x"}, {"credentialId", hub}});
  ASSERT_TRUE(one.ok()) << *one.error;
  EXPECT_EQ(one.result.dump(),
            Json::array({{{"provider_id", "github"}, {"host", "github.com"}, {"credential_id", hub}}}).dump());
  Reply two = s.call("rpc_forge_accounts_set_default",
                     Json{{"providerId", "gitlab"}, {"host", "gitlab.example"}, {"credentialId", " " + lab + " "}});
  ASSERT_TRUE(two.ok()) << *two.error;
  // Replacing the github default moves it to the end.
  Reply three = s.call("rpc_forge_accounts_set_default",
                       Json{{"providerId", "github"}, {"host", "github.com"}, {"credentialId", hub2}});
  ASSERT_TRUE(three.ok()) << *three.error;
  ASSERT_EQ(three.result.size(), 2u);
  EXPECT_EQ(three.result[0]["credential_id"], lab);
  EXPECT_EQ(three.result[1]["credential_id"], hub2);

  // Every program's reader sees the same list.
  auto stored = [&] {
    Json listed = s.call("rpc_forge_accounts_list_preferences", Json::object()).result;
    return listed;
  };
  EXPECT_EQ(stored(), three.result);

  // A blank credential id clears the default without asking the credential service.
  Reply cleared = s.call("rpc_forge_accounts_set_default",
                         Json{{"providerId", "GITHUB"}, {"host", "github.com"}, {"credentialId", "  "}});
  ASSERT_TRUE(cleared.ok()) << *cleared.error;
  ASSERT_EQ(cleared.result.size(), 1u);
  EXPECT_EQ(cleared.result[0]["provider_id"], "gitlab");
  EXPECT_EQ(stored(), cleared.result);
  EXPECT_TRUE(s.call("rpc_system_refresh_forge_adapters", Json::object()).ok());
}

TEST_F(ForgeAccountDefaults, UnfitCredentialsAreRefusedAndTheFileIsUntouched) {
  Session& s = *session;
  std::string pass_phrase = save(2, "", "");
  std::string lab = save(1, "gitlab", "github.com");
  std::string other_host = save(1, "github", "github.example");
  ASSERT_TRUE(s.call("rpc_forge_accounts_set_default",
                     Json{{"providerId", "gitea"}, {"host", "gitea.com"}, {"credentialId", save(1, "", "")}})
                  .ok());
  std::ifstream in(file());
  std::string before((std::istreambuf_iterator<char>(in)), {});
  struct Case {
    std::string credential;
    const char* expected;
  };
  const Case cases[] = {
      {pass_phrase, "The default forge account must reference a token credential"},
      {lab, "The selected credential belongs to a different forge provider"},
      {other_host, "The selected credential belongs to a different forge host"},
      {"no-such-credential", "The selected credential no longer exists"},
  };
  for (const auto& c : cases) {
    Reply r = s.call("rpc_forge_accounts_set_default",
                     Json{{"providerId", "github"}, {"host", "github.com"}, {"credentialId", c.credential}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message, c.expected);
    std::ifstream again(file());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
  }
}

TEST_F(ForgeAccountDefaults, AnUnreadablePreferencesFileIsReportedNeverReplaced) {
  Session& s = *session;
  fs::create_directories(file().parent_path());
  std::ofstream(file(), std::ios::trunc) << "{broken";
  Reply set = s.call("rpc_forge_accounts_set_default", Json{{"providerId", "github"}, {"host", "github.com"}});
  ASSERT_FALSE(set.ok());
  EXPECT_THAT(set.message, ::testing::StartsWith("invalid forge account preferences: "));
  Reply list = s.call("rpc_forge_accounts_list_preferences", Json::object());
  ASSERT_FALSE(list.ok());
  std::ifstream in(file());
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "{broken");
  fs::remove(file());
}

TEST(ForgeNames, DisplayNamesAndPublicHosts) {
  using commands::forge::default_forge_host;
  using commands::forge::forge_provider_display_name;
  EXPECT_EQ(forge_provider_display_name(" Azure "), "Azure DevOps");
  EXPECT_EQ(default_forge_host("AZURE"), "dev.azure.com");
  EXPECT_EQ(forge_provider_display_name("sourcehut"), "Forge");
  EXPECT_EQ(default_forge_host("sourcehut"), "");
  // The public hosts are the ones the shared forge rules recognise.
  for (const char* id : {"github", "gitlab", "gitea", "bitbucket", "azure"})
    EXPECT_NE(ostrel::infer_forge_from_host(default_forge_host(id)), ostrel::Forge::Unspecified) << id;
}

}  // namespace
}  // namespace ostrel::desktop::test
