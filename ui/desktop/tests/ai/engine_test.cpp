// The AI commands against the real AI engine behind the gateway, with a loopback provider of the
// test's own: a settings save and a generation end to end, the browser sign-in start refused
// for anything but its one provider, and calls handed to the engine one at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;

// Answers every chat request with one completion after `delay`, counting how many it serves at once.
class ChatProvider {
 public:
  // Binds first, so `port_` is known before the thread starts listening, and returns once the
  // server runs, so a caller can use `endpoint()` at once.
  explicit ChatProvider(std::chrono::milliseconds delay) : delay_(delay) {
    server_.Post(".*", [this](const httplib::Request&, httplib::Response& res) {
      int now = ++active_;
      // Raises `most_` to `now` unless another handler has already stored as much. A failed
      // exchange reloads `seen`, so the loop ends either when this thread's value is stored or
      // when a value at least as large is found.
      for (int seen = most_; now > seen && !most_.compare_exchange_weak(seen, now);) {}
      ++served_;
      // Holds the request while it is counted as active, so that calls sent side by side overlap
      // here and show in `most_`.
      std::this_thread::sleep_for(delay_);
      // Counted out before the handler returns, and so before the answer is sent. Done later, a
      // caller that waits for each answer could have its next request counted together with this
      // one.
      --active_;
      res.set_content(R"({"choices":[{"message":{"role":"assistant","content":"Add the parser"}}]})",
                      "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~ChatProvider() {
    // Stopping makes `listen_after_bind` return, which lets the join finish; a thread still
    // joinable when destroyed would end the process.
    server_.stop();
    thread_.join();
  }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions"; }
  // The highest count since the provider was built. It is not reset between tests, so it covers
  // all of the suite's requests so far.
  int most_at_once() const { return most_; }
  int served() const { return served_; }

 private:
  httplib::Server server_;
  std::chrono::milliseconds delay_;
  // Atomic because the server runs handlers on several threads while the test thread reads the
  // counts.
  std::atomic<int> active_{0}, most_{0}, served_{0};
  int port_ = 0;
  std::thread thread_;
};

class AiEngineCommands : public SessionSuite {
 protected:
  // Builds one session and one provider for the whole suite, with the bundle's engine entry linked
  // to the binary named by OSTREL_AI_ENGINE_BIN. The old entry is removed first because
  // `create_symlink` fails on a name already taken.
  static void SetUpTestSuite() {
    session = std::make_unique<Session>([](BundleStack& stack) {
      fs::remove(stack.bundle / "ostrel-ai-engine");
      fs::create_symlink(env_or_empty("OSTREL_AI_ENGINE_BIN"), stack.bundle / "ostrel-ai-engine");
    });
    provider = new ChatProvider(std::chrono::milliseconds(150));
  }
  static void TearDownTestSuite() {
    delete provider;
    session.reset();
  }
  static ChatProvider* provider;
};
ChatProvider* AiEngineCommands::provider = nullptr;

TEST_F(AiEngineCommands, SettingsAndAGenerationGoThroughTheRealEngine) {
  Session& s = *session;
  Reply set = s.call("rpc_ai_set_config", Json{{"provider", "local"},
                                               {"model", "llama3"},
                                               {"temperature", 0.7},
                                               {"endpoint", provider->endpoint()},
                                               {"isDefault", true}});
  ASSERT_TRUE(set.ok()) << *set.error;
  EXPECT_EQ(set.result["success"], true);
  // The engine keeps what the command sent: 0.7 stays 0.7, not its single-precision neighbour.
  std::string stored = read_file(s.stack().run / "ai_config.json");
  // The comma closes the number, so a longer one such as 0.70000001 would not match.
  EXPECT_THAT(stored, HasSubstr("\"temperature\": 0.7,"));
  Reply config = s.call("rpc_ai_get_config", Json::object());
  ASSERT_TRUE(config.ok()) << *config.error;
  EXPECT_EQ(config.result["default_provider"], "local");
  EXPECT_EQ(config.result["configured_providers"][0]["temperature"].dump(), "0.7");

  Reply msg = s.call("rpc_ai_generate_commit_message", Json{{"diffSummary", "+parser.c"}, {"provider", "local"}});
  ASSERT_TRUE(msg.ok()) << *msg.error;
  // Compares the whole object, so an extra field in the result fails too.
  EXPECT_EQ(msg.result, Json({{"message", "Add the parser"}}));
}

TEST_F(AiEngineCommands, CallsReachTheEngineOneAtATime) {
  Session& s = *session;
  // Saves its own settings, so the test does not depend on another one having run first.
  ASSERT_TRUE(s.call("rpc_ai_set_config", Json{{"provider", "local"},
                                               {"model", "llama3"},
                                               {"temperature", 0.2},
                                               {"endpoint", provider->endpoint()},
                                               {"isDefault", true}})
                  .ok());
  // The provider is shared by the suite and may already have served requests, so the count below
  // is a difference.
  int before = provider->served();
  std::vector<std::pair<std::string, Json>> calls;
  for (int i = 0; i < 4; ++i)
    calls.emplace_back("rpc_ai_explain_code",
                       Json{{"code", "int x = " + std::to_string(i) + ";"}, {"provider", "local"}});
  for (const Reply& r : s.call_together(calls)) {
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_EQ(r.result["explanation"], "Add the parser");
  }
  EXPECT_EQ(provider->served() - before, 4);
  // Each request is held for 150 ms, so the four take at least 600 ms one after another; two let
  // through together would raise this to 2.
  EXPECT_EQ(provider->most_at_once(), 1);
}

TEST_F(AiEngineCommands, BrowserSignInStartsOnlyForItsOneProvider) {
  Session& s = *session;
  // The provider alone is not enough, with the mode left out or null, and the right mode does not
  // help another provider.
  const Json refused[] = {
      Json{{"provider", "openai"}},
      Json{{"provider", "openai"}, {"authMode", nullptr}},
      Json{{"provider", "anthropic"}, {"authMode", "chatgpt_codex"}},
  };
  for (const auto& args : refused) {
    Reply r = s.call("rpc_ai_start_browser_auth", args);
    ASSERT_FALSE(r.ok()) << args.dump();
    EXPECT_EQ(r.code, "FailedPrecondition");
    EXPECT_THAT(*r.error, HasSubstr("Browser sign-in is currently available only for OpenAI ChatGPT/Codex auth."));
  }
  // Without a provider the call fails while its arguments are read, so the text is the argument
  // error and not the engine's refusal.
  Reply no_provider = s.call("rpc_ai_start_browser_auth", Json{{"authMode", "chatgpt_codex"}});
  ASSERT_FALSE(no_provider.ok());
  EXPECT_EQ(*no_provider.error,
            "invalid args `provider` for command `rpc_ai_start_browser_auth`: command "
            "rpc_ai_start_browser_auth missing required key provider");
}

}  // namespace
}  // namespace ostrel::desktop::test
