// Every command of the table through the harness: whatever it answers, a failure reaches the page
// with a status code, so the page's recovery never has to read the words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "commands/handlers.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

using commands::Json;

const std::set<std::string> kCodes = {"Cancelled",          "Unknown",       "InvalidArgument",  "DeadlineExceeded",
                                      "NotFound",           "AlreadyExists", "PermissionDenied", "ResourceExhausted",
                                      "FailedPrecondition", "Aborted",       "OutOfRange",       "Unimplemented",
                                      "Internal",           "Unavailable",   "DataLoss",         "Unauthenticated"};

// The argument names the commands read, each given a value no reader takes as text, number,
// flag, list or record.
Json wrongly_typed_arguments() {
  Json args = Json::object();
  for (const char* key :
       {"repoId", "path",         "paths",    "name",       "newName",  "remote",       "branch",  "url",   "id",
        "index",  "message",      "provider", "providerId", "host",     "credentialId", "query",   "limit", "oid",
        "rev",    "patchContent", "repoPath", "filter",     "patterns", "hookName",     "kind",    "steps", "config",
        "policy", "args",         "label",    "secret",     "body",     "prId",         "checkId", "hostId"})
    args[key] = Json::array({Json::object({{"x", nullptr}})});
  return args;
}

TEST(EveryCommand, AnswersAFailureWithItsCodeForArgumentsItCannotRead) {
  Session s;
  const auto& table = commands::command_table();
  ASSERT_FALSE(table.empty());
  const Json argument_sets[] = {Json::object(), wrongly_typed_arguments()};
  for (const Json& args : argument_sets) {
    std::vector<std::pair<std::string, Json>> calls;
    for (const auto& command : table) calls.emplace_back(std::string(command.name), args);
    auto replies = s.call_together(calls);
    ASSERT_EQ(replies.size(), calls.size());
    std::size_t refused = 0;
    for (std::size_t i = 0; i < replies.size(); ++i) {
      const Reply& r = replies[i];
      const std::string& name = calls[i].first;
      if (r.ok()) continue;
      ASSERT_NE(r.error, std::optional<std::string>("no answer")) << name;
      EXPECT_TRUE(kCodes.contains(r.code)) << name << " answered code \"" << r.code << "\": " << r.message;
      // The argument texts of the interface are refusals of the arguments, whoever wrote them.
      // A service's own failure passes its message on, which may be empty (a method a service
      // does not serve); a refusal of the arguments always says what is wrong.
      if (r.code == "InvalidArgument") { EXPECT_FALSE(r.message.empty()) << name; }
      if (r.message.starts_with("invalid args `")) {
        EXPECT_EQ(r.code, "InvalidArgument") << name << ": " << r.message;
        ++refused;
      }
    }
    // Most commands read an argument; the walk is only worth its name when they refused.
    EXPECT_GT(refused, table.size() / 2) << args.dump();
  }
}

TEST(EveryCommand, AnUnknownNameIsUnimplemented) {
  Session s;
  Reply r = s.call("rpc_no_such_command", Json::object());
  EXPECT_EQ(r.code, "Unimplemented");
  EXPECT_EQ(r.message, "Command rpc_no_such_command not found");
  EXPECT_TRUE(r.reason.empty());
}

}  // namespace
}  // namespace ostrel::desktop::test
