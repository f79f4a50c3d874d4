// The engine as a program against the real credential service over a real Secret Service (the
// test runs under a private session bus with an unlocked keyring) and a loopback provider.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/testing/other_user.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/common/unique_fd.h"
#include "support/fake_provider.h"
#include "signin/pkce.h"
#include "support/processes.h"

namespace ostrel::ai_engine {
namespace {

namespace v1 = ::gitclient::v1;
using ostrel::testing::free_loopback_port;
using ostrel::testing::TempDir;
using ostrel::testing::wait_for_loopback_port;
using testing::Child;
using testing::FakeProvider;

constexpr char kToken[] = "ai-engine-test-token-7c2e";
constexpr char kKey[] = "sk-live-SECRET-4242";

// Runs during static initialisation, before main, so the token is in the environment before a test
// starts a child or opens a channel.
const bool token_set = [] {
  setenv("OSTREL_SERVICE_TOKEN", kToken, 1);
  return true;
}();

// Started on a run directory another user made first, with their socket where the credential
// service's would be, the engine stops on the folder before it connects there.
TEST(EngineStart, ARunDirectoryAnotherUserMadeStopsItBeforeTheCredentialServiceIsReached) {
  if (!ostrel::testing::can_act_as_other_user()) GTEST_SKIP() << "acting as another user needs root";
  TempDir tmp;
  const std::filesystem::path shared = tmp.path / "shared";  // as /tmp: everybody's, sticky
  std::filesystem::create_directories(shared);
  // World-writable lets the other user create a directory here; the sticky bit keeps users from
  // removing or renaming each other's entries.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  // The other user also needs search permission on the parent to reach the shared folder at all.
  ASSERT_EQ(::chmod(tmp.path.c_str(), 0755), 0);
  const std::filesystem::path run = shared / "run";
  // The directories are made while acting as the other user, so that they are owned by that user;
  // ownership is what the engine is expected to object to.
  ASSERT_TRUE(ostrel::testing::as_other_user([&] {
    return ::mkdir(run.c_str(), 0777) == 0 && ::mkdir((run / "services").c_str(), 0777) == 0 &&
           ::mkdir((run / "security").c_str(), 0777) == 0;
  }));
  // A listener that would accept a connection, so that zero connections means the engine never
  // tried, not that it tried and failed.
  ostrel::testing::ForeignListener theirs((run / "services" / "cred.sock").string(), 0);
  ASSERT_TRUE(theirs.bound());
  Child engine({OSTREL_AI_ENGINE_BIN}, {"OSTREL_RUN_DIR=" + run.string(), "OSTREL_CRED_ADDR", "OSTREL_AI_ENGINE_ADDR"},
               tmp.path / "engine.log");
  // The engine is expected to end by itself with a failure status; the connection count is read
  // after that, when it can no longer grow.
  EXPECT_EQ(engine.wait(), 1);
  theirs.stop();
  EXPECT_EQ(theirs.connections(), 0);
  const std::string log = read_file(tmp.path / "engine.log").value_or("");
  EXPECT_NE(log.find("Error: run directory " + run.string() + " is owned by another user\n"), std::string::npos) << log;
}

// Runs one credential service and one engine on a shared run directory and talks to the engine
// over gRPC. SetUp starts just the credential service; a test calls start_engine itself, because
// it may first have to place a configuration file or choose extra environment entries. client_ and
// engine_ are null until then.
class EngineWithKeyring : public ::testing::Test {
 protected:
  void SetUp() override { start_cred({}); }

  // Returns void because the fatal assertion needs it. Such a failure leaves this helper only, but
  // since SetUp calls it, GoogleTest then skips the test body too.
  void start_cred(std::vector<std::string> extra_env) {
    std::vector<std::string> env = {"OSTREL_RUN_DIR=" + run_.path.string(),
                                    "OSTREL_CRED_ADDR=127.0.0.1:" + std::to_string(cred_port_)};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    cred_ = std::make_unique<Child>(std::vector<std::string>{OSTREL_CRED_BIN}, env, run_.path / "cred.log");
    ASSERT_TRUE(wait_for_loopback_port(cred_port_));
  }

  void start_engine(std::vector<std::string> extra_env = {}) {
    // A new port for every start, which is why the client is built again below: a channel from an
    // earlier start would still point at the old port.
    engine_port_ = free_loopback_port();
    // Debug level matters to the tests that search the log for secrets; at a higher level, lines
    // that leak one might not be written.
    std::vector<std::string> env = {"OSTREL_RUN_DIR=" + run_.path.string(), "SPDLOG_LEVEL=debug",
                                    "OSTREL_CRED_ADDR=http://127.0.0.1:" + std::to_string(cred_port_),
                                    "OSTREL_AI_ENGINE_ADDR=http://127.0.0.1:" + std::to_string(engine_port_)};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    engine_ = std::make_unique<Child>(std::vector<std::string>{OSTREL_AI_ENGINE_BIN}, env, log_path());
    ASSERT_TRUE(wait_for_loopback_port(engine_port_));
    client_ = std::make_unique<AiServiceClient>(make_backend_channel("127.0.0.1:" + std::to_string(engine_port_)));
  }

