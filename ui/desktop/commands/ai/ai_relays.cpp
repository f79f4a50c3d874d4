/*
 * Relays the page's AI commands to the engine's AIService over gRPC. Each handler reads its
 * arguments by their camel-case keys, copies them into a request message, and passes answer_unary
 * the stub method with a small function that turns the reply into JSON. Nothing is interpreted or
 * kept here, so defaults for empty texts are the engine's business. The handlers dereference what
 * OSTREL_READ_ARG gave them without a check, and so rely on it leaving the function when a read
 * fails.
 */
#include "commands/ai/ai_relays.h"

#include "commands/answer.h"
#include "commands/ai/records.h"
#include "commands/record.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::ai {
namespace v1 = ::gitclient::v1;

namespace {

// Optional texts go out as the empty text when absent or null.
Result<std::string> text_or_empty(const Args& args, std::string_view key) {
  auto v = args.optional_text(key);
  // An error from the reader is passed on and not turned into the empty text; only a missing or
  // null value is.
  if (!v) return v.error();
  return v->value_or("");
}

Json success_message(bool success, const std::string& message) {
  Json out = Json::object();
  out["success"] = success;
  out["message"] = message;
  return out;
}

// A command whose one argument is "provider": the request naming that provider, sent to the engine.
template <class Req, class Resp, class Convert>
void answer_for_provider(AppState& app, CommandRequest& req,
                         grpc::Status (v1::AIService::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                         Convert&& convert) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(provider, args.text("provider"), req);
  Req request;
  request.set_provider(*provider);
  // The request and reply types are deduced from the stub method passed in, so the convert
  // function must accept that method's reply. Commands with a further argument, such as
  // start_browser_auth, build their request themselves.
  answer_unary(req.responder, *app.clients.ai, method, request, std::forward<Convert>(convert));
}

}  // namespace

void explain_code(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(code, args.text("code"), req);
  // Only the code is required. The engine receives "" whether context or provider was left out or
  // null, and cannot tell the two apart.
  OSTREL_READ_ARG(context, text_or_empty(args, "context"), req);
  OSTREL_READ_ARG(provider, text_or_empty(args, "provider"), req);
  v1::ExplainCodeRequest request;
  request.set_code(*code);
  request.set_context(*context);
  request.set_provider(*provider);
  answer_unary(req.responder, *app.clients.ai, &v1::AIService::Stub::ExplainCode, request,
               [](const v1::ExplainCodeResponse& r) {
                 // The double braces matter: the inner pair is read as a key and its value, making
                 // an object. A single pair of braces would make an array of two texts.
                 return Json{{"explanation", r.explanation()}};
               });
}

void generate_resolution(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  // All three versions must be given as texts, since a plain read is used and not the one that
  // fills in "".
  OSTREL_READ_ARG(base, args.text("baseCode"), req);
  OSTREL_READ_ARG(ours, args.text("oursCode"), req);
  OSTREL_READ_ARG(theirs, args.text("theirsCode"), req);
  OSTREL_READ_ARG(context, text_or_empty(args, "context"), req);
  OSTREL_READ_ARG(provider, text_or_empty(args, "provider"), req);
  v1::GenerateResolutionRequest request;
  request.set_base_code(*base);
  request.set_ours_code(*ours);
  request.set_theirs_code(*theirs);
  request.set_context(*context);
  request.set_provider(*provider);
  answer_unary(req.responder, *app.clients.ai, &v1::AIService::Stub::GenerateResolution, request,
               [](const v1::GenerateResolutionResponse& r) {
                 Json out = Json::object();
                 out["text"] = r.text();
                 out["code"] = r.code();
                 // The confidence is a 32-bit float. Stored directly it would widen to a double,
                 // and 0.1 would be written as 0.10000000149011612, so it goes through
                 // float32_json.
                 out["confidence"] = float32_json(r.confidence());
                 return out;
               });
}

