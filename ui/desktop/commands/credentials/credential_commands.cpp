/*
 * Runs the stored-credential commands against the credential service and shapes what comes back.
 * Save and delete make the call themselves, because a successful change must be followed by a
 * refresh of the forge adapters before the answer goes out; list and the storage probe leave both
 * call and answer to answer_unary. Entries pass through map_credential_entry wherever they are
 * returned, and it carries no secret. Only reveal puts a secret in its answer, beside the entry.
 */
#include "commands/credentials/credential_commands.h"

#include "commands/answer.h"
#include "commands/forge/refresh.h"
#include "commands/credentials/records.h"
#include "commands/record.h"
#include "ostrel/common/text.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::credentials {
namespace v1 = ::gitclient::v1;

namespace {

// Moves the text out of the message when it holds more than white space. The text is not trimmed:
// " git " keeps its spaces, while "  " gives nothing.
std::optional<std::string> present_text(std::string* text) {
  if (is_blank(*text)) return std::nullopt;
  return std::move(*text);
}

// Refreshes the adapters after a change; a failure is only recorded, the change stands.
void refresh_after_change(AppState& app, std::string_view warning) {
  if (auto r = forge::refresh_forge_adapters(app.clients); !r) forge::log_warning(warning, r.error().message);
}

}  // namespace

void save(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(input, Args(req.args, req.name).record<CredentialInputPayload>("input", "CredentialInputPayload"),
                  req);
  // Refused before a request exists, so a blank label or secret does not reach the service.
  if (is_blank(input->label) || is_blank(input->secret))
    return req.responder.fail(invalid_argument_failure("Label and secret are required"));
  v1::SaveCredentialRequest request;
  auto* c = request.mutable_credential();
  // An absent id, service or host is sent as an empty text.
  c->set_id(input->id.value_or(""));
  c->set_label(input->label);
  c->set_username(input->username);
  c->set_kind(static_cast<v1::CredentialKind>(input->kind));
  c->set_service(input->service.value_or(""));
  c->set_host(input->host.value_or(""));
  request.set_secret(input->secret);
  auto r = unary_call(*app.clients.credential, &v1::CredentialService::Stub::SaveCredential, request);
  // Overwrites the request's copy of the secret with zero bytes. It stands before the failure
  // check so that it happens on both outcomes, and after the call, which still needs the text.
  request.mutable_secret()->assign(request.secret().size(), '\0');
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  refresh_after_change(app, "Credential saved but forge adapters could not be refreshed");
  // Moving out of the result is possible because the failure case has already returned.
  req.responder.ok(to_json(map_credential_entry(std::move(std::get<v1::CredentialMetadata>(r)))));
}

void remove(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(id, args.text("id"), req);
  v1::DeleteCredentialRequest request;
  request.set_id(*id);
  auto r = unary_call(*app.clients.credential, &v1::CredentialService::Stub::DeleteCredential, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  refresh_after_change(app, "Credential deleted but forge adapters could not be refreshed");
  // The service answers a delete with the entry's metadata, so the interface learns what was
  // removed.
  req.responder.ok(to_json(map_credential_entry(std::move(std::get<v1::CredentialMetadata>(r)))));
}

void list(AppState& app, CommandRequest req) {
  answer_unary(req.responder, *app.clients.credential, &v1::CredentialService::Stub::ListCredentials,
               v1::ListCredentialsRequest(), [](const v1::ListCredentialsResponse& reply) {
                 Json out = Json::array();
                 // The reply is const here, so each item is copied into the mapper's by-value
                 // parameter.
                 for (const auto& item : reply.items()) out.push_back(to_json(map_credential_entry(item)));
                 return out;
               });
}

void reveal(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(id, args.text("id"), req);
  v1::RevealCredentialRequest request;
  request.set_id(*id);
  auto r = unary_call(*app.clients.credential, &v1::CredentialService::Stub::RevealCredential, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  auto& reply = std::get<v1::CredentialSecret>(r);
  // Reading an unset message field would give an entry of empty values, so its absence is reported
  // as an internal error instead.
  if (!reply.has_credential())
    return req.responder.fail(failure_of(ErrorCode::kInternal, "Missing credential payload"));
  Json out = Json::object();
  // Only the credential is moved out; the secret is a separate field of the reply and is still
  // whole for the next line.
  out["entry"] = to_json(map_credential_entry(std::move(*reply.mutable_credential())));
  out["secret"] = reply.secret();
  req.responder.ok(std::move(out));
}

void storage_status(AppState& app, CommandRequest req) {
  answer_unary(req.responder, *app.clients.credential, &v1::CredentialService::Stub::GetCredentialStorageStatus,
               v1::GetCredentialStorageStatusRequest(), [](const v1::CredentialStorageStatus& reply) {
                 Json out = Json::object();
                 out["available"] = reply.available();
                 out["message"] = reply.message();
                 // The key is left out altogether when there is no detail to show.
                 if (!is_blank(reply.detail())) out["detail"] = reply.detail();
                 return out;
               });
}

// Takes the message by value so that its texts can be moved out: save, delete and reveal give up
// their reply, while list passes a copy.
CredentialEntryPayload map_credential_entry(v1::CredentialMetadata m) {
  CredentialEntryPayload out;
  out.id = std::move(*m.mutable_id());
  out.label = std::move(*m.mutable_label());
  out.username = std::move(*m.mutable_username());
  out.kind = static_cast<std::int32_t>(m.kind());
  out.created_at_unix = m.created_at_unix();
  out.updated_at_unix = m.updated_at_unix();
  out.service = present_text(m.mutable_service());
  out.host = present_text(m.mutable_host());
  return out;
}

}  // namespace ostrel::desktop::commands::credentials