  // Needs an engine that is already started. The credential service keeps running and the run
  // directory stays, so what the new engine knows comes from those two. Extra environment entries
  // of the first start are not passed on.
  void restart_engine() {
    engine_->stop();
    start_engine();
  }

  std::filesystem::path log_path() const { return run_.path / "engine.log"; }
  std::filesystem::path config_file() const { return run_.path / "ai_config.json"; }

  // The reply is optional for callers that look at the status alone; gRPC still needs a message to
  // fill, hence the local one. A ClientContext serves a single call, so each helper makes its own.
  grpc::Status set_config(v1::AiConfigRequest req, v1::AiConfigResponse* reply = nullptr) {
    v1::AiConfigResponse ignored;
    grpc::ClientContext ctx;
    return client_->stub().SetConfig(&ctx, req, reply ? reply : &ignored);
  }

  v1::GetAiConfigResponse get_config() {
    v1::GetAiConfigResponse reply;
    grpc::ClientContext ctx;
    EXPECT_TRUE(client_->stub().GetConfig(&ctx, {}, &reply).ok());
    return reply;
  }

  // An empty provider asks for the saved default. With this diff and template the prompt has to
  // come out as \"Write it: + added line\", which the tests look for in the provider's request.
  grpc::Status commit_message(const std::string& provider, v1::GenerateCommitMessageResponse* reply) {
    v1::GenerateCommitMessageRequest req;
    req.set_provider(provider);
    req.set_diff_summary("+ added line");
    req.set_prompt_template("Write it: {{diff}}");
    grpc::ClientContext ctx;
    return client_->stub().GenerateCommitMessage(&ctx, req, reply);
  }

  // What the credential service holds under `id`, asked directly as another client would.
  grpc::Status reveal(const std::string& id, std::string* secret) {
    CredentialServiceClient cred(make_backend_channel("127.0.0.1:" + std::to_string(cred_port_)));
    v1::RevealCredentialRequest req;
    req.set_id(id);
    v1::CredentialSecret answer;
    grpc::ClientContext ctx;
    // The caller's string is overwritten on failure too, so check the status before using it.
    auto st = cred.stub().RevealCredential(&ctx, req, &answer);
    *secret = answer.secret();
    return st;
  }

