// The providers' own client libraries as the oracle of request shapes: each sends the same chat
// request as the engine to one loopback provider, and the two recordings must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "chat/completion.h"
#include "ostrel/common/process.h"
#include "support/fake_provider.h"

namespace ostrel::ai_engine::chat {
namespace {

using nlohmann::json;
using testing::FakeProvider;
using testing::RecordedRequest;

// Float settings reach the wire widened from single precision by the engine and as written by
// the libraries: compare them to six places.
json rounded(json j) {
  if (j.is_number_float()) return std::round(j.get<double>() * 1e6) / 1e6;
  if (j.is_structured())
    for (auto& v : j) v = rounded(v);
  return j;
}

TEST(OfficialClients, EngineRequestsMatchWhatTheProvidersOwnClientsSend) {
  const std::filesystem::path js_dir = OSTREL_AI_CLIENTS_JS_DIR;
  if (!std::filesystem::exists(js_dir / "node_modules" / "openai"))
    GTEST_SKIP() << "npm packages not installed in " << js_dir << " (scripts/setup.sh runs npm ci)";
  const json openai_reply = {
      {"id", "c1"},
      {"object", "chat.completion"},
      {"created", 1},
      {"model", "m1"},
      {"choices",
       json::array(
           {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", "hi"}}}, {"finish_reason", "stop"}}})}};
  const json anthropic_reply = {{"id", "m1"},
                                {"type", "message"},
                                {"role", "assistant"},
                                {"model", "m1"},
                                {"stop_reason", "end_turn"},
                                {"content", json::array({{{"type", "text"}, {"text", "hi"}}})},
                                {"usage", {{"input_tokens", 1}, {"output_tokens", 1}}}};
  const json google_reply = {
      {"candidates", json::array({{{"content", {{"role", "model"}, {"parts", json::array({{{"text", "hi"}}})}}}}})}};
  struct Family {
    std::string provider;
    json reply;
  };
  const Family families[] = {{"openai", openai_reply}, {"anthropic", anthropic_reply}, {"google", google_reply}};

  FakeProvider official;
  for (const auto& f : families) official.queue({200, f.reply.dump()});
  ProcessRun node;
  node.argv = {"node", (js_dir / "clients.mjs").string(), official.origin(), "sk-1"};
  ProcessResult ran = run_process(node);
  ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;

  FakeProvider ours;
  HttpClient http;
  for (const auto& f : families) {
    ours.queue({200, f.reply.dump()});
    config::ProviderConfigInner settings;
    settings.model = "m1";
    settings.temperature = 0.7f;
    settings.endpoint = f.provider == "openai" ? ours.origin() + "/v1" : ours.origin();
    auto answer = request_ai_completion(http, f.provider, settings, "sk-1", Prompt{"SYS", "USER", 42});
    ASSERT_TRUE(answer) << f.provider << ": " << answer.error().message;
    EXPECT_EQ(*answer, "hi") << f.provider;
  }

  auto theirs = official.requests();
  auto mine = ours.requests();
  ASSERT_EQ(theirs.size(), 3u);
  ASSERT_EQ(mine.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(families[i].provider);
    const RecordedRequest& t = theirs[i];
    const RecordedRequest& m = mine[i];
    EXPECT_EQ(m.method, t.method);
    EXPECT_EQ(m.path, t.path);
    EXPECT_EQ(m.header("Content-Type").substr(0, 16), t.header("Content-Type").substr(0, 16));
    json their_body = json::parse(t.body);
    // The library sends an empty list of safety settings, which asks for the provider's defaults,
    // as sending none does.
    if (their_body.contains("safetySettings") && their_body["safetySettings"] == json::array())
      their_body.erase("safetySettings");
    EXPECT_EQ(rounded(json::parse(m.body)), rounded(their_body));
    if (families[i].provider == "openai") {
      EXPECT_EQ(m.header("Authorization"), t.header("Authorization"));
    } else if (families[i].provider == "anthropic") {
      // The engine sends the documented key header and the API version it was written against;
      // the library may send the key as a bearer token and a newer version.
      EXPECT_EQ(m.header("x-api-key"), "sk-1");
      EXPECT_TRUE(t.header("x-api-key") == "sk-1" || t.header("Authorization") == "Bearer sk-1");
      EXPECT_EQ(m.header("anthropic-version"), "2023-06-01");
      EXPECT_FALSE(t.header("anthropic-version").empty());
      EXPECT_FALSE(m.has_header("Authorization"));
    } else {
      // Google takes the key as a query parameter or as a header; the engine uses the former,
      // the library the latter. Either way it is the same key and nothing else carries it.
      EXPECT_EQ(m.query, "key=" + t.header("x-goog-api-key"));
      EXPECT_FALSE(m.has_header("Authorization"));
    }
  }
}

}  // namespace
}  // namespace ostrel::ai_engine::chat
