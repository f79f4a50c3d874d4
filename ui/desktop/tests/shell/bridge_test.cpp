// The command bridge in the real view: page script calls the real core through the window, and
// git on the same repository is the oracle.
#include <fstream>
#include <set>

#include "shell/bridge.h"
#include "shell_fixture.h"

namespace ostrel::desktop::test {
namespace {

// Scripts run in a real window call commands through the page's bridge, and the answer comes back
// to the test as JSON holding either a value or an error. One application window serves the whole
// suite, so each test that needs a repository makes its own under a separate name, and page
// globals set by one test stay visible to later ones. Events go the other way: the test or the
// core emits, page listeners collect into a global, and the test pumps the window until they show
// up. BridgeMessageText needs no window and feeds the message reader directly.
class ShellBridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The display has to be there before the window is created.
    ensure_display();
    app_ = new AppInWindow();
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  // A fatal failure here keeps the test body from running, so the bodies may use app_ without
  // checking it.
  void SetUp() override { ASSERT_TRUE(app_ && app_->ready()); }
  static AppInWindow* app_;
};
AppInWindow* ShellBridge::app_ = nullptr;

std::set<std::string> git_status_paths(AppInWindow& app, const std::filesystem::path& repo) {
  std::set<std::string> paths;
  // Without this untracked setting git would fold a new directory into one entry instead of naming
  // its files.
  std::istringstream lines(app.git(repo, {"status", "--porcelain", "--untracked-files=all"}));
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 3) paths.insert(line.substr(3));
  return paths;
}

TEST_F(ShellBridge, OpenAndStatusAnswerAsGitSees) {
  auto repo = app_->make_repo("r1");
  std::ofstream(repo / "a.txt") << "two\n";
  std::ofstream(repo / "new.txt") << "new\n";
  Json opened = page_invoke(app_->window(), js("rpc_repo_open"), "{path: " + js(repo.string()) + "}");
  ASSERT_TRUE(opened.contains("value")) << opened.dump();
  // The open reply spells the key repo_id, while the status reply and the arguments use repoId.
  std::string id = opened["value"]["repo_id"];
  Json status = page_invoke(app_->window(), js("rpc_repo_get_status"), "{repoId: " + js(id) + "}");
  ASSERT_TRUE(status.contains("value")) << status.dump();
  std::set<std::string> paths;
  for (const auto& change : status["value"]["changes"]) paths.insert(change["path"].get<std::string>());
  EXPECT_EQ(paths, git_status_paths(*app_, repo));
  EXPECT_EQ(status["value"]["repoId"], id);
}