void set_config(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(provider, args.text("provider"), req);
  // An absent key goes out as "", which alone does not say whether the stored key is meant to
  // change; update_api_key travels beside it for that and is false unless the caller sends true.
  OSTREL_READ_ARG(api_key, text_or_empty(args, "apiKey"), req);
  OSTREL_READ_ARG(model, args.text("model"), req);
  // Required and read as a float, the type of the request's field; there is no fallback for it
  // here, unlike the two flags further down.
  OSTREL_READ_ARG(temperature, args.value<float>("temperature"), req);
  OSTREL_READ_ARG(endpoint, args.text("endpoint"), req);
  OSTREL_READ_ARG(auth_mode, text_or_empty(args, "authMode"), req);
  OSTREL_READ_ARG(prompt_template, text_or_empty(args, "promptTemplate"), req);
  OSTREL_READ_ARG(is_default, args.optional_boolean("isDefault"), req);
  OSTREL_READ_ARG(update_api_key, args.optional_boolean("updateApiKey"), req);
  v1::AiConfigRequest request;
  request.set_provider(*provider);
  request.set_api_key(*api_key);
  request.set_model(*model);
  request.set_temperature(*temperature);
  request.set_endpoint(*endpoint);
  request.set_prompt_template(*prompt_template);
  request.set_is_default(is_default->value_or(false));
  request.set_update_api_key(update_api_key->value_or(false));
  request.set_auth_mode(*auth_mode);
  answer_unary(req.responder, *app.clients.ai, &v1::AIService::Stub::SetConfig, request,
               [](const v1::AiConfigResponse& r) { return success_message(r.success(), r.message()); });
}

void test_connection(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(provider, args.text("provider"), req);
  OSTREL_READ_ARG(api_key, text_or_empty(args, "apiKey"), req);
  // Model and endpoint may be left out here, while set_config demands both. The reply therefore
  // names the provider, model and endpoint that were resolved, so the page can show what was
  // really tried.
  OSTREL_READ_ARG(model, text_or_empty(args, "model"), req);
  OSTREL_READ_ARG(endpoint, text_or_empty(args, "endpoint"), req);
  OSTREL_READ_ARG(auth_mode, text_or_empty(args, "authMode"), req);
  v1::TestAiConnectionRequest request;
  request.set_provider(*provider);
  request.set_api_key(*api_key);
  request.set_model(*model);
  request.set_endpoint(*endpoint);
  request.set_auth_mode(*auth_mode);
  answer_unary(req.responder, *app.clients.ai, &v1::AIService::Stub::TestConnection, request,
               [](const v1::TestAiConnectionResponse& r) {
                 Json out = Json::object();
                 // A test that reached the engine but did not succeed is still an answered
                 // command: the page must look at ok, not just at whether the command failed.
                 out["ok"] = r.ok();
                 out["message"] = r.message();
                 out["resolved_provider"] = r.resolved_provider();
                 out["resolved_model"] = r.resolved_model();
                 out["resolved_endpoint"] = r.resolved_endpoint();
                 out["latency_ms"] = r.latency_ms();
                 return out;
               });
}

void get_auth_status(AppState& app, CommandRequest req) {
  answer_for_provider(app, req, &v1::AIService::Stub::GetAuthStatus, [](const v1::GetAiAuthStatusResponse& r) {
    // Filled by position: two texts, then the three flags pending, authenticated and has_api_key,
    // then four texts. Swapping two neighbours of one type still compiles and mislabels them, so a
    // change to the record's member order must be repeated here.
    return to_json(AiAuthStatusPayload{r.provider(), r.auth_mode(), r.pending(), r.authenticated(), r.has_api_key(),
                                       r.message(), r.account_label(), r.auth_state(), r.token_persistence()});
  });
}

void logout_auth(AppState& app, CommandRequest req) {
  // The same success and message shape as set_config answers with.
  answer_for_provider(app, req, &v1::AIService::Stub::LogoutAuth,
                      [](const v1::LogoutAiAuthResponse& r) { return success_message(r.success(), r.message()); });
}