  // Declared first and so destroyed last: the client goes before the engine, the engine before the
  // credential service, and the directory with their files after them all.
  TempDir run_;
  int cred_port_ = free_loopback_port();
  int engine_port_ = 0;
  std::unique_ptr<Child> cred_;
  std::unique_ptr<Child> engine_;
  std::unique_ptr<AiServiceClient> client_;
};

// A valid save request apart from the endpoint. The capitals in the provider and the spaces around
// the key are deliberate: tests expect openai and the bare key back, which shows that both are
// normalised. An empty endpoint selects the provider's default.
v1::AiConfigRequest openai_request(const std::string& endpoint) {
  v1::AiConfigRequest req;
  req.set_provider("OpenAI");
  req.set_model("gpt-test");
  req.set_temperature(0.5f);
  req.set_endpoint(endpoint);
  req.set_api_key(std::string("  ") + kKey + " ");
  req.set_update_api_key(true);
  return req;
}

TEST_F(EngineWithKeyring, KeyLivesInTheCredentialServiceAndReachesOnlyTheProvider) {
  FakeProvider fake;
  fake.reply_with({200, R"({"choices":[{"message":{"content":" feat: add line "}}]})"});
  start_engine();

  v1::AiConfigResponse saved;
  ASSERT_TRUE(set_config(openai_request(fake.origin()), &saved).ok());
  EXPECT_TRUE(saved.success());
  EXPECT_EQ(saved.message(), "AI configuration saved successfully.");

  std::string stored;
  // The id is built from the normalised provider name, so OpenAI in the request is found under
  // ai-openai.
  ASSERT_TRUE(reveal("ai-openai", &stored).ok());
  EXPECT_EQ(stored, kKey);
  auto file = read_file(config_file());
  ASSERT_TRUE(file);
  // Searching for the prefix catches a shortened or masked copy of the key as well as the whole
  // one.
  EXPECT_EQ(file->find("sk-live"), std::string::npos);
  auto doc = nlohmann::json::parse(*file);
  EXPECT_EQ(doc["default_provider"], "openai");
  EXPECT_EQ(doc["providers"]["openai"]["auth_mode"], "api_key");

  v1::GenerateCommitMessageResponse reply;
  auto st = commit_message("openai", &reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  // The provider's answer had a space on both sides; the engine trims it.
  EXPECT_EQ(reply.message(), "feat: add line");
  auto sent = fake.requests().back();
  // The saved endpoint was a bare origin, so the engine has added the whole path.
  EXPECT_EQ(sent.path, "/v1/chat/completions");
  EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + kKey);
  auto body = nlohmann::json::parse(sent.body);
  EXPECT_EQ(body["model"], "gpt-test");
  EXPECT_EQ(body["max_tokens"], 180);
  EXPECT_EQ(body["messages"][1]["content"], "Write it: + added line");

  // A restart rebuilds what GetConfig reports from the file and the credential service.
  restart_engine();
  auto config = get_config();
  ASSERT_EQ(config.configured_providers_size(), 1);
  const auto& p = config.configured_providers(0);
  EXPECT_EQ(p.provider(), "openai");
  EXPECT_TRUE(p.has_api_key());
  EXPECT_EQ(p.auth_state(), "ready");
  EXPECT_EQ(p.token_persistence(), "persisted");
  EXPECT_FLOAT_EQ(p.temperature(), 0.5f);
  // No provider is named, so this succeeds only if the default was restored from the file and the
  // key can still be fetched after the restart.
  ASSERT_TRUE(commit_message("", &reply).ok());

  // The engine is stopped before its log is read, so that the search covers everything it wrote,
  // shutdown included.
  engine_->stop();
  auto log = read_file(log_path());
  ASSERT_TRUE(log);
  // A positive check first: without it, an empty log would pass the search for the key below.
  EXPECT_NE(log->find("ai-engine listening"), std::string::npos) << "debug logging was not on";
  EXPECT_EQ(log->find("sk-live"), std::string::npos) << *log;
}

TEST_F(EngineWithKeyring, RefusedSettingsChangeNothing) {
  start_engine();
  // A good save comes first, so there is a real file that a refused request could damage.
  ASSERT_TRUE(set_config(openai_request("https://api.example.com")).ok());
  const auto before = read_file(config_file());

  struct Case {
    const char* name;
    v1::AiConfigRequest req;
    grpc::StatusCode code;
  };
  std::vector<Case> cases;
  // In turn: a foreign scheme, plain HTTP beyond loopback, user info in the address, and a key in
  // the query.
  for (const char* bad : {"ftp://127.0.0.1/v1", "http://192.0.2.10/v1", "https://u:p@api.example.com",
                          "https://api.example.com/v1?key=abc"}) {
    cases.push_back({bad, openai_request(bad), grpc::StatusCode::INVALID_ARGUMENT});
  }
  // NaN compares false with both ends of a range, so a check written as \"below the minimum or
  // above the maximum\" would let it through.
  auto nan = openai_request("");
  nan.set_temperature(std::numeric_limits<float>::quiet_NaN());
  cases.push_back({"NaN temperature", nan, grpc::StatusCode::INVALID_ARGUMENT});
  for (const auto& c : cases) {
    auto st = set_config(c.req);
    EXPECT_EQ(st.error_code(), c.code) << c.name << ": " << st.error_message();
    // The whole content is compared, so a refused request may not even rewrite the file with other
    // formatting.
    EXPECT_EQ(read_file(config_file()), before) << c.name;
  }

  auto blank = openai_request("");
  blank.set_provider("anthropic");
  // Spaces count as no key: the request asks for a key update, and the save is refused instead of
  // storing a blank one.
  blank.set_api_key("   ");
  auto st = set_config(blank);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "anthropic requires a non-empty API key before saving.");