// The application's refusals arrive as {code, message, reason}, the page script's own checks of a
// call it never sends included.
TEST_F(ShellBridge, RefusalsArriveWithTheirCodes) {
  // name_js and args_js are JavaScript source, not values, so a case can pass a number as the name
  // or a cyclic object as the arguments. An empty error means that any non-empty message will do.
  struct Case {
    std::string name_js, args_js, code, error;
    bool error_is_prefix = false;
  };
  // The NUL cases give their lengths, as a plain literal would stop at the NUL: 19 letters, the
  // NUL and x make 21, and "Command " and " not found" bring that to 39. For the depth case the
  // sent text starts {"repoId":"x","deep": which is 21 characters. The object is level 1 and the
  // first bracket, at column 22, is level 2, so level 257 falls on column 277.
  std::vector<Case> cases = {
      {js("rpc_no_such_command"), "{}", "Unimplemented", "Command rpc_no_such_command not found"},
      {js("rpc_stage "), "{}", "Unimplemented", "Command rpc_stage  not found"},
      // A name is taken whole: neither a NUL nor a line break ends it early.
      {js(std::string("rpc_repo_get_status\0x", 21)), "{}", "Unimplemented",
       std::string("Command rpc_repo_get_status\0x not found", 39)},
      {js("rpc_repo_get_status\nx"), "{}", "Unimplemented", "Command rpc_repo_get_status\nx not found"},
      {js("\nrpc_repo_get_status"), "{}", "Unimplemented", "Command \nrpc_repo_get_status not found"},
      {js("rpc_repo_get_status"), "{}", "InvalidArgument", ""},  // the core's missing-key text, checked below
      {"42", "{}", "InvalidArgument", "invoke needs the command name as text"},
      {js("rpc_repo_get_status"), "[1]", "InvalidArgument", "invoke needs the arguments as an object"},
      {js("rpc_repo_get_status"), "'text'", "InvalidArgument", "invoke needs the arguments as an object"},
      {js("rpc_repo_get_status"), "null", "InvalidArgument", "invoke needs the arguments as an object"},
      // What JSON.stringify refuses (a BigInt, a cycle) is never sent; the engine's text follows.
      {js("rpc_repo_get_status"), "{n: 1n}", "InvalidArgument", "the arguments are not JSON: ", true},
      {js("rpc_repo_get_status"), "(() => { const o = {}; o.self = o; return o; })()", "InvalidArgument",
       "the arguments are not JSON: ", true},
      {js("rpc_repo_get_status"), "{repoId: 'x', deep: JSON.parse('['.repeat(300) + ']'.repeat(300))}",
       "InvalidArgument", "nesting deeper than 256 levels at line 1, column 277"},
      {js("shell:set_title"), "{}", "PermissionDenied", "Shell operation shell:set_title is not allowed"},
      {js("shell:execute"), "{program: 'sh'}", "PermissionDenied", "Shell operation shell:execute is not allowed"},
      {js("shell:updater_check"), "{}", "Unavailable", "Updater is not available"},
      {js("shell:open_url"), "{url: 'file:///etc/passwd'}", "PermissionDenied", ""},
  };
  for (const auto& c : cases) {
    Json answer = page_invoke(app_->window(), c.name_js, c.args_js);
    ASSERT_TRUE(answer.contains("error")) << c.name_js << " " << answer.dump();
    ASSERT_EQ(answer["type"], "object") << c.name_js << " " << answer.dump();
    EXPECT_EQ(answer["error"]["code"], c.code) << c.name_js << " " << answer.dump();
    // The key is checked too: none of these refusals carries a reason.
    EXPECT_TRUE(answer["error"]["reason"].is_null()) << c.name_js;
    std::string message = answer["error"]["message"];
    if (c.error_is_prefix) {
      // There must be more than the prefix, but the rest is the engine's wording and is not
      // compared.
      EXPECT_GT(message.size(), c.error.size()) << answer.dump();
      EXPECT_TRUE(message.starts_with(c.error)) << answer.dump();
    } else if (!c.error.empty()) {
      EXPECT_EQ(message, c.error) << c.name_js;
    } else {
      EXPECT_FALSE(message.empty()) << c.name_js;
    }
  }
  // This is the case left open in the table: the message has to name the key that was not given.
  Json missing = page_invoke(app_->window(), js("rpc_repo_get_status"), "{}");
  EXPECT_NE(missing["error"]["message"].get<std::string>().find("missing required key repoId"), std::string::npos)
      << missing.dump();
}