// Only starts the sign-in: the engine waits for the browser on its own, so the client's lock is
// held just for this call.
void start_browser_auth(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(provider, args.text("provider"), req);
  OSTREL_READ_ARG(auth_mode, text_or_empty(args, "authMode"), req);
  v1::StartAiBrowserAuthRequest request;
  request.set_provider(*provider);
  request.set_auth_mode(*auth_mode);
  answer_unary(req.responder, *app.clients.ai, &v1::AIService::Stub::StartBrowserAuth, request,
               [](const v1::StartAiBrowserAuthResponse& r) {
                 // The reply holds the address to open but no sign-in state; the pending and
                 // authenticated flags come from get_auth_status.
                 Json out = Json::object();
                 out["ok"] = r.ok();
                 out["message"] = r.message();
                 out["auth_url"] = r.auth_url();
                 return out;
               });
}

void generate_commit_message(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  // The diff text is required under the key "diffSummary"; template and provider may be left out
  // and then go as "".
  OSTREL_READ_ARG(diff, args.text("diffSummary"), req);
  OSTREL_READ_ARG(prompt_template, text_or_empty(args, "promptTemplate"), req);
  OSTREL_READ_ARG(provider, text_or_empty(args, "provider"), req);
  v1::GenerateCommitMessageRequest request;
  request.set_diff_summary(*diff);
  request.set_prompt_template(*prompt_template);
  request.set_provider(*provider);
  answer_unary(req.responder, *app.clients.ai, &v1::AIService::Stub::GenerateCommitMessage, request,
               [](const v1::GenerateCommitMessageResponse& r) {
                 return Json{{"message", r.message()}};
               });
}

void get_config(AppState& app, CommandRequest req) {
  // Takes no arguments, so an empty request is sent and req.args is never read.
  answer_unary(req.responder, *app.clients.ai, &v1::AIService::Stub::GetConfig, v1::GetAiConfigRequest(),
               [](const v1::GetAiConfigResponse& r) {
                 // Begins as an array, so that no configured provider gives [] and not null.
                 Json providers = Json::array();
                 // Each record is filled by position, like the one in get_auth_status, and has to
                 // follow the record's member order. It carries has_api_key as a flag; the key
                 // itself is not among the values copied.
                 for (const auto& p : r.configured_providers())
                   providers.push_back(to_json(AiProviderConfigPayload{
                       p.provider(), p.model(), p.temperature(), p.endpoint(), p.auth_mode(), p.prompt_template(),
                       p.has_api_key(), p.auth_account_label(), p.auth_state(), p.token_persistence()}));
                 Json out = Json::object();
                 out["configured_providers"] = std::move(providers);
                 out["default_provider"] = r.default_provider();
                 return out;
               });
}

void list_models(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  // The provider must be named, but key, endpoint and sign-in mode may be left out, so models can
  // be asked for with values not yet passed to set_config.
  OSTREL_READ_ARG(provider, args.text("provider"), req);
  OSTREL_READ_ARG(api_key, text_or_empty(args, "apiKey"), req);
  OSTREL_READ_ARG(endpoint, text_or_empty(args, "endpoint"), req);
  OSTREL_READ_ARG(auth_mode, text_or_empty(args, "authMode"), req);
  v1::ListAiModelsRequest request;
  request.set_provider(*provider);
  request.set_api_key(*api_key);
  request.set_endpoint(*endpoint);
  request.set_auth_mode(*auth_mode);
  answer_unary(req.responder, *app.clients.ai, &v1::AIService::Stub::ListModels, request,
               [](const v1::ListAiModelsResponse& r) {
                 Json models = Json::array();
                 // The names are copied one by one in the engine's order; an empty list stays []
                 // and the accompanying message is passed on with it.
                 for (const auto& m : r.models()) models.push_back(m);
                 Json out = Json::object();
                 out["models"] = std::move(models);
                 out["resolved_provider"] = r.resolved_provider();
                 out["resolved_endpoint"] = r.resolved_endpoint();
                 out["from_network"] = r.from_network();
                 out["message"] = r.message();
                 return out;
               });
}

}  // namespace ostrel::desktop::commands::ai
