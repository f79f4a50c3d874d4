// The JSON records the commands answer about credentials, forges, pull requests, hooks, policy,
// keys, settings files, maintenance, diagnostics, AI and agents. Plain values with one compact
// writer each; the few that are also settings files have an indented writer of the same keys.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/bridge.h"
#include "ostrel/common/maintenance_status.h"

namespace ostrel::desktop::commands {

struct CredentialEntryPayload {
  std::string id;
  std::string label;
  std::string username;
  std::int32_t kind = 0;
  std::uint64_t created_at_unix = 0;
  std::uint64_t updated_at_unix = 0;
  std::optional<std::string> service;  // left out when absent
  std::optional<std::string> host;     // left out when absent
};

struct ForgeAccountPreferencePayload {
  std::string provider_id;
  std::string host;
  std::string credential_id;
};

struct RepoRemoteAccountBindingPayload {
  std::string remote_name;
  std::string provider_id;
  std::string host;
  std::string credential_id;
  std::optional<std::string> credential_label;     // left out when absent
  std::optional<std::string> credential_username;  // left out when absent
};

struct PullRequestSummaryPayload {
  std::string id;
  std::int32_t forge_hint = 0;
  std::string remote;
  std::string title;
  std::string author;
  std::int32_t state = 0;
  bool draft = false;
  std::vector<std::string> labels;
  std::uint32_t comment_count = 0;
  std::uint32_t commit_count = 0;
  std::uint64_t updated_unix = 0;
};

struct PullRequestFilePayload {
  std::string path;
  std::int32_t additions = 0;
  std::int32_t deletions = 0;
  bool binary = false;
};

struct PullRequestCommentPayload {
  std::string id;
  std::string author;
  std::string body;
  bool pending = false;
  std::uint64_t created_unix = 0;
};

struct PullRequestThreadPayload {
  std::string id;
  bool resolved = false;
  std::optional<std::string> path;
  std::optional<std::int32_t> line;
  std::optional<std::int32_t> side;
  std::vector<PullRequestCommentPayload> comments;
};

struct CiCheckPayload {
  std::string id;
  std::string name;
  std::optional<std::string> provider;
  std::optional<std::string> summary;
  std::int32_t state = 0;
  std::optional<std::string> target_url;
  std::optional<std::uint64_t> started_unix;
  std::optional<std::uint64_t> completed_unix;
};

struct HookEntryPayload {
  std::int32_t kind = 0;
  std::string name;
  std::string path;
  bool enabled = false;
  std::string description;
  bool sample_available = false;
  bool managed_by_pre_commit = false;
  std::optional<std::string> sha256;
  std::uint64_t updated_at_unix = 0;
  std::optional<std::string> preview;
};

struct HookSamplePayload {
  std::string id;
  std::string name;
  std::string description;
  std::string file_name;
  std::string content;
};

struct HookAuditEntryPayload {
  std::uint64_t timestamp_unix = 0;
  std::string event;
  std::optional<std::string> details_json;
};

struct UiPolicyConfig {
  bool require_signed_commits = false;
  bool require_signed_tags = false;
  bool enforce_dco = false;
  bool allow_unsigned_merges = false;
  std::vector<std::string> allowed_signers;
  std::vector<std::string> protected_branches;
  bool operator==(const UiPolicyConfig&) const = default;
};

struct UiPolicyListItem {
  std::string repo_id;
  UiPolicyConfig policy;
};

struct UiPolicyViolation {
  std::string code;
  std::string message;
  std::optional<std::string> hint;
};

struct UiKeyEntry {
  std::string id;
  std::string label;
  std::string path;
};

// The keys record: the three lists in this order.
struct UiKeysPayload {
  std::vector<UiKeyEntry> gpg;
  std::vector<UiKeyEntry> ssh;
  std::vector<UiKeyEntry> x509;
};

struct UiPinnedCert {
  std::string host;
  std::uint16_t port = 0;  // 0 means 443 to the reader
  std::string sha256;
};

struct UiTrustConfig {
  std::optional<std::string> ca_bundle_path;
  bool use_system_ca = false;
  std::optional<std::string> proxy_url;
  bool use_system_proxy = false;
  bool disable_cert_validation = false;
  std::vector<UiPinnedCert> pinned_certs;
};

struct UiSparseProfilePayload {
  std::string name;
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  bool cone = false;
};

// A profile as stored in its repository's profiles file, where its name is the member key.
struct UiSparseProfile {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  bool cone = false;
};

struct PartialUiConfig {
  std::string remote;
  std::string filter;
  bool fetch_now = false;
};

// The maintenance status file that git-core writes, shown as it is read.
using MaintenanceProgressPayload = ostrel::MaintenanceProgress;
using MaintenanceStatusPayload = ostrel::MaintenanceStatus;

struct DiagnosticFilePayload {
  std::string label;
  std::string path;
  std::uint64_t bytes = 0;
};

struct AiProviderConfigPayload {
  std::string provider;
  std::string model;
  float temperature = 0;  // null when not finite
  std::string endpoint;
  std::string auth_mode;
  std::string prompt_template;
  bool has_api_key = false;
  std::string auth_account_label;
  std::string auth_state;
  std::string token_persistence;
};

struct AiAuthStatusPayload {
  std::string provider;
  std::string auth_mode;
  bool pending = false;
  bool authenticated = false;
  bool has_api_key = false;
  std::string message;
  std::string account_label;
  std::string auth_state;
  std::string token_persistence;
};

struct AgentInfoPayload {
  bool running = false;
  std::optional<std::string> socket;
  std::optional<std::uint32_t> pid;
  std::optional<std::string> message;
};

struct McpHostInfoPayload {
  std::string id;
  std::string name;
  std::string config_path;
  bool installed = false;
  bool connected = false;
};

struct AgentMcpPolicyPayload {
  bool read_only_auto_run = false;
  bool prefer_semantic_diffs = false;
  bool write_preview_required = false;
  bool destructive_checkpoint_required = false;
  bool credential_access_blocked = false;
};

struct AgentMcpSessionPayload {
  std::string id;
  std::string agent_name;
  std::string repo_scope;
  std::string status;
  bool sidecar_resolved = false;
  std::optional<std::string> active_tool;      // left out when absent
  std::optional<std::uint64_t> last_seen_at;   // left out when absent
  std::optional<std::string> error;            // left out when absent
};

struct AgentMcpAuditEventPayload {
  std::string id;
  std::uint64_t timestamp = 0;
  std::string tool;
  std::string repo_scope;
  std::string risk;
  std::string approval;
  std::string result;
  std::string event_type;
  // Each left out when absent.
  std::optional<std::string> session_id;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::string> args_fingerprint;
  std::optional<bool> read_only;
  std::optional<bool> sidecar_read_only;
  std::optional<std::string> diff_mode;
  std::optional<std::string> checkpoint_id;
  std::string summary;
};

Json to_json(const CredentialEntryPayload& r);
Json to_json(const ForgeAccountPreferencePayload& r);
Json to_json(const RepoRemoteAccountBindingPayload& r);
Json to_json(const PullRequestSummaryPayload& r);
Json to_json(const PullRequestFilePayload& r);
Json to_json(const PullRequestCommentPayload& r);
Json to_json(const PullRequestThreadPayload& r);
Json to_json(const CiCheckPayload& r);
Json to_json(const HookEntryPayload& r);
Json to_json(const HookSamplePayload& r);
Json to_json(const HookAuditEntryPayload& r);
Json to_json(const UiPolicyConfig& r);
Json to_json(const UiPolicyListItem& r);
Json to_json(const UiPolicyViolation& r);
Json to_json(const UiKeyEntry& r);
Json to_json(const UiKeysPayload& r);
Json to_json(const UiPinnedCert& r);
Json to_json(const UiTrustConfig& r);
Json to_json(const UiSparseProfilePayload& r);
Json to_json(const UiSparseProfile& r);
Json to_json(const PartialUiConfig& r);
Json to_json(const MaintenanceProgressPayload& r);
Json to_json(const MaintenanceStatusPayload& r);
Json to_json(const DiagnosticFilePayload& r);
Json to_json(const AiProviderConfigPayload& r);
Json to_json(const AiAuthStatusPayload& r);
Json to_json(const AgentInfoPayload& r);
Json to_json(const McpHostInfoPayload& r);
Json to_json(const AgentMcpPolicyPayload& r);
Json to_json(const AgentMcpSessionPayload& r);
Json to_json(const AgentMcpAuditEventPayload& r);

// The reply bodies of the trust settings and of the AI sign-in state: compact JSON text.
std::string trust_config_reply_body(const UiTrustConfig& config);
std::string ai_auth_status_reply_body(const AiAuthStatusPayload& status);

// The indented form of settings files: two spaces per level, ": " between key and value, no
// final line break.
std::string indented_text(const Json& value);
std::string indented_text(const UiKeyEntry& r);
std::string indented_text(const UiPinnedCert& r);
std::string indented_text(const PartialUiConfig& r);
// A repository's sparse profiles file: {"profiles": {name: profile, ...}}.
std::string sparse_profiles_file_text(const std::map<std::string, UiSparseProfile>& profiles);

// A 32-bit value as the shortest decimal that reads back as the same value (0.7, not
// 0.699999988079071); null when it is not finite.
Json float32_json(float value);

}  // namespace ostrel::desktop::commands
