// The AI relays through the harness and the gateway: arguments typed before anything is sent,
// the service's answers passed on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "commands/ai/records.h"
#include "commands/record.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// Sends AI commands through the suite's session and looks at both outcomes of a relay: well-typed
// arguments go on to the gateway, and badly typed ones are refused with an exact message. The
// relay test accepts success or a status failure, since what the service answers is not its
// concern, while the refusal test compares the whole error text. The last test needs no session
// and checks how a provider configuration's temperature becomes JSON.
class AiRelays : public SessionSuite {};

// The argument sets also mark what typing must let through: empty strings, a provider with spaces
// around it, an optional key left out (`context`) and an optional key given as null (`apiKey`).
TEST_F(AiRelays, EveryRelayReachesTheGatewayAndPassesItsAnswerOn) {
  Session& s = *session;
  // Behind the gateway a stand-in serves the AI service here: whatever it answers, a failure comes
  // back as the call's status text and nothing else.
  const std::pair<const char*, Json> calls[] = {
      {"rpc_ai_explain_code", Json{{"code", "x"}}},
      {"rpc_ai_generate_resolution", Json{{"baseCode", "a"}, {"oursCode", "b"}, {"theirsCode", "c"}}},
      {"rpc_ai_set_config", Json{{"provider", "local"}, {"model", "m"}, {"temperature", 0.7}, {"endpoint", ""}}},
      {"rpc_ai_test_connection", Json{{"provider", "local"}}},
      {"rpc_ai_get_auth_status", Json{{"provider", " OpenAI "}}},
      {"rpc_ai_logout_auth", Json{{"provider", ""}}},
      {"rpc_ai_generate_commit_message", Json{{"diffSummary", ""}}},
      {"rpc_ai_get_config", Json::object()},
      {"rpc_ai_list_models", Json{{"provider", "local"}, {"apiKey", nullptr}}},
  };
  for (const auto& [cmd, args] : calls) {
    Reply r = s.call(cmd, args);
    // The prefix tells a failure passed back from a call apart from an argument refusal, whose
    // text starts with "invalid args".
    if (!r.ok()) { EXPECT_THAT(r.described(), ::testing::StartsWith("status: ")) << cmd; }
  }
}

TEST_F(AiRelays, ArgumentsAreRefusedBeforeAnyCall) {
  Session& s = *session;
  struct Case {
    const char* cmd;
    Json args;
    const char* expected;
  };
  // Two kinds of refusal are covered, a missing required key and a value of the wrong type. Null
  // for a required string counts as a wrong type, not as a missing key. Numbers in strings are not
  // converted ("0.5" is refused), yet the integer 1 passes as a temperature: the `isDefault` row
  // gets past it to the later error.
  const Case cases[] = {
      {"rpc_ai_explain_code", Json{{"context", "y"}},
       "invalid args `code` for command `rpc_ai_explain_code`: command rpc_ai_explain_code missing required key code"},
      {"rpc_ai_explain_code", Json{{"code", 5}},
       "invalid args `code` for command `rpc_ai_explain_code`: invalid type: integer `5`, expected a string"},
      {"rpc_ai_set_config", Json{{"provider", "local"}, {"model", "m"}, {"temperature", "0.5"}, {"endpoint", ""}},
       "invalid args `temperature` for command `rpc_ai_set_config`: invalid type: string \"0.5\", expected f32"},
      {"rpc_ai_set_config", Json{{"provider", "local"}, {"temperature", 1}, {"endpoint", ""}},
       "invalid args `model` for command `rpc_ai_set_config`: command rpc_ai_set_config missing required key model"},
      {"rpc_ai_set_config",
       Json{{"provider", "local"}, {"model", "m"}, {"temperature", 1}, {"endpoint", ""}, {"isDefault", "true"}},
       "invalid args `isDefault` for command `rpc_ai_set_config`: invalid type: string \"true\", expected a boolean"},
      {"rpc_ai_get_auth_status", Json{{"provider", nullptr}},
       "invalid args `provider` for command `rpc_ai_get_auth_status`: invalid type: null, expected a string"},
      {"rpc_ai_logout_auth", Json{{"provider", 1}},
       "invalid args `provider` for command `rpc_ai_logout_auth`: invalid type: integer `1`, expected a string"},
      {"rpc_ai_list_models", Json{{"endpoint", ""}},
       "invalid args `provider` for command `rpc_ai_list_models`: command rpc_ai_list_models missing required key provider"},
      {"rpc_ai_list_models", Json{{"provider", "p"}, {"endpoint", 3}},
       "invalid args `endpoint` for command `rpc_ai_list_models`: invalid type: integer `3`, expected a string"},
      {"rpc_ai_generate_commit_message", Json{{"provider", "p"}},
       "invalid args `diffSummary` for command `rpc_ai_generate_commit_message`: command rpc_ai_generate_commit_message missing required key diffSummary"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    // Has to stop the test here, because the next line dereferences `error`, which a successful
    // reply does not fill.
    ASSERT_FALSE(r.ok()) << c.cmd;
    EXPECT_EQ(*r.error, c.expected);
  }
}

TEST(AiRecords, TemperatureIsWrittenAsTheShortestSinglePrecisionDecimal) {
  commands::ai::AiProviderConfigPayload p;
  // 0.7f widened to double is about 0.699999988, so writing the widened value would show those
  // digits instead of 0.7.
  p.temperature = 0.7f;
  EXPECT_EQ(commands::to_json(p)["temperature"].dump(), "0.7");
  p.temperature = std::numeric_limits<float>::quiet_NaN();
  // JSON has no NaN. The check is on the stored value because dumping a NaN number prints null as
  // well, so the text could not tell the two apart.
  EXPECT_TRUE(commands::to_json(p)["temperature"].is_null());
}

}  // namespace
}  // namespace ostrel::desktop::test
