/*
 * Carries identity and signing settings between the interface and the repository service. Each
 * handler reads its arguments, fills one request and leaves the call and the answer to
 * answer_unary. Both calls come back as the same response type, so map_config_payload shapes the
 * answer to a read and to a change alike. No settings are held here between commands.
 */
#include "commands/config/identity_config.h"

#include "commands/answer.h"

namespace ostrel::desktop::commands::config {
namespace v1 = ::gitclient::v1;

namespace {

// Matches the scope exactly, so "Global" or " global" is refused with the message listing the
// accepted words; a failure to read the argument is passed on as it is.
Result<v1::ConfigScope> read_scope(const Args& args, const std::string& command) {
  auto text = args.text("scope");
  if (!text) return text.error();
  if (*text == "global") return v1::CONFIG_SCOPE_GLOBAL;
  if (*text == "repository") return v1::CONFIG_SCOPE_REPOSITORY;
  return Error{ErrorCode::kInvalidArgument,
               arg_error("scope", command, "unknown variant `" + *text + "`, expected `global` or `repository`")};
}

}  // namespace

void get_config(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.optional_text("repoId"), req);
  v1::GetConfigRequest request;
  // The first dereference gives the optional argument, the second its text. Left out, the repo_id
  // message stays unset, which differs from one set to an empty value.
  if (*repo_id) request.mutable_repo_id()->set_value(**repo_id);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GetConfig, request,
               map_config_payload);
}

void set_config(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(scope, read_scope(args, req.name), req);
  OSTREL_READ_ARG(repo_id, args.optional_text("repoId"), req);
  OSTREL_READ_ARG(user_name, args.text("userName"), req);
  OSTREL_READ_ARG(user_email, args.text("userEmail"), req);
  OSTREL_READ_ARG(commit_signing, args.boolean("commitSigningEnabled"), req);
  OSTREL_READ_ARG(tag_signing, args.optional_boolean("tagSigningEnabled"), req);
  OSTREL_READ_ARG(format, args.optional_text("signingFormat"), req);
  OSTREL_READ_ARG(key, args.optional_text("signingKey"), req);
  OSTREL_READ_ARG(reset, args.optional_boolean("resetToInherited"), req);
  v1::SetConfigRequest request;
  if (*repo_id) request.mutable_repo_id()->set_value(**repo_id);
  request.set_scope(*scope);
  request.set_user_name(*user_name);
  request.set_user_email(*user_email);
  request.set_commit_signing_enabled(*commit_signing);
  // From here on, an argument left out is sent just like an explicit false or empty text. The
  // commit signing switch above has no such fallback, because it is required.
  request.set_tag_signing_enabled(tag_signing->value_or(false));
  request.set_signing_format(format->value_or(""));
  request.set_signing_key(key->value_or(""));
  request.set_reset_to_inherited(reset->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::SetConfig, request,
               map_config_payload);
}

// Takes a plain number, so an origin added to the enum later reads as "default" until it gets a
// line here.
std::string config_origin_label(std::int32_t origin) {
  if (origin == 2) return "global";
  if (origin == 3) return "repository";
  return "default";
}

Json map_config_payload(const v1::GetConfigResponse& r) {
  Json out = Json::object();
  out["user_name"] = r.user_name();
  out["user_email"] = r.user_email();
  out["avatar_url"] = r.avatar_url();
  out["commit_signing_enabled"] = r.commit_signing_enabled();
  out["tag_signing_enabled"] = r.tag_signing_enabled();
  out["signing_format"] = r.signing_format();
  out["signing_key"] = r.signing_key();
  out["commit_template"] = r.commit_template();
  out["commit_template_path"] = r.commit_template_path();
  out["user_name_origin"] = config_origin_label(r.user_name_origin());
  out["user_email_origin"] = config_origin_label(r.user_email_origin());
  out["commit_signing_enabled_origin"] = config_origin_label(r.commit_signing_enabled_origin());
  out["tag_signing_enabled_origin"] = config_origin_label(r.tag_signing_enabled_origin());
  out["signing_format_origin"] = config_origin_label(r.signing_format_origin());
  out["signing_key_origin"] = config_origin_label(r.signing_key_origin());
  return out;
}

}  // namespace ostrel::desktop::commands::config