  v1::GenerateCommitMessageResponse reply;
  // A provider the engine knows but has no key for is told apart from a name it does not know,
  // which gives NOT_FOUND below.
  st = commit_message("anthropic", &reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(st.error_message(), "anthropic requires an API key before generating a commit message.");
  st = commit_message("nobody", &reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(st.error_message(), "Provider 'nobody' not configured");
}

// The file repeats a key, which many JSON parsers accept by quietly keeping one value. The engine
// has to treat it as unreadable, start with no providers, and set the file aside when the next
// save needs its name.
TEST_F(EngineWithKeyring, AnUnreadableConfigurationFileSurvivesTheNextSave) {
  EXPECT_TRUE(
      write_file_atomic(config_file(), "{\"default_provider\": \"x\", \"default_provider\": \"y\"}", 0600).ok());
  start_engine();
  EXPECT_EQ(get_config().configured_providers_size(), 0);
  ASSERT_TRUE(set_config(openai_request("")).ok());
  // The name is matched by prefix because what follows it is not fixed. Exactly one copy is
  // expected, with its bytes unchanged.
  int kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(run_.path)) {
    if (e.path().filename().string().rfind("ai_config.json.unreadable-", 0) == 0) {
      ++kept;
      EXPECT_EQ(*read_file(e.path()), "{\"default_provider\": \"x\", \"default_provider\": \"y\"}");
    }
  }
  EXPECT_EQ(kept, 1);
}

TEST_F(EngineWithKeyring, ModelDiscoveryAndConnectionTestSendTheStoredKeyOnlyToTheStoredEndpoint) {
  FakeProvider stored, other;
  // Six entries leave two models: gpt-a is trimmed and its repeat dropped, while the number, the
  // bare string and the empty id are skipped.
  stored.reply_with({200, R"({"data":[{"id":" gpt-a "},{"id":"gpt-b"},{"id":"gpt-a"},{"id":7},"x",{"id":""}]})"});
  start_engine();
  // Saved as a full chat URL, so discovery has to derive /v1/models from it rather than append to
  // it.
  ASSERT_TRUE(set_config(openai_request(stored.origin() + "/v1/chat/completions")).ok());

  // Expects an OK status every time: discovery reports a missing key or an unsupported provider in
  // the reply, through from_network and message.
  auto list = [&](v1::ListAiModelsRequest req) {
    v1::ListAiModelsResponse reply;
    grpc::ClientContext ctx;
    auto st = client_->stub().ListModels(&ctx, req, &reply);
    EXPECT_TRUE(st.ok()) << st.error_message();
    return reply;
  };
  v1::ListAiModelsRequest req;
  req.set_provider(" OpenAI ");
  auto found = list(req);
  EXPECT_TRUE(found.from_network());
  EXPECT_EQ(std::vector<std::string>(found.models().begin(), found.models().end()),
            (std::vector<std::string>{"gpt-a", "gpt-b"}));
  EXPECT_EQ(found.resolved_endpoint(), stored.origin() + "/v1/models");
  EXPECT_EQ(found.message(), "Discovered 2 live models.");
  EXPECT_EQ(stored.requests().back().method, "GET");
  EXPECT_EQ(stored.requests().back().header("Authorization"), std::string("Bearer ") + kKey);

  // The request names another address and brings no key. The stored key belongs to the stored
  // endpoint, so it is not used, and the other server must see no request whatever.
  req.set_endpoint(other.origin());
  auto refused = list(req);
  EXPECT_FALSE(refused.from_network());
  EXPECT_EQ(refused.message(), "openai requires an API key before discovering models.");
  EXPECT_TRUE(other.requests().empty());

  // The reply still shows the resolved endpoint, and there the key sent with the request has to be
  // masked.
  v1::ListAiModelsRequest google;
  google.set_provider("google");
  google.set_api_key("g-key");
  auto none = list(google);
  EXPECT_EQ(none.message(), "Live model discovery is not available for this provider yet.");
  EXPECT_NE(none.resolved_endpoint().find("key=<hidden>"), std::string::npos) << none.resolved_endpoint();

  // The model field is preferred to name, name serves when model is absent, and a blank name is
  // dropped: m1 and n2 remain.
  other.reply_with({200, R"({"models":[{"model":"m1","name":"n1"},{"name":"n2"},{"name":" "}]})"});
  v1::ListAiModelsRequest local;
  local.set_provider("local");
  local.set_endpoint(other.origin() + "/v1");
  auto local_models = list(local);
  EXPECT_EQ(std::vector<std::string>(local_models.models().begin(), local_models.models().end()),
            (std::vector<std::string>{"m1", "n2"}));
  EXPECT_EQ(other.requests().back().path, "/api/tags");
  // The openai key is stored at this point, so a mix-up between providers would show as a header
  // here.
  EXPECT_FALSE(other.requests().back().has_header("Authorization"));

  // The counterpart of the refusal above: with a key of its own the request may go to another
  // address, and that key, trimmed, is the one sent.
  other.reply_with({200, R"({"choices":[{"message":{"content":"READY"}}]})"});
  v1::TestAiConnectionRequest probe;
  probe.set_provider("openai");
  probe.set_endpoint(other.origin());
  probe.set_api_key(" own-key ");
  v1::TestAiConnectionResponse tested;
  grpc::ClientContext ctx;
  ASSERT_TRUE(client_->stub().TestConnection(&ctx, probe, &tested).ok());
  EXPECT_TRUE(tested.ok());
  EXPECT_EQ(tested.message(), "Connection OK: READY");
  // The request names no model, so the saved one is used although endpoint and key are the
  // caller's.
  EXPECT_EQ(tested.resolved_model(), "gpt-test");
  EXPECT_EQ(other.requests().back().header("Authorization"), "Bearer own-key");
  EXPECT_EQ(nlohmann::json::parse(other.requests().back().body)["max_tokens"], 12);

  // A blank provider fails the call itself instead of being explained in a reply, so this one
  // bypasses the helper that expects OK.
  v1::ListAiModelsRequest blank;
  blank.set_provider("  ");
  v1::ListAiModelsResponse ignored;
  grpc::ClientContext blank_ctx;
  auto st = client_->stub().ListModels(&blank_ctx, blank, &ignored);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "AI provider is required to test the connection.");
}

TEST_F(EngineWithKeyring, LogoutOfAProviderDeletesItsKeyAndKeepsItsSettings) {
  start_engine();
  auto req = openai_request("https://api.example.com");
  req.set_provider("anthropic");
  ASSERT_TRUE(set_config(req).ok());
  std::string secret;
  // The key is shown to exist first; otherwise the NOT_FOUND after the logout would prove nothing.
  ASSERT_TRUE(reveal("ai-anthropic", &secret).ok());
  const auto before = read_file(config_file());

  v1::LogoutAiAuthRequest logout;
  logout.set_provider("Anthropic");
  v1::LogoutAiAuthResponse out;
  grpc::ClientContext ctx;
  ASSERT_TRUE(client_->stub().LogoutAuth(&ctx, logout, &out).ok());
  EXPECT_EQ(out.message(), "Signed out from ChatGPT successfully.");
  EXPECT_EQ(reveal("ai-anthropic", &secret).error_code(), grpc::StatusCode::NOT_FOUND);
  // Logout touches the credential alone; model, endpoint and the other settings stay byte for
  // byte.
  EXPECT_EQ(read_file(config_file()), before);

  v1::GetAiAuthStatusRequest status_req;
  status_req.set_provider("anthropic");
  v1::GetAiAuthStatusResponse status;
  grpc::ClientContext status_ctx;
  ASSERT_TRUE(client_->stub().GetAuthStatus(&status_ctx, status_req, &status).ok());
  EXPECT_EQ(status.auth_state(), "signed_out");
  EXPECT_EQ(status.token_persistence(), "none");
  EXPECT_FALSE(status.has_api_key());

  // Being signed out is remembered by the running engine and not written to the file, so after a
  // restart the same provider reads as unconfigured.
  restart_engine();
  grpc::ClientContext after_ctx;
  ASSERT_TRUE(client_->stub().GetAuthStatus(&after_ctx, status_req, &status).ok());
  EXPECT_EQ(status.auth_state(), "unconfigured");
  EXPECT_EQ(status.message(), "Authentication is not configured yet.");
}

// A loopback authorization server: the authorize page checks the client, the redirect address,
// the S256 challenge and the state, then sends the browser to the callback with a code; the
// token endpoint checks the verifier and answers both grants.
class FakeAuthServer {
 public:
  // The redirect address is compared as an exact string, so it must be known before the engine
  // starts; the fixture picks its callback port up front for that reason.
  FakeAuthServer(std::string id_token, std::string redirect_uri)
      : id_token_(std::move(id_token)), redirect_uri_(std::move(redirect_uri)) {
    server_.Get("/oauth/authorize", [this](const httplib::Request& req, httplib::Response& res) {
      // An S256 challenge is a SHA-256 digest in unpadded base64url: 32 bytes are 256 bits, which
      // at 6 bits a character take 43.
      bool ok =
          req.get_param_value("client_id") == "test-client" && req.get_param_value("redirect_uri") == redirect_uri_ &&
          req.get_param_value("code_challenge_method") == "S256" &&
          req.get_param_value("code_challenge").size() == 43 && req.get_param_value("state").rfind("ostrel-", 0) == 0;
      if (!ok) {
        res.status = 400;
        return;
      }
      // Handlers run on the server's own threads. The challenge is kept under the lock for the
      // token request that follows.
      std::lock_guard lock(mu_);
      challenge_ = req.get_param_value("code_challenge");
      res.status = 302;
      res.set_header("Location",
                     req.get_param_value("redirect_uri") + "?code=the-code&state=" + req.get_param_value("state"));
    });
    server_.Post("/oauth/token", [this](const httplib::Request& req, httplib::Response& res) {
      auto form = signin::parse_form(req.body);
      std::lock_guard lock(mu_);
      // Recorded before it is judged, so refused attempts count too, and a test that expects two
      // grants also rules out retries.
      grants_.push_back(form["grant_type"]);
      // Hashing the verifier again must give the challenge from the authorize step, which ties the
      // two requests to one sign-in.
      if (form["grant_type"] == "authorization_code" && form["code"] == "the-code" &&
          signin::code_challenge(form["code_verifier"]) == challenge_ && form["client_id"] == "test-client") {
        res.set_content(
            nlohmann::json{{"access_token", "at-1"}, {"id_token", id_token_}, {"refresh_token", "rt-1"}}.dump(),
            "application/json");
      } else if (form["grant_type"] == "urn:ietf:params:oauth:grant-type:token-exchange" &&
                 form["subject_token"] == id_token_ && form["requested_token"] == "openai-api-key") {
        // The second grant trades the id token handed out by the first for an API key.
        res.set_content(R"({"data":{"api_key":"sk-from-exchange"}})", "application/json");
      } else {
        res.status = 400;
        res.set_content("bad grant", "text/plain");
      }
    });
    // Binding happens before the thread starts, so port_ is set and origin() is valid as soon as
    // the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks, hence the thread. The constructor then waits until the server
    // runs, so that a test ending early does not reach stop() before listening has begun.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~FakeAuthServer() {
    // Stop has to come before join, since the thread returns only when listening ends.
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy taken under the lock, so the caller can read it while handlers go on adding.
  std::vector<std::string> grants() {
    std::lock_guard lock(mu_);
    return grants_;
  }

 private:
  std::string id_token_;
  std::string redirect_uri_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Guards challenge_ and grants_; the two strings above are set in the constructor and only read
  // afterwards.
  std::mutex mu_;
  std::string challenge_;
  std::vector<std::string> grants_;
};

// Header and claims in base64url, then a dot with nothing after it: the signature part of a token
// with alg none is empty.
std::string unsigned_jwt(const nlohmann::json& claims) {
  return ostrel::base64url_encode(R"({"alg":"none"})") + "." + ostrel::base64url_encode(claims.dump()) + ".";
}

// Each sign-in listens on a callback port of its own, so that suites side by side never meet on
// the product's fixed one.
class BrowserSignIn : public EngineWithKeyring {
 protected:
  // Hands back the raw status for tests that expect a refusal; start() wraps it for those that
  // need the sign-in to begin.
  grpc::Status try_start(v1::StartAiBrowserAuthResponse* reply) {
    v1::StartAiBrowserAuthRequest req;
    req.set_provider(" OpenAI ");
    req.set_auth_mode("chatgpt_codex");
    grpc::ClientContext ctx;
    return client_->stub().StartBrowserAuth(&ctx, req, reply);
  }
  v1::StartAiBrowserAuthResponse start() {
    v1::StartAiBrowserAuthResponse reply;
    auto st = try_start(&reply);
    EXPECT_TRUE(st.ok()) << st.error_message();
    return reply;
  }
  // The engine with the fake sign-in service and this test's callback port.
  void start_signin_engine(const FakeAuthServer& auth, const std::string& client_id = "test-client") {
    start_engine({"OSTREL_OPENAI_AUTH_BASE_URL=" + auth.origin(), "OSTREL_OPENAI_CHATGPT_CLIENT_ID=" + client_id,
                  "OSTREL_OPENAI_CALLBACK_PORT=" + std::to_string(callback_port_)});
  }
  // Must equal what the engine sends, to the letter: FakeAuthServer refuses the authorize request
  // otherwise.
  std::string redirect_uri() const { return "http://localhost:" + std::to_string(callback_port_) + "/auth/callback"; }
  // Plays the browser: opens the authorize address and follows its redirect to the callback.
  std::string browse(const std::string& auth_url) {
    // Skips past \"://\" to the first slash of the path, so the part before it, with host and
    // port, can open the client and the rest is the request target.
    auto path_start = auth_url.find('/', auth_url.find("://") + 3);
    httplib::Client auth(auth_url.substr(0, path_start));
    // httplib does not follow redirects unless told to, so the 302 itself arrives here and its
    // Location can be read.
    auto first = auth.Get(auth_url.substr(path_start));
    if (!first || first->status != 302) return "authorize refused";
    std::string location = first->get_header_value("Location");
    httplib::Client callback("127.0.0.1", callback_port_);
    auto page = callback.Get(location.substr(location.find("/auth/callback")));
    return page ? page->body : "no callback listener";
  }
  v1::GetAiAuthStatusResponse status_after_pending() {
    v1::GetAiAuthStatusResponse status;
    // Up to 200 rounds with 50 ms between them, about ten seconds. If the sign-in is still pending
    // then, the last status is returned and the caller's check of the state fails.
    for (int i = 0; i < 200; ++i) {
      v1::GetAiAuthStatusRequest req;
      req.set_provider("openai");
      grpc::ClientContext ctx;
      EXPECT_TRUE(client_->stub().GetAuthStatus(&ctx, req, &status).ok());
      if (!status.pending()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
  }
  int callback_port_ = free_loopback_port();
};

TEST_F(BrowserSignIn, FullFlowStoresTheExchangedKeyAndTheSession) {
  // The organization sits in a nested claim here; another test puts it at the top level, and both
  // have to be found. The email has spaces around it that the account label must lose.
  FakeAuthServer auth(
      unsigned_jwt({{"email", " me@example.com "}, {"https://api.openai.com/auth", {{"organization_id", "org-1"}}}}),
      redirect_uri());
  // The spaces around the client id must be trimmed by the engine, because the fake server
  // compares it exactly.
  start_signin_engine(auth, " test-client ");
  auto started = start();
  EXPECT_EQ(started.message(), "OpenAI browser sign-in started.");
  EXPECT_NE(started.auth_url().find("redirect_uri=http%3A%2F%2Flocalhost%3A" + std::to_string(callback_port_) +
                                    "%2Fauth%2Fcallback"),
            std::string::npos);
  EXPECT_NE(started.auth_url().find("scope=openid+profile+email"), std::string::npos);
  // A second start during a pending sign-in returns the same address. A new one would carry
  // another state and challenge and strand the page the user already has open.
  auto again = start();
  EXPECT_EQ(again.auth_url(), started.auth_url());
  EXPECT_EQ(again.message(), "Waiting for your ChatGPT browser authorization\u2026");

  EXPECT_NE(browse(started.auth_url()).find("OpenAI sign-in complete"), std::string::npos);
  auto status = status_after_pending();
  EXPECT_EQ(status.auth_state(), "ready") << status.message();
  EXPECT_EQ(status.message(), "Signed in with ChatGPT successfully.");
  EXPECT_EQ(status.account_label(), "me@example.com");
  EXPECT_EQ(status.token_persistence(), "persisted");
  std::string secret;
  ASSERT_TRUE(reveal("ai-openai", &secret).ok());
  EXPECT_EQ(secret, "sk-from-exchange");
  // Two credentials result from one sign-in: the exchanged API key under the provider's id and the
  // session with its refresh token under another.
  ASSERT_TRUE(reveal("ai-openai-chatgpt-session", &secret).ok());
  EXPECT_EQ(nlohmann::json::parse(secret)["refresh_token"], "rt-1");
  // One authorization code and one token exchange, and nothing repeated.
  EXPECT_EQ(auth.grants().size(), 2u);
  auto file = read_file(config_file());
  EXPECT_EQ(file->find("sk-from"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(*file)["providers"]["openai"]["auth_account_label"], "me@example.com");

  engine_->stop();
  auto log = read_file(log_path());
  // Covers the exchanged key, the authorization code and both session tokens, with debug logging
  // on.
  for (const char* secret_text : {"sk-from-exchange", "the-code", "at-1", "rt-1"})
    EXPECT_EQ(log->find(secret_text), std::string::npos) << secret_text;
}

// A credential service without any Secret Service: the key is kept for this run only.
class BrowserSignInWithoutStorage : public BrowserSignIn {
 protected:
  // Replaces the base SetUp instead of extending it, so the credential service is started once,
  // with this environment.
  void SetUp() override {
    start_cred({"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR=/nonexistent-ostrel-runtime"});
  }
};

TEST_F(BrowserSignInWithoutStorage, TheKeyIsKeptForTheSessionOnly) {
  FakeAuthServer auth(unsigned_jwt({{"email", "me@example.com"}, {"organization_id", "org-1"}}), redirect_uri());
  start_signin_engine(auth);
  // The page is not checked; what matters is the state the engine reaches after the callback.
  browse(start().auth_url());
  auto status = status_after_pending();
  EXPECT_EQ(status.auth_state(), "ready_session_only") << status.message();
  EXPECT_EQ(status.token_persistence(), "session_only");
  EXPECT_NE(status.message().find("Native secure storage is unavailable"), std::string::npos) << status.message();
}

// Without an organization the engine obtains no API key, yet the sign-in is not reported as a
// plain failure: the state is degraded, and the account label falls back to the subject because
// there is no email.
TEST_F(BrowserSignIn, WithoutAnOrganizationTheSignInIsDegraded) {
  FakeAuthServer auth(unsigned_jwt({{"sub", "user-1"}}), redirect_uri());
  start_signin_engine(auth);
  browse(start().auth_url());
  auto status = status_after_pending();
  EXPECT_EQ(status.auth_state(), "degraded");
  EXPECT_NE(status.message().find("does not include an organization_id"), std::string::npos) << status.message();
  EXPECT_EQ(status.account_label(), "user-1");
  std::string secret;
  EXPECT_EQ(reveal("ai-openai", &secret).error_code(), grpc::StatusCode::NOT_FOUND);
}

TEST_F(BrowserSignIn, LogoutWhilePendingEndsTheSignInAndFreesThePort) {
  FakeAuthServer auth(unsigned_jwt({{"sub", "user-1"}}), redirect_uri());
  start_signin_engine(auth);
  auto started = start();
  v1::LogoutAiAuthRequest logout;
  logout.set_provider("openai");
  v1::LogoutAiAuthResponse out;
  grpc::ClientContext ctx;
  ASSERT_TRUE(client_->stub().LogoutAuth(&ctx, logout, &out).ok());
  // The listener closes some time after the logout has answered, so the port is polled, up to 100
  // times 20 ms or about two seconds.
  bool freed = false;
  for (int i = 0; i < 100 && !freed; ++i) {
    freed = !ostrel::testing::loopback_port_open(callback_port_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(freed);
  auto status = status_after_pending();
  EXPECT_EQ(status.auth_state(), "signed_out");
  // Unlike a second start during a pending sign-in, this one must give a new address. It also
  // needs the same callback port, so it shows that the port can be bound again.
  auto restarted = start();
  EXPECT_NE(restarted.auth_url(), started.auth_url());
}

// The callback port beside another listener, a bad setting, and the default that the provider's
// registered redirect names. The default port may be free or held by someone else on this machine;
// either way the engine tries that port alone.
TEST_F(BrowserSignIn, TheCallbackPortComesFromTheSettingOrElseIsTheRegisteredOne) {
  FakeAuthServer auth(unsigned_jwt({{"sub", "user-1"}}), redirect_uri());
  UniqueFd holder(::socket(AF_INET, SOCK_STREAM, 0));
  // Holds the port until the end of the test, so the engine started with this number cannot bind
  // it.
  const int held = ostrel::testing::listen_on_loopback(holder.fd);
  const std::string reserve_failure =
      "Failed to reserve localhost:" + std::to_string(held) + " for ChatGPT sign-in callback: ";
  struct Case {
    std::string value;
    std::string message_start;  // of the FAILED_PRECONDITION; empty: the sign-in starts
  };
  // One port in use, one with trailing letters, one above 65535, and 0, which is valid and leaves
  // the choice to the system.
  for (const Case& c : {
           Case{std::to_string(held), reserve_failure},
           Case{"14x", "OSTREL_OPENAI_CALLBACK_PORT is not a port number: \"14x\""},
           Case{"70000", "OSTREL_OPENAI_CALLBACK_PORT is not a port number: \"70000\""},
           Case{"0", ""},
       }) {
    SCOPED_TRACE(c.value);
    start_engine({"OSTREL_OPENAI_AUTH_BASE_URL=" + auth.origin(), "OSTREL_OPENAI_CHATGPT_CLIENT_ID=test-client",
                  "OSTREL_OPENAI_CALLBACK_PORT=" + c.value});
    v1::StartAiBrowserAuthResponse reply;
    auto st = try_start(&reply);
    if (c.message_start.empty()) {
      // 0: the system picks the port, and the redirect names the one it picked.
      ASSERT_TRUE(st.ok()) << st.error_message();
      // In the encoded address %3A is the colon and %2F the slash, so this rules out a redirect to
      // port 0, which no browser could follow.
      EXPECT_EQ(reply.auth_url().find("localhost%3A0%2F"), std::string::npos) << reply.auth_url();
      EXPECT_NE(reply.auth_url().find("redirect_uri=http%3A%2F%2Flocalhost%3A"), std::string::npos);
    } else {
      EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
      EXPECT_EQ(st.error_message().rfind(c.message_start, 0), 0u) << st.error_message();
      if (c.message_start == reserve_failure) {
        EXPECT_TRUE(
            st.error_message().ends_with(". Close other Codex/Ostrel sign-in flows or free that port and try again."))
            << st.error_message();
      }
    }
    // Stopped before the next round because start_engine creates the new Child before the
    // assignment drops the old one; two engines would otherwise overlap on one run directory.
    engine_->stop();
  }

  // A blank setting counts as none, unlike the malformed values above, and selects the default
  // port.
  start_engine({"OSTREL_OPENAI_AUTH_BASE_URL=" + auth.origin(), "OSTREL_OPENAI_CHATGPT_CLIENT_ID=test-client",
                "OSTREL_OPENAI_CALLBACK_PORT=  "});
  v1::StartAiBrowserAuthResponse reply;
  auto st = try_start(&reply);
  // Which branch runs depends on the machine. Both name 1455, so an engine that quietly moved to
  // another port would fail either way.
  if (st.ok()) {
    EXPECT_NE(reply.auth_url().find("redirect_uri=http%3A%2F%2Flocalhost%3A1455%2Fauth%2Fcallback&"), std::string::npos)
        << reply.auth_url();
  } else {
    EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    EXPECT_EQ(st.error_message().rfind("Failed to reserve localhost:1455 for ChatGPT sign-in callback: ", 0), 0u)
        << st.error_message();
  }
  // Gone with the engine, so that the port is free again at once.
  engine_->stop();
}

}  // namespace
}  // namespace ostrel::ai_engine