// A text posted to the handler straight, as any script of the page could: the arguments go
// through the reader's bounds before a command sees them.
TEST(BridgeMessageText, ArgumentsWithinTheReadersBounds) {
  struct Case {
    const char* name;
    std::string args;
    std::string error;    // empty: read
    std::string read_as;  // the arguments as read, when read
  };
  // A repeated key keeps its first place but takes its last value. In the deep case {"d": is 5
  // characters, so the bracket at column 6 is level 2 and level 257 is at column 261. With 100000
  // levels, a reader that recursed without a bound could run out of stack.
  const Case cases[] = {
      {"keys in their order", R"({"b":1,"a":[2]})", "", R"({"b":1,"a":[2]})"},
      {"a repeated key keeps its last value", R"({"a":1,"b":0,"a":2})", "", R"({"a":2,"b":0})"},
      {"nested 100k deep", R"({"d":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "nesting deeper than 256 levels at line 1, column 261", ""},
      {"bad UTF-8", "{\"a\":\"\xff\"}", "invoke needs the arguments as an object", ""},
      {"over-long UTF-8", "{\"a\":\"\xc0\xaf\"}", "invoke needs the arguments as an object", ""},
      {"a lone surrogate escaped", R"({"a":"\ud800"})", "invoke needs the arguments as an object", ""},
      {"trailing text", R"({"a":1} {})", "invoke needs the arguments as an object", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A message is the arguments, a line break, then the name. Compact JSON holds no raw line
    // break, so the first one can end the arguments even if the name contains another.
    auto message = shell::read_bridge_message(c.args + "\nrpc_x");
    if (c.error.empty()) {
      ASSERT_TRUE(message.ok()) << message.error().message;
      EXPECT_EQ(message->name, "rpc_x");
      EXPECT_EQ(message->args.dump(), c.read_as);
    } else {
      ASSERT_FALSE(message.ok());
      EXPECT_EQ(message.error().code, ErrorCode::kInvalidArgument);
      EXPECT_EQ(message.error().message, c.error);
    }
  }
}

TEST_F(ShellBridge, ShellOperationsTheNameAndVersion) {
  Json info = page_invoke(app_->window(), js("shell:app_info"), "{}");
  EXPECT_EQ(info["value"]["name"], "Ostrel") << info.dump();
  EXPECT_EQ(info["value"]["version"], "0.1.0") << info.dump();
}

TEST_F(ShellBridge, TwoCallsAtOnceEachGetTheirAnswer) {
  auto repo = app_->make_repo("r2");
  Json opened = page_invoke(app_->window(), js("rpc_repo_open"), "{path: " + js(repo.string()) + "}");
  std::string id = opened["value"]["repo_id"];
  // The failing call catches its own rejection and turns it into text. Otherwise Promise.all would
  // reject as a whole and the status answer would be lost.
  Json both = page_value(app_->window(),
                         "const b = window.__OSTREL_BRIDGE__;"
                         "const [s, e] = await Promise.all([b.invoke('rpc_repo_get_status', {repoId: " +
                             js(id) +
                             "}), b.invoke('rpc_no_such', {}).catch((x) => 'rejected: ' + x.code + ' ' + x.message)]);"
                             "return {status: s.repoId, other: e};");
  EXPECT_EQ(both["status"], id);
  EXPECT_EQ(both["other"], "rejected: Unimplemented Command rpc_no_such not found");
}

TEST_F(ShellBridge, StatusEventsFollowAnOutsideEdit) {
  auto repo = app_->make_repo("r3");
  Json opened = page_invoke(app_->window(), js("rpc_repo_open"), "{path: " + js(repo.string()) + "}");
  std::string id = opened["value"]["repo_id"];
  // The list and the remover are kept on window because later scripts, run separately, need them.
  // Listening starts before subscribing, so no early event is missed.
  page_value(app_->window(),
             "window.__seen = []; window.__stop = window.__OSTREL_BRIDGE__.listen('status:update', (p) => "
             "window.__seen.push(p)); return null;");
  Json subscribed = page_invoke(app_->window(), js("subscribe_status"), "{repoId: " + js(id) + "}");
  ASSERT_TRUE(subscribed.contains("value")) << subscribed.dump();
  // Written only after the subscription is confirmed, so the change is one the subscription should
  // report.
  std::ofstream(repo / "outside.txt") << "edited outside\n";
  bool arrived = app_->window().pump_until(
      [&] {
        auto seen = app_->window().run_script("return window.__seen.some((p) => p.repoId === " + js(id) +
                                                  " && (p.changes || []).some((c) => c.path === 'outside.txt'));",
                                              5s);
        return seen && *seen == "true";
      },
      30s);
  EXPECT_TRUE(arrived);
  // The remover stops delivery.
  page_value(app_->window(), "window.__stop(); window.__seen = []; return null;");
  // The emit itself must succeed, or an empty list afterwards would prove nothing about the
  // remover.
  ASSERT_TRUE(app_->window().events().emit("status:update", Json{{"repoId", id}}));
  // The condition is never true, so this simply pumps for 300 ms to give a wrong delivery time to
  // arrive.
  app_->window().pump_until([] { return false; }, 300ms);
  EXPECT_EQ(page_value(app_->window(), "return window.__seen.length;"), 0);
}

TEST_F(ShellBridge, EventPayloadsArriveUnchangedFromAnyThread) {
  page_value(
      app_->window(),
      "window.__got = []; window.__OSTREL_BRIDGE__.listen('test:text', (p) => window.__got.push(p)); return null;");
  // Each text would break or run if it were pasted unescaped into a script: quotes, a closing
  // script tag, the two Unicode line separators, a backslash and template syntax.
  std::vector<std::string> texts = {"say \"hi\" and 'bye'", "</script><script>window.__pwned = 1</script>",
                                    "line\u2028separator\u2029", "back\\slash ${x} `tick`"};
  std::thread sender([&] {
    for (const auto& t : texts) (void)app_->window().events().emit("test:text", Json{{"text", t}});
    (void)app_->window().events().emit("test:text", Json{{"text", std::string("bad \xff\xfe bytes")}});
  });
  // The window is not pumped during the join, so emit must return without waiting for this thread.
  sender.join();
  ASSERT_TRUE(app_->window().pump_until(
      [&] {
        auto n = app_->window().run_script("return window.__got.length;", 5s);
        // One more than the texts, for the payload with bad bytes.
        return n && *n == std::to_string(texts.size() + 1);
      },
      10s));
  Json got = page_value(app_->window(), "return window.__got.map((p) => p.text);");
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(got[i], texts[i]);
  // The two invalid bytes each become one U+FFFD, written here as its three UTF-8 bytes.
  EXPECT_EQ(got[texts.size()], "bad \xef\xbf\xbd\xef\xbf\xbd bytes");
  EXPECT_EQ(page_value(app_->window(), "return window.__pwned === undefined;"), true);
}

}  // namespace
}  // namespace ostrel::desktop::test
