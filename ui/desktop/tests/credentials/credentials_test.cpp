// The credential commands through the harness against the real credential service and a real
// Secret Service: what is saved is listed and revealed, and deleted for good.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

using commands::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class CredentialCommands : public SessionSuite {
 protected:
  static std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
  }
};

TEST_F(CredentialCommands, SaveListRevealDeleteRoundTrip) {
  Session& s = *session;
  Json input = {{"label", "  work token "}, {"username", ""},      {"kind", 1},
                {"secret", "s3cr3t-value"}, {"service", "github"}, {"host", " github.com "}};
  Reply saved = s.call("rpc_credentials_save", Json{{"input", input}});
  ASSERT_TRUE(saved.ok()) << *saved.error;
  EXPECT_EQ(keys(saved.result), (std::vector<std::string>{"id", "label", "username", "kind", "created_at_unix",
                                                          "updated_at_unix", "service", "host"}));
  std::string id = saved.result["id"];
  EXPECT_FALSE(id.empty());
  // Texts are sent untrimmed; the host keeps its spaces on the way back.
  EXPECT_EQ(saved.result["label"], "  work token ");
  EXPECT_EQ(saved.result["host"], " github.com ");
  EXPECT_GT(saved.result["created_at_unix"].get<std::uint64_t>(), 1'000'000'000'000u);  // milliseconds

  // Without service and host: both keys left out.
  Reply bare = s.call("rpc_credentials_save", Json{{"input",
                                                    {{"id", nullptr},
                                                     {"label", "proxy"},
                                                     {"username", "u"},
                                                     {"kind", 9},
                                                     {"secret", "p"},
                                                     {"service", nullptr}}}});
  ASSERT_TRUE(bare.ok()) << *bare.error;
  EXPECT_FALSE(bare.result.contains("service"));
  EXPECT_FALSE(bare.result.contains("host"));
  EXPECT_EQ(bare.result["kind"], 0);  // the service stores an unknown kind as 0

  Reply listed = s.call("rpc_credentials_list", Json::object());
  ASSERT_TRUE(listed.ok()) << *listed.error;
  std::set<std::string> ids;
  for (const auto& e : listed.result) ids.insert(e["id"].get<std::string>());
  EXPECT_TRUE(ids.count(id));
  EXPECT_TRUE(ids.count(bare.result["id"].get<std::string>()));
  // A list never carries a secret.
  EXPECT_THAT(listed.result.dump(), ::testing::Not(HasSubstr("s3cr3t-value")));

  Reply shown = s.call("rpc_credentials_reveal", Json{{"id", id}});
  ASSERT_TRUE(shown.ok()) << *shown.error;
  EXPECT_EQ(keys(shown.result), (std::vector<std::string>{"entry", "secret"}));
  EXPECT_EQ(shown.result["secret"], "s3cr3t-value");
  EXPECT_EQ(shown.result["entry"]["id"], id);

  // Saving under the same id replaces the secret.
  input["id"] = id;
  input["secret"] = "rotated";
  Reply replaced = s.call("rpc_credentials_save", Json{{"input", input}});
  ASSERT_TRUE(replaced.ok()) << *replaced.error;
  EXPECT_EQ(replaced.result["id"], id);
  EXPECT_EQ(s.call("rpc_credentials_reveal", Json{{"id", id}}).result["secret"], "rotated");

  Reply removed = s.call("rpc_credentials_delete", Json{{"id", id}});
  ASSERT_TRUE(removed.ok()) << *removed.error;
  EXPECT_EQ(removed.result["id"], id);
  Reply gone = s.call("rpc_credentials_reveal", Json{{"id", id}});
  ASSERT_FALSE(gone.ok());
  EXPECT_THAT(gone.described(), StartsWith("status: "));
  Reply again = s.call("rpc_credentials_delete", Json{{"id", id}});
  ASSERT_FALSE(again.ok());
  EXPECT_THAT(again.described(), StartsWith("status: "));
}

TEST_F(CredentialCommands, RefusalsComeBeforeAnythingIsStored) {
  Session& s = *session;
  Reply before = s.call("rpc_credentials_list", Json::object());
  ASSERT_TRUE(before.ok()) << *before.error;
  struct Case {
    Json args;
    std::string expected;
  };
  const Case cases[] = {
      {Json{{"input", {{"label", "   "}, {"username", "u"}, {"kind", 1}, {"secret", "x"}}}},
       "Label and secret are required"},
      {Json{{"input", {{"label", "l"}, {"username", "u"}, {"kind", 1}, {"secret", ""}}}},
       "Label and secret are required"},
      {Json{{"input", {{"label", "l"}, {"username", "u"}, {"kind", 1}, {"secret", "\u3000\n"}}}},
       "Label and secret are required"},
      {Json{{"input", {{"label", "l"}, {"kind", 1}, {"secret", "x"}}}},
       "invalid args `input` for command `rpc_credentials_save`: missing field `username`"},
      {Json::object(),
       "invalid args `input` for command `rpc_credentials_save`: command rpc_credentials_save "
       "missing required key input"},
  };
  for (const auto& c : cases) {
    Reply r = s.call("rpc_credentials_save", c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_EQ(*r.error, c.expected) << c.args.dump();
  }
  EXPECT_EQ(s.call("rpc_credentials_list", Json::object()).result, before.result);
  Reply no_id = s.call("rpc_credentials_reveal", Json{{"id", 3}});
  ASSERT_FALSE(no_id.ok());
  EXPECT_THAT(*no_id.error, StartsWith("invalid args `id` for command `rpc_credentials_reveal`: invalid type"));
}

TEST_F(CredentialCommands, StorageStatusReportsTheWorkingKeyring) {
  Reply r = session->call("rpc_credentials_storage_status", Json::object());
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.result["available"], true);
  EXPECT_EQ(keys(r.result).front(), "available");
  EXPECT_TRUE(r.result["message"].is_string());
}

}  // namespace
}  // namespace ostrel::desktop::test
