/*
 * Builds the JSON the page receives from the plain record structs: each to_json overload writes
 * one record, and records that hold others call the overloads of their parts. An optional field
 * goes one of two ways: put_present leaves its key out when there is no value, while an assignment
 * through nullable writes the key in every case. Readers can tell the two apart, so moving a field
 * from one to the other changes the reply. The same overloads feed the compact reply bodies and
 * the indented settings texts, so a key changed here changes in both.
 */
#include "commands/integration_records.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "commands/record_json.h"
#include "commands/repo_records.h"

namespace ostrel::desktop::commands {

// The kind goes out as its bare number. A credential with neither service nor host yields six
// keys, not eight with nulls.
Json to_json(const CredentialEntryPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["label"] = r.label;
  o["username"] = r.username;
  o["kind"] = r.kind;
  o["created_at_unix"] = r.created_at_unix;
  o["updated_at_unix"] = r.updated_at_unix;
  put_present(o, "service", r.service);
  put_present(o, "host", r.host);
  return o;
}

Json to_json(const ForgeAccountPreferencePayload& r) {
  Json o = Json::object();
  o["provider_id"] = r.provider_id;
  o["host"] = r.host;
  o["credential_id"] = r.credential_id;
  return o;
}

Json to_json(const RepoRemoteAccountBindingPayload& r) {
  Json o = Json::object();
  o["remote_name"] = r.remote_name;
  o["provider_id"] = r.provider_id;
  o["host"] = r.host;
  o["credential_id"] = r.credential_id;
  put_present(o, "credential_label", r.credential_label);
  put_present(o, "credential_username", r.credential_username);
  return o;
}

// The forge hint and the state stay numbers here, with no words put to them. The labels are plain
// strings, so the vector becomes a JSON array directly, and an empty one becomes [].
Json to_json(const PullRequestSummaryPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["forge_hint"] = r.forge_hint;
  o["remote"] = r.remote;
  o["title"] = r.title;
  o["author"] = r.author;
  o["state"] = r.state;
  o["draft"] = r.draft;
  o["labels"] = r.labels;
  o["comment_count"] = r.comment_count;
  o["commit_count"] = r.commit_count;
  o["updated_unix"] = r.updated_unix;
  return o;
}

Json to_json(const PullRequestFilePayload& r) {
  Json o = Json::object();
  o["path"] = r.path;
  o["additions"] = r.additions;
  o["deletions"] = r.deletions;
  o["binary"] = r.binary;
  return o;
}

Json to_json(const PullRequestCommentPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["author"] = r.author;
  o["body"] = r.body;
  o["pending"] = r.pending;
  o["created_unix"] = r.created_unix;
  return o;
}

// Path, line and side keep their keys even without a value, unlike the optional fields of a
// credential. The comments are written one by one with the comment overload above.
Json to_json(const PullRequestThreadPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["resolved"] = r.resolved;
  o["path"] = nullable(r.path);
  o["line"] = nullable(r.line);
  o["side"] = nullable(r.side);
  o["comments"] = to_json_array(r.comments);
  return o;
}

Json to_json(const CiCheckPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["name"] = r.name;
  o["provider"] = nullable(r.provider);
  o["summary"] = nullable(r.summary);
  o["state"] = r.state;
  o["target_url"] = nullable(r.target_url);
  o["started_unix"] = nullable(r.started_unix);
  o["completed_unix"] = nullable(r.completed_unix);
  return o;
}

Json to_json(const HookEntryPayload& r) {
  Json o = Json::object();
  o["kind"] = r.kind;
  o["name"] = r.name;
  o["path"] = r.path;
  o["enabled"] = r.enabled;
  o["description"] = r.description;
  o["sample_available"] = r.sample_available;
  o["managed_by_pre_commit"] = r.managed_by_pre_commit;
  o["sha256"] = nullable(r.sha256);
  o["updated_at_unix"] = r.updated_at_unix;
  o["preview"] = nullable(r.preview);
  return o;
}

Json to_json(const HookSamplePayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["name"] = r.name;
  o["description"] = r.description;
  o["file_name"] = r.file_name;
  o["content"] = r.content;
  return o;
}

// The details are already JSON text but are stored as a string, not parsed into the record:
// details of {"a":1} arrive as "{\"a\":1}", and the reader has to parse them a second time.
Json to_json(const HookAuditEntryPayload& r) {
  Json o = Json::object();
  o["timestamp_unix"] = r.timestamp_unix;
  o["event"] = r.event;
  o["details_json"] = nullable(r.details_json);
  return o;
}

Json to_json(const UiPolicyConfig& r) {
  Json o = Json::object();
  o["require_signed_commits"] = r.require_signed_commits;
  o["require_signed_tags"] = r.require_signed_tags;
  o["enforce_dco"] = r.enforce_dco;
  o["allow_unsigned_merges"] = r.allow_unsigned_merges;
  o["allowed_signers"] = r.allowed_signers;
  o["protected_branches"] = r.protected_branches;
  return o;
}

// The policy is nested under its own key, so its fields never mix with the repository id.
Json to_json(const UiPolicyListItem& r) {
  Json o = Json::object();
  o["repo_id"] = r.repo_id;
  o["policy"] = to_json(r.policy);
  return o;
}

Json to_json(const UiPolicyViolation& r) {
  Json o = Json::object();
  o["code"] = r.code;
  o["message"] = r.message;
  o["hint"] = nullable(r.hint);
  return o;
}

// Serves both the key lists below and the indented text of a single entry.
Json to_json(const UiKeyEntry& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["label"] = r.label;
  o["path"] = r.path;
  return o;
}

Json to_json(const UiKeysPayload& r) {
  Json o = Json::object();
  o["gpg"] = to_json_array(r.gpg);
  o["ssh"] = to_json_array(r.ssh);
  o["x509"] = to_json_array(r.x509);
  return o;
}

// Port 0 is written as 0; the 443 it stands for is not filled in here and stays the reader's
// business.
Json to_json(const UiPinnedCert& r) {
  Json o = Json::object();
  o["host"] = r.host;
  o["port"] = r.port;
  o["sha256"] = r.sha256;
  return o;
}

Json to_json(const UiTrustConfig& r) {
  Json o = Json::object();
  o["ca_bundle_path"] = nullable(r.ca_bundle_path);
  o["use_system_ca"] = r.use_system_ca;
  o["proxy_url"] = nullable(r.proxy_url);
  o["use_system_proxy"] = r.use_system_proxy;
  o["disable_cert_validation"] = r.disable_cert_validation;
  o["pinned_certs"] = to_json_array(r.pinned_certs);
  return o;
}

// The form with the name inside, for a profile that travels by itself. The next overload omits the
// name, because in the profiles file the name is the key the profile sits under.
Json to_json(const UiSparseProfilePayload& r) {
  Json o = Json::object();
  o["name"] = r.name;
  o["include"] = r.include;
  o["exclude"] = r.exclude;
  o["cone"] = r.cone;
  return o;
}

Json to_json(const UiSparseProfile& r) {
  Json o = Json::object();
  o["include"] = r.include;
  o["exclude"] = r.exclude;
  o["cone"] = r.cone;
  return o;
}

Json to_json(const PartialUiConfig& r) {
  Json o = Json::object();
  o["remote"] = r.remote;
  o["filter"] = r.filter;
  o["fetch_now"] = r.fetch_now;
  return o;
}

Json to_json(const MaintenanceProgressPayload& r) {
  Json o = Json::object();
  o["task"] = r.task;
  o["index"] = r.index;
  o["total"] = r.total;
  o["started_at"] = r.started_at;
  return o;
}

Json to_json(const MaintenanceStatusPayload& r) {
  Json o = Json::object();
  o["last_run_at"] = nullable(r.last_run_at);
  o["last_tasks"] = r.last_tasks;
  o["last_error"] = nullable(r.last_error);
  // The progress is dereferenced only when there is one. Json(nullptr) gives both arms of the
  // choice the same type, and the key stays in the record as null between runs.
  o["in_progress"] = r.in_progress ? to_json(*r.in_progress) : Json(nullptr);
  return o;
}

Json to_json(const DiagnosticFilePayload& r) {
  Json o = Json::object();
  o["label"] = r.label;
  o["path"] = r.path;
  o["bytes"] = r.bytes;
  return o;
}

// Storing the float directly would widen it to a double and show digits the 32-bit value never
// carried: 0.1f would print as 0.10000000149011612. Going through text, 0.1f becomes "0.1", is
// read back as the double 0.1 and prints as 0.1.
Json float32_json(float value) {
  // JSON has no NaN or infinity. Without this check the text would be "nan" or "inf", which strtod
  // reads back as the same non-finite value.
  if (!std::isfinite(value)) return nullptr;
  // The shortest text of the 32-bit value, read back as a double: the JSON writer then prints
  // that double's own shortest text, which is the same digits.
  char buf[32];
  // Without a precision, to_chars writes the fewest digits that still identify the float, which 32
  // bytes hold with room to spare. It adds no terminator, and strtod needs one, hence the zero
  // written at res.ptr.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

// The record has no field for the API key itself; the page learns only whether one is present. The
// temperature is the one field that needs conversion, since it is a 32-bit float.
Json to_json(const AiProviderConfigPayload& r) {
  Json o = Json::object();
  o["provider"] = r.provider;
  o["model"] = r.model;
  o["temperature"] = float32_json(r.temperature);
  o["endpoint"] = r.endpoint;
  o["auth_mode"] = r.auth_mode;
  o["prompt_template"] = r.prompt_template;
  o["has_api_key"] = r.has_api_key;
  o["auth_account_label"] = r.auth_account_label;
  o["auth_state"] = r.auth_state;
  o["token_persistence"] = r.token_persistence;
  return o;
}

Json to_json(const AiAuthStatusPayload& r) {
  Json o = Json::object();
  o["provider"] = r.provider;
  o["auth_mode"] = r.auth_mode;
  o["pending"] = r.pending;
  o["authenticated"] = r.authenticated;
  o["has_api_key"] = r.has_api_key;
  o["message"] = r.message;
  o["account_label"] = r.account_label;
  o["auth_state"] = r.auth_state;
  o["token_persistence"] = r.token_persistence;
  return o;
}

Json to_json(const AgentInfoPayload& r) {
  Json o = Json::object();
  o["running"] = r.running;
  o["socket"] = nullable(r.socket);
  o["pid"] = nullable(r.pid);
  o["message"] = nullable(r.message);
  return o;
}

Json to_json(const McpHostInfoPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["name"] = r.name;
  o["config_path"] = r.config_path;
  o["installed"] = r.installed;
  o["connected"] = r.connected;
  return o;
}

// This record and the two agent session and audit records after it use camelCase keys, whereas the
// other writers here use snake_case. The difference is part of the output, so the keys cannot be
// evened out without changing what readers look up.
Json to_json(const AgentMcpPolicyPayload& r) {
  Json o = Json::object();
  o["readOnlyAutoRun"] = r.read_only_auto_run;
  o["preferSemanticDiffs"] = r.prefer_semantic_diffs;
  o["writePreviewRequired"] = r.write_preview_required;
  o["destructiveCheckpointRequired"] = r.destructive_checkpoint_required;
  o["credentialAccessBlocked"] = r.credential_access_blocked;
  return o;
}

Json to_json(const AgentMcpSessionPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["agentName"] = r.agent_name;
  o["repoScope"] = r.repo_scope;
  o["status"] = r.status;
  o["sidecarResolved"] = r.sidecar_resolved;
  put_present(o, "activeTool", r.active_tool);
  put_present(o, "lastSeenAt", r.last_seen_at);
  put_present(o, "error", r.error);
  return o;
}

// For the optional booleans, absent and false are different answers: an unknown read_only leaves
// out "readOnly", while a known false writes "readOnly": false.
Json to_json(const AgentMcpAuditEventPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["timestamp"] = r.timestamp;
  o["tool"] = r.tool;
  o["repoScope"] = r.repo_scope;
  o["risk"] = r.risk;
  o["approval"] = r.approval;
  o["result"] = r.result;
  o["eventType"] = r.event_type;
  put_present(o, "sessionId", r.session_id);
  put_present(o, "durationMs", r.duration_ms);
  put_present(o, "argsFingerprint", r.args_fingerprint);
  put_present(o, "readOnly", r.read_only);
  put_present(o, "sidecarReadOnly", r.sidecar_read_only);
  put_present(o, "diffMode", r.diff_mode);
  put_present(o, "checkpointId", r.checkpoint_id);
  o["summary"] = r.summary;
  return o;
}

std::string trust_config_reply_body(const UiTrustConfig& config) { return compact_text(to_json(config)); }
std::string ai_auth_status_reply_body(const AiAuthStatusPayload& status) { return compact_text(to_json(status)); }

std::string indented_text(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }
std::string indented_text(const UiKeyEntry& r) { return indented_text(to_json(r)); }
std::string indented_text(const UiPinnedCert& r) { return indented_text(to_json(r)); }
std::string indented_text(const PartialUiConfig& r) { return indented_text(to_json(r)); }

// Both objects are created explicitly, so an empty map still gives a "profiles" member holding {}
// and not null. The map is sorted by name and its keys are unique, so no profile overwrites
// another.
std::string sparse_profiles_file_text(const std::map<std::string, UiSparseProfile>& profiles) {
  Json by_name = Json::object();
  for (const auto& [name, profile] : profiles) by_name[name] = to_json(profile);
  Json root = Json::object();
  root["profiles"] = std::move(by_name);
  return indented_text(root);
}

}  // namespace ostrel::desktop::commands
