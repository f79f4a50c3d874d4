#include "credentials/secret_store.h"

#include <nlohmann/json.hpp>

#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"

namespace ostrel::ai_engine::credentials {
namespace {

namespace v1 = ::gitclient::v1;

Error from_status(const grpc::Status& st) {
  std::string message = st.error_message();
  if (st.error_code() == grpc::StatusCode::UNAVAILABLE && message.empty()) message = "channel unavailable";
  return Error{static_cast<ErrorCode>(st.error_code()), message};
}

// Waits for the channel, then runs one call under the client's lock.
template <class F>
Result<> call(CredentialServiceClient& cred, F&& f) {
  grpc::Status st = cred.call([&](CredentialServiceClient::Stub& stub) -> grpc::Status {
    auto deadline = std::chrono::system_clock::now() + kReadyWait;
    if (!cred.channel()->WaitForConnected(deadline)) {
      return grpc::Status(grpc::StatusCode::UNKNOWN,
                          "Service was not ready: the credential service did not answer within " +
                              std::to_string(kReadyWait.count()) + " s");
    }
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    return f(stub, ctx);
  });
  if (!st.ok()) return from_status(st);
  return success();
}

v1::SaveCredentialRequest save_request(std::string id, std::string label, std::string username, std::string secret) {
  v1::SaveCredentialRequest req;
  auto* meta = req.mutable_credential();
  meta->set_id(std::move(id));
  meta->set_label(std::move(label));
  meta->set_username(std::move(username));
  meta->set_kind(v1::CREDENTIAL_KIND_TOKEN);
  req.set_secret(std::move(secret));
  return req;
}

Result<> save(CredentialServiceClient& cred, const v1::SaveCredentialRequest& req, const char* missing_id_text) {
  v1::CredentialMetadata saved;
  auto r = call(cred, [&](auto& stub, grpc::ClientContext& ctx) { return stub.SaveCredential(&ctx, req, &saved); });
  if (!r) return r;
  if (is_blank(saved.id())) return internal_error(missing_id_text);
  return success();
}

Result<std::optional<std::string>> reveal(CredentialServiceClient& cred, const std::string& id) {
  v1::RevealCredentialRequest req;
  req.set_id(id);
  v1::CredentialSecret secret;
  auto r = call(cred, [&](auto& stub, grpc::ClientContext& ctx) { return stub.RevealCredential(&ctx, req, &secret); });
  if (!r) {
    if (r.error().code == ErrorCode::kNotFound) return std::optional<std::string>();
    return r.error();
  }
  return std::optional<std::string>(secret.secret());
}

Result<> remove(CredentialServiceClient& cred, const std::string& id) {
  v1::DeleteCredentialRequest req;
  req.set_id(id);
  v1::CredentialMetadata removed;
  auto r = call(cred, [&](auto& stub, grpc::ClientContext& ctx) { return stub.DeleteCredential(&ctx, req, &removed); });
  if (!r && r.error().code == ErrorCode::kNotFound) return success();
  return r;
}

}  // namespace

std::string key_credential_id(std::string_view provider) { return "ai-" + std::string(provider); }

Result<std::string> get_ai_api_key(CredentialServiceClient& cred, std::string_view provider) {
  auto r = reveal(cred, key_credential_id(provider));
  if (!r) return r.error();
  if (!*r) return not_found("credential not found");
  return std::move(**r);
}

Result<> store_ai_api_key(CredentialServiceClient& cred, std::string_view provider, std::string_view secret) {
  std::string p(provider);
  return save(cred, save_request("ai-" + p, "ai_key_" + p, p + "_user", std::string(trim_unicode_white_space(secret))),
              "Credential service did not return a saved AI token id.");
}

Result<> delete_ai_api_key(CredentialServiceClient& cred, std::string_view provider) {
  return remove(cred, key_credential_id(provider));
}

std::string serialize_session(const StoredOpenAiBrowserAuthSession& s) {
  nlohmann::ordered_json j;
  j["access_token"] = s.access_token;
  j["id_token"] = s.id_token;
  j["refresh_token"] = s.refresh_token;
  j["account_label"] = s.account_label;
  j["last_token_exchange_error"] = s.last_token_exchange_error;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<StoredOpenAiBrowserAuthSession> parse_session(std::string_view text) {
  auto doc = ostrel::json::parse_strict(text);
  if (!doc) return internal_error("Failed to parse stored OpenAI auth session: " + doc.error().message);
  if (!doc->is_object()) return internal_error("Failed to parse stored OpenAI auth session: not an object");
  StoredOpenAiBrowserAuthSession s;
  for (auto [name, field] : {std::pair{"access_token", &s.access_token}, std::pair{"id_token", &s.id_token},
                             std::pair{"refresh_token", &s.refresh_token}, std::pair{"account_label", &s.account_label},
                             std::pair{"last_token_exchange_error", &s.last_token_exchange_error}}) {
    auto it = doc->find(name);
    if (it == doc->end())
      return internal_error(std::string("Failed to parse stored OpenAI auth session: missing field `") + name + "`");
    if (!it->is_string())
      return internal_error(std::string("Failed to parse stored OpenAI auth session: `") + name + "` must be a string");
    *field = it->get<std::string>();
  }
  return s;
}

Result<std::optional<StoredOpenAiBrowserAuthSession>> load_openai_auth_session(CredentialServiceClient& cred) {
  auto r = reveal(cred, kSessionCredentialId);
  if (!r) return r.error();
  if (!*r) return std::optional<StoredOpenAiBrowserAuthSession>();
  auto s = parse_session(**r);
  if (!s) return s.error();
  return std::optional(std::move(s).value());
}

Result<> store_openai_auth_session(CredentialServiceClient& cred, const StoredOpenAiBrowserAuthSession& session) {
  return save(cred,
              save_request(kSessionCredentialId, "openai_chatgpt_session", "openai_chatgpt_session",
                           serialize_session(session)),
              "Credential service did not return a saved OpenAI auth session id.");
}

Result<> delete_openai_auth_session(CredentialServiceClient& cred) { return remove(cred, kSessionCredentialId); }

}  // namespace ostrel::ai_engine::credentials
