// Records the commands answer with, the three record arguments, the protocol conversions (held
// against libprotobuf) and the remote table.
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include <limits>

#include "commands/agents/records.h"
#include "commands/ai/records.h"
#include "commands/credentials/records.h"
#include "commands/diff/records.h"
#include "commands/forge/records.h"
#include "commands/frame.h"
#include "commands/history/records.h"
#include "commands/hooks/records.h"
#include "commands/labels.h"
#include "commands/maintenance/records.h"
#include "commands/partial/records.h"
#include "commands/policy/records.h"
#include "commands/record.h"
#include "commands/refs/records.h"
#include "commands/repo/records.h"
#include "commands/rewrite/records.h"
#include "commands/conflicts/records.h"
#include "commands/search/records.h"
#include "commands/security/records.h"
#include "commands/sparse/records.h"
#include "commands/status/records.h"
#include "commands/remote/records.h"
#include "commands/worktree/records.h"
#include "commands/proto_conversions.h"
#include "commands/remotes.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/proto/wire.h"

namespace ostrel::desktop::commands {
namespace {

// Every folder's records, by their own names.
using namespace agents;
using namespace ai;
using namespace conflicts;
using namespace credentials;
using namespace diff;
using namespace forge;
using namespace history;
using namespace hooks;
using namespace partial;
using namespace policy;
using namespace refs;
using namespace repo;
using namespace rewrite;
using namespace search;
using namespace security;
using namespace sparse;
using namespace status;
using namespace remote;
using namespace worktree;

// ---- payload records: golden compact texts ---------------------------------------------------

struct Golden {
  // `name` only labels a mismatch. The comparison is between whole texts, so `expected` fixes the
  // order of the keys and the choice between null and a left-out key as well as the values.
  const char* name;
  Json value;
  std::string expected;
};

// Uses EXPECT and not ASSERT, so one changed record does not hide the others in the same list.
void expect_goldens(const std::vector<Golden>& cases) {
  for (const auto& c : cases) EXPECT_EQ(compact_text(c.value), c.expected) << c.name;
}

// Most fields are left unset on purpose: the expected texts then show what a default becomes, such
// as null for an absent optional, "" for a plain string and [] for an empty list.
TEST(RecordsRepo, GoldenTexts) {
  BranchDetailsPayload remote_branch;
  remote_branch.full_ref = "refs/remotes/origin/main";
  remote_branch.short_name = branch_short_name(remote_branch.full_ref);
  // 9 lies past the last known relation, 7, so the label falls back to "unspecified".
  remote_branch.relation = branch_relation_label(9);
  remote_branch.is_remote = true;
  BranchDetailsPayload local;
  local.full_ref = "refs/heads/dev";
  local.short_name = "dev";
  local.upstream_ref = "refs/remotes/origin/dev";
  local.relation = branch_relation_label(5);
  local.is_active = true;
  // The largest 32-bit unsigned value. Passing through a signed 32-bit type on the way to the text
  // would turn it into -1.
  local.ahead = 4294967295u;
  local.tracked_by = {"a", "b"};

  RebaseCheckpointPayload bare;
  // 42 is no known operation and falls back to "rebase", while reset mode 0 has no label at all
  // and is written as null.
  bare.operation = rebase_operation_label(42);
  bare.reset_mode = reset_mode_label(0);
  bare.created_at = -5;
  // The copy is taken after `created_at` was set, so both checkpoints show -5. Fields changed
  // below differ only in `full`: operation 6 becomes "merge" and reset mode 3 becomes "hard".
  RebaseCheckpointPayload full = bare;
  full.operation = rebase_operation_label(6);
  full.plan = RebasePlanSummaryPayload{1, 2, 3, 4, 5};
  full.reset_mode = reset_mode_label(3);
  full.upstream_ref = "u";
  full.affected_commits = {"c1"};

  RepoRadarEntryPayload radar;
  // 18446744073709551615 fits neither a signed 64-bit integer nor a double exactly, so the
  // expected digits show that the value stays an unsigned integer down to the text.
  radar.elapsed_ms = std::numeric_limits<std::uint64_t>::max();

  SemanticLinePayload line;
  line.content = "x";
  line.tokens = {SyntaxTokenPayload{"x", true, "ident"}};

  // Only the path and one timestamp are set. The expected text still has `base` and `theirs` as
  // full objects with empty fields, so a reader of the record can go into each side without a null
  // check.
  ConflictFilePayload conflict;
  conflict.path = "p";
  conflict.ours.timestamp = -1;

  TagEntryPayload tag;
  tag.name = "v1";
  tag.full_ref = "refs/tags/v1";
  tag.kind = tag_kind_label(3);
  // Kind 3 gives "signed". The three optional fields of the tag stay unset and must appear as
  // null, not vanish.
  tag.target_is_commit = false;

  std::vector<Golden> cases = {
      {"remote branch", to_json(remote_branch),
       R"({"full_ref":"refs/remotes/origin/main","short_name":"origin/main","upstream_ref":null,"counterpart_ref":null,)"
       R"("relation":"unspecified","is_active":false,"is_active_upstream":false,"is_remote":true,"ahead":0,"behind":0,)"
       R"("tracked_by":[]})"},
      {"local branch", to_json(local),
       R"({"full_ref":"refs/heads/dev","short_name":"dev","upstream_ref":"refs/remotes/origin/dev","counterpart_ref":null,)"
       R"("relation":"tracked-ahead","is_active":true,"is_active_upstream":false,"is_remote":false,"ahead":4294967295,)"
       R"("behind":0,"tracked_by":["a","b"]})"},
      {"tag", to_json(tag),
       R"({"name":"v1","full_ref":"refs/tags/v1","target":null,"kind":"signed","annotation":null,)"
       R"("target_object_type":null,"target_is_commit":false})"},
      {"bare checkpoint", to_json(bare),
       R"({"branch_ref":"","operation":"rebase","before_commit":"","after_commit":"","created_at":-5,"undone":false,)"
       R"("can_undo":false,"can_redo":false,"upstream_ref":null,"branch_has_upstream":false,)"
       R"("before_commit_reachable_from_upstream":false,"plan":null,"reset_mode":null,"surgery_kind":null,)"
       R"("surgery_label":null,"primary_commit":null,"affected_commits":[]})"},
      {"full checkpoint", to_json(full),
       R"({"branch_ref":"","operation":"merge","before_commit":"","after_commit":"","created_at":-5,"undone":false,)"
       R"("can_undo":false,"can_redo":false,"upstream_ref":"u","branch_has_upstream":false,)"
       R"("before_commit_reachable_from_upstream":false,"plan":{"pick_count":1,"squash_count":2,"fixup_count":3,)"
       R"("drop_count":4,"reword_count":5},"reset_mode":"hard","surgery_kind":null,"surgery_label":null,)"
       R"("primary_commit":null,"affected_commits":["c1"]})"},
      {"radar u64 maximum", Json(to_json(radar)["elapsed_ms"]), "18446744073709551615"},
      {"radar empty paths", Json(to_json(radar)["potential_conflict_paths"]), "[]"},
      {"semantic line", to_json(line),
       R"({"old_line_no":0,"new_line_no":0,"change_type":0,"content":"x","tokens":[{"content":"x",)"
       R"("is_highlighted":true,"token_type":"ident"}],"old_content":null,"old_tokens":[]})"},
      {"conflict sides always objects", to_json(conflict),
       R"({"path":"p","base":{"author":"","hash":"","message":"","timestamp":0,"content":""},)"
       R"("ours":{"author":"","hash":"","message":"","timestamp":-1,"content":""},)"
       R"("theirs":{"author":"","hash":"","message":"","timestamp":0,"content":""}})"},
      {"hunk", to_json(DiffHunkPayload{1, 2, 3, 4, {DiffHunkOpPayload{-1, "l"}}}),
       R"({"old_start":1,"old_lines":2,"new_start":3,"new_lines":4,"ops":[{"kind":-1,"value":"l"}]})"},
      {"search hit", to_json(SearchResultPayload{"file", "t", "s", std::nullopt, "file:a"}),
       R"({"kind":"file","title":"t","subtitle":"s","detail":null,"key":"file:a"})"},
      {"snapshot", to_json(IndexerSnapshotPayload{"r", 9, {IndexerSnapshotChangePayload{"a", 2}}}),
       R"({"repo_id":"r","generated_at":9,"changes":[{"path":"a","kind":2}]})"},
      {"remote", to_json(RemoteRefPayload{"origin", {}}), R"({"name":"origin","urls":[]})"},
  };
  expect_goldens(cases);
}

// The rows run from -1 to 8, one step beyond each end of the longest range, the relations 0 to 7.
// The shorter ranges end inside the table, so their fallbacks are covered too: 4 is still an
// operation, "revert", but already an unknown tag kind, "lightweight".
TEST(RecordsRepo, LabelsOfProtocolNumbers) {
  struct Case {
    std::int32_t n;
    const char* relation;
    const char* tag;
    const char* operation;
    // Unlike the other three columns this one has no fallback text: a number outside 1 to 3 gives
    // no value, which the records write as null.
    std::optional<std::string> reset;
  };
  std::vector<Case> cases = {
      {-1, "unspecified", "lightweight", "rebase", std::nullopt},
      {0, "unspecified", "lightweight", "rebase", std::nullopt},
      {1, "local-only", "lightweight", "rebase", "soft"},
      {2, "remote-only", "annotated", "interactive-rebase", "mixed"},
      {3, "paired-untracked", "signed", "cherry-pick", "hard"},
      {4, "tracked-synced", "lightweight", "revert", std::nullopt},
      {5, "tracked-ahead", "lightweight", "reset", std::nullopt},
      {6, "tracked-behind", "lightweight", "merge", std::nullopt},
      {7, "tracked-diverged", "lightweight", "rebase", std::nullopt},
      {8, "unspecified", "lightweight", "rebase", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(branch_relation_label(c.n), c.relation) << c.n;
    EXPECT_EQ(tag_kind_label(c.n), c.tag) << c.n;
    EXPECT_EQ(rebase_operation_label(c.n), c.operation) << c.n;
    EXPECT_EQ(reset_mode_label(c.n), c.reset) << c.n;
  }
  // Only the leading "refs/heads/" goes, so a slash within the branch name survives. A reference
  // of another sort, here a tag, comes back whole.
  EXPECT_EQ(branch_short_name("refs/heads/a/b"), "a/b");
  EXPECT_EQ(branch_short_name("refs/tags/x"), "refs/tags/x");
}

TEST(RecordsRepo, WorktreeEntryMapping) {
  v1::WorktreeEntry empty;
  // `head` is a message field and so has presence of its own. Calling `mutable_head()` sets it
  // without a value, and the mapping must treat that like an absent head and give null, not "".
  empty.mutable_head();  // present with an empty value
  auto a = map_worktree_entry(empty);
  EXPECT_EQ(compact_text(to_json(a)),
            R"({"name":"worktree","path":"","head":null,"commit":null,"locked":false,"is_main":false,)"
            R"("is_dirty":false,"ahead":0,"behind":0,"counts_available":false})");
  v1::WorktreeEntry full;
  // The spaces must survive: an empty name is replaced by "worktree", as the entry above shows,
  // but a given name is not trimmed.
  full.set_name(" w ");
  full.set_path("/p");
  full.mutable_head()->set_value("refs/heads/x");
  full.set_commit("abc");
  full.set_locked(true);
  full.set_ahead(2);
  full.set_counts_available(true);
  auto b = map_worktree_entry(full);
  EXPECT_EQ(compact_text(to_json(b)),
            R"({"name":" w ","path":"/p","head":"refs/heads/x","commit":"abc","locked":true,"is_main":false,)"
            R"("is_dirty":false,"ahead":2,"behind":0,"counts_available":true})");
  // The second way to have no head: the message was never set. Together with the empty value
  // above, both forms end as no value.
  EXPECT_FALSE(map_worktree_entry(v1::WorktreeEntry{}).head.has_value());  // head absent
}

TEST(RecordsIntegration, GoldenTexts) {
  // The values follow the order of the fields. The last two, service and host, are unset, and this
  // record leaves their keys out altogether, where the branch and tag records above write null.
  CredentialEntryPayload bare_credential{"i", "l", "u", 2, 1, 18446744073709551615ull, std::nullopt, std::nullopt};
  CredentialEntryPayload credential = bare_credential;
  credential.service = "git";
  credential.host = "h";
  RepoRemoteAccountBindingPayload binding{"origin", "github", "h", "c", std::nullopt, std::nullopt};
  // The three trailing options are unset and leave no key, so five keys remain. The keys of the
  // agent records are in camel case, unlike the snake case of the credentials.
  AgentMcpSessionPayload session{"s", "agent", "scope", "idle", true, std::nullopt, std::nullopt, std::nullopt};
  AgentMcpAuditEventPayload bare_event;
  bare_event.id = "e";
  bare_event.summary = "sum";
  AgentMcpAuditEventPayload event = bare_event;
  event.duration_ms = 3;
  // False is a value here and must be written as "readOnly":false, because whether the key appears
  // depends on the option being set and not on its truth. The unset options of the same event
  // leave no trace.
  event.read_only = false;
  AiProviderConfigPayload provider;
  // Widened to a double, 0.7f is 0.699999988..., and printing that would show the page a number
  // nobody entered. The expected text is the short form, 0.7.
  provider.temperature = 0.7f;
  AiProviderConfigPayload nan_provider;
  // JSON has no way to write NaN or infinity. Both must come out as null, since a bare nan would
  // make the whole text unreadable.
  nan_provider.temperature = std::numeric_limits<float>::quiet_NaN();
  // In this record and the thread below, unset options are written as null, the opposite of the
  // credential and session records. A page that tests for a key has to know which form it gets.
  CiCheckPayload check{"c", "n", std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, 5};
  PullRequestThreadPayload thread{"t", false, std::nullopt, std::nullopt, std::nullopt, {}};
  MaintenanceStatusPayload maintenance{std::nullopt, {}, std::nullopt, MaintenanceProgressPayload{"gc", 1, 2, 3}};

  std::vector<Golden> cases = {
      {"credential without service and host", to_json(bare_credential),
       R"({"id":"i","label":"l","username":"u","kind":2,"created_at_unix":1,"updated_at_unix":18446744073709551615})"},
      {"credential", to_json(credential),
       R"({"id":"i","label":"l","username":"u","kind":2,"created_at_unix":1,"updated_at_unix":18446744073709551615,)"
       R"("service":"git","host":"h"})"},
      {"binding without label and user", to_json(binding),
       R"({"remote_name":"origin","provider_id":"github","host":"h","credential_id":"c"})"},
      {"session with five keys", to_json(session),
       R"({"id":"s","agentName":"agent","repoScope":"scope","status":"idle","sidecarResolved":true})"},
      {"audit event with nine keys", to_json(bare_event),
       R"({"id":"e","timestamp":0,"tool":"","repoScope":"","risk":"","approval":"","result":"","eventType":"",)"
       R"("summary":"sum"})"},
      {"audit event with some options", to_json(event),
       R"({"id":"e","timestamp":0,"tool":"","repoScope":"","risk":"","approval":"","result":"","eventType":"",)"
       R"("durationMs":3,"readOnly":false,"summary":"sum"})"},
      {"temperature 0.7", Json(to_json(provider)["temperature"]), "0.7"},
      {"temperature not a number", Json(to_json(nan_provider)["temperature"]), "null"},
      {"temperature infinite", float32_json(std::numeric_limits<float>::infinity()), "null"},
      {"ci check nulls", to_json(check),
       R"({"id":"c","name":"n","provider":null,"summary":null,"state":1,"target_url":null,"started_unix":null,)"
       R"("completed_unix":5})"},
      {"thread nulls", to_json(thread),
       R"({"id":"t","resolved":false,"path":null,"line":null,"side":null,"comments":[]})"},
      {"pinned port 0", to_json(UiPinnedCert{"h", 0, "ab"}), R"({"host":"h","port":0,"sha256":"ab"})"},
      {"maintenance", to_json(maintenance),
       R"({"last_run_at":null,"last_tasks":[],"last_error":null,"in_progress":{"task":"gc","index":1,"total":2,)"
       R"("started_at":3}})"},
      {"agent policy", to_json(AgentMcpPolicyPayload{true, false, true, false, true}),
       R"({"readOnlyAutoRun":true,"preferSemanticDiffs":false,"writePreviewRequired":true,)"
       R"("destructiveCheckpointRequired":false,"credentialAccessBlocked":true})"},
      {"agent info", to_json(AgentInfoPayload{true, std::nullopt, 4294967295u, std::nullopt}),
       R"({"running":true,"socket":null,"pid":4294967295,"message":null})"},
      {"keys", to_json(UiKeysPayload{{UiKeyEntry{"1", "l", "/k"}}, {}, {}}),
       R"({"gpg":[{"id":"1","label":"l","path":"/k"}],"ssh":[],"x509":[]})"},
      {"policy item", to_json(UiPolicyListItem{"r", UiPolicyConfig{true, false, true, false, {"s"}, {}}}),
       R"({"repo_id":"r","policy":{"require_signed_commits":true,"require_signed_tags":false,"enforce_dco":true,)"
       R"("allow_unsigned_merges":false,"allowed_signers":["s"],"protected_branches":[]}})"},
  };
  expect_goldens(cases);

  // Absent paths and addresses of the trust record are null, while the unset texts of the sign-in
  // record below are "": the first are optionals, the second plain strings.
  UiTrustConfig trust;
  trust.pinned_certs = {UiPinnedCert{"h", 8443, "ff"}};
  EXPECT_EQ(compact_text(to_json(trust)),
            R"({"ca_bundle_path":null,"use_system_ca":false,"proxy_url":null,"use_system_proxy":false,)"
            R"("disable_cert_validation":false,"pinned_certs":[{"host":"h","port":8443,"sha256":"ff"}]})");
  AiAuthStatusPayload auth;
  auth.provider = "p";
  EXPECT_EQ(compact_text(to_json(auth)),
            R"({"provider":"p","auth_mode":"","pending":false,"authenticated":false,"has_api_key":false,)"
            R"("message":"","account_label":"","auth_state":"","token_persistence":""})");
}

// The file form indents by two spaces, puts a space after the colon and ends without a newline.
// Empty containers stay closed on one line, as {} or [], as the profile with an empty exclude list
// shows.
TEST(RecordsIntegration, IndentedSettingsForms) {
  EXPECT_EQ(indented_text(PartialUiConfig{"origin", "blob:none", true}),
            "{\n  \"remote\": \"origin\",\n  \"filter\": \"blob:none\",\n  \"fetch_now\": true\n}");
  EXPECT_EQ(indented_text(UiPinnedCert{"h", 0, "ab"}),
            "{\n  \"host\": \"h\",\n  \"port\": 0,\n  \"sha256\": \"ab\"\n}");
  EXPECT_EQ(sparse_profiles_file_text({}), "{\n  \"profiles\": {}\n}");
  EXPECT_EQ(sparse_profiles_file_text({{"p", UiSparseProfile{{"src"}, {}, true}}}),
            "{\n  \"profiles\": {\n    \"p\": {\n      \"include\": [\n        \"src\"\n      ],\n"
            "      \"exclude\": [],\n      \"cone\": true\n    }\n  }\n}");
}

// Texts with quotes, backslashes, control characters and non-ASCII characters come back
// unchanged through an independent JSON reader, keys in the written order.
TEST(RecordsIntegration, EscapedTextsReadBackByPython) {
  // The zero byte is added as a counted string, because a literal passed as a C string would end
  // there. The text "end" after it shows up any code that cuts the value at the zero.
  std::string tricky = std::string("q\"b\\s\x01\x1f\n\t\x7f") + "é☃" + std::string(1, '\0') + "end";
  // The text is placed in two fields. Python has to parse both, and the script sends `event` back
  // for a byte-by-byte comparison.
  HookAuditEntryPayload entry{1, tricky, tricky};
  std::string text = compact_text(to_json(entry));
  ProcessRun run;
  // The pairs hook returns the list of pairs as read, so the first output line shows the keys in
  // written order. Python's reader is strict by default and rejects raw control characters inside
  // a string, so a missing escape would end in a nonzero exit code.
  run.argv = {"python3", "-c",
              "import json,sys\n"
              "d=json.loads(sys.stdin.buffer.read().decode('utf-8'),object_pairs_hook=lambda p:p)\n"
              "sys.stdout.buffer.write(json.dumps([k for k,_ in d]).encode()+b'\\n')\n"
              "sys.stdout.buffer.write(dict(d)['event'].encode('utf-8'))\n"};
  // The record goes in through standard input as bytes, and the script decodes and encodes UTF-8
  // itself, so the locale of the machine has no part in the result.
  run.input = text;
  auto r = run_process(run);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The separator ", " between the keys is that of Python's json.dumps. The newline ends the key
  // line, and everything after it is the event, including its own newline and zero byte.
  EXPECT_EQ(r.out, "[\"timestamp_unix\", \"event\", \"details_json\"]\n" + tricky);
}

// ---- record arguments ------------------------------------------------------------------------

// A record in the command arguments' form.
template <class R>
Result<R> read_argument(std::string_view name, const Json& value) {
  // The name ends up in the message when the whole value has the wrong shape, as in "expected
  // struct UiPolicyConfig", so it has to be the record's own name.
  return read_record<R>(value, ReadRules{.name = name, .argument_form = true});
}

TEST(InputRecords, ReaderTexts) {
  const std::string allowed = R"("allowed_signers":[],"protected_branches":[])";
  struct Case {
    const char* name;
    // Each record type reads into a different result type. Wrapping the read in a function that
    // keeps only success or the error lets the three of them share one table.
    std::function<Result<>(const Json&)> read;
    std::string input;
    std::string expected;  // empty: read
  };
  // The value read is dropped here. What a successful read yields is checked in the next test.
  auto policy = [](const Json& v) -> Result<> {
    if (auto r = read_argument<UiPolicyConfig>("UiPolicyConfig", v); !r) return r.error();
    return success();
  };
  auto commit = [](const Json& v) -> Result<> {
    if (auto r = read_argument<UiCommitValidationInput>("UiCommitValidationInput", v); !r) return r.error();
    return success();
  };
  auto credential = [](const Json& v) -> Result<> {
    if (auto r = read_argument<CredentialInputPayload>("CredentialInputPayload", v); !r) return r.error();
    return success();
  };
  // The order of the checks shows in the messages: a wrong type is reported before a missing key,
  // and of two wrong values the one whose key sorts first wins, so `allow_unsigned_merges` is
  // named before `enforce_dco` although written after it. A list is read by position and must have
  // the exact length: 5 and 7 values for the 6 of a policy fail with different texts. For `kind`,
  // 2147483648 and -2147483649 lie one step outside 32 bits, and 2.0 is refused as a float despite
  // being whole.
  std::vector<Case> cases = {
      {"empty policy", policy, "{}", "missing field `require_signed_commits`"},
      {"policy lacking last", policy,
       R"({"require_signed_commits":true,"require_signed_tags":true,"enforce_dco":true,"allow_unsigned_merges":true,"allowed_signers":[]})",
       "missing field `protected_branches`"},
      {"type error before missing keys", policy, R"({"enforce_dco":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"first wrong value in byte order", policy, R"({"enforce_dco":1,"allow_unsigned_merges":null})",
       "invalid type: null, expected a boolean"},
      {"list element", policy, R"({"allowed_signers":["a",2]})", "invalid type: integer `2`, expected a string"},
      {"list type", policy, R"({"allowed_signers":"a"})", "invalid type: string \"a\", expected a sequence"},
      {"policy positional", policy, R"([true,false,true,false,["s"],[]])", ""},
      {"policy five values", policy, R"([true,false,true,false,[]])",
       "invalid length 5, expected struct UiPolicyConfig with 6 elements"},
      {"policy seven values", policy, R"([true,false,true,false,[],[],1])",
       "invalid length 7, expected fewer elements in array"},
      {"policy as text", policy, R"("x")", "invalid type: string \"x\", expected struct UiPolicyConfig"},
      {"policy as null", policy, "null", "invalid type: null, expected struct UiPolicyConfig"},
      {"commit empty", commit, "{}", ""},
      {"commit extra key", commit, R"({"author":{"x":1}})", ""},
      {"commit wrong type", commit, R"({"is_signed":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {"commit positional with nulls", commit, R"([null,null,null,null,null])", ""},
      {"commit as number", commit, "5", "invalid type: integer `5`, expected struct UiCommitValidationInput"},
      {"credential minimal", credential, R"({"id":null,"label":"","username":"u","kind":1,"secret":"s"})", ""},
      {"credential without kind", credential, R"({"label":"l","username":"u","secret":"s"})", "missing field `kind`"},
      {"credential kind float", credential, R"({"kind":2.0})", "invalid type: floating point `2.0`, expected i32"},
      {"credential kind range", credential, R"({"kind":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {"credential kind below", credential, R"({"kind":-2147483649})",
       "invalid value: integer `-2147483649`, expected i32"},
      {"credential required null", credential, R"({"label":null})", "invalid type: null, expected a string"},
      {"credential short", credential, R"([null,"l","u",1,"s",null])",
       "invalid length 6, expected struct CredentialInputPayload with 7 elements"},
  };
  for (const auto& c : cases) {
    auto r = c.read(Json::parse(c.input));
    if (c.expected.empty()) {
      // The message part is evaluated only when the check fails, so `error()` is not called on a
      // successful read.
      EXPECT_TRUE(r) << c.name << ": " << r.error().message;
    } else {
      // Has to be an ASSERT: the next line takes the error, which a successful result does not
      // have.
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().message, c.expected) << c.name;
    }
  }
}

TEST(InputRecords, ValuesReadAndArgumentText) {
  // The null host and the missing id and service all end as no value. The spaces in the label and
  // the empty secret are kept, and a negative kind is accepted, since the reader checks the 32-bit
  // range and not the meaning.
  auto credential = read_argument<CredentialInputPayload>(
      "CredentialInputPayload", Json::parse(R"({"host":null,"kind":-3,"label":" l ","secret":"","username":"u"})"));
  ASSERT_TRUE(credential);
  EXPECT_EQ(*credential, (CredentialInputPayload{std::nullopt, " l ", "u", -3, "", std::nullopt, std::nullopt}));
  // Values given by position fill the fields in the order of the record, so swapping two fields of
  // the same type would change what a list means without any error.
  auto positional =
      read_argument<UiPolicyConfig>("UiPolicyConfig", Json::parse(R"([true,false,true,false,["s"],["main"]])"));
  ASSERT_TRUE(positional);
  EXPECT_EQ(*positional, (UiPolicyConfig{true, false, true, false, {"s"}, {"main"}}));
  // An empty branch stays a set value, "", and is not turned into an absent one. Keys left out
  // become no value.
  auto commit = read_argument<UiCommitValidationInput>("UiCommitValidationInput",
                                                       Json::parse(R"({"branch":"","has_signoff":true})"));
  ASSERT_TRUE(commit);
  EXPECT_EQ(*commit, (UiCommitValidationInput{"", std::nullopt, std::nullopt, std::nullopt, true}));

  // Reading through Args puts the argument and command names in front of the reader's own text, so
  // the part after the colon is the same as in the table of the previous test.
  auto arg = Args(Json::parse(R"({"policy":{}})"), "rpc_policy_set").record<UiPolicyConfig>("policy", "UiPolicyConfig");
  ASSERT_FALSE(arg);
  EXPECT_EQ(arg.error().message,
            "invalid args `policy` for command `rpc_policy_set`: missing field `require_signed_commits`");
  // Here the argument itself is missing, not a field of it, so the text names the command and the
  // key it requires.
  auto missing =
      Args(Json::object(), "rpc_credentials_save").record<CredentialInputPayload>("input", "CredentialInputPayload");
  ASSERT_FALSE(missing);
  EXPECT_EQ(
      missing.error().message,
      "invalid args `input` for command `rpc_credentials_save`: command rpc_credentials_save missing required key input");
}

// ---- protocol conversions against libprotobuf ------------------------------------------------

TEST(ProtoConversions, EnumerationRanges) {
  // The numbers sit on both sides of each upper end: 3 and 4, 6 and 7, 7 and 8. The value -1 tests
  // the lower end and 1000 one far outside. Out of range must give no value, not a neighbouring
  // one.
  for (std::int32_t n : {-1, 0, 3, 4, 7, 8, 6, 1000}) {
    EXPECT_EQ(tag_kind_from_number(n).has_value(), n >= 0 && n <= 3) << n;
    EXPECT_EQ(four_valued_from_number(n).has_value(), n >= 0 && n <= 3) << n;
    EXPECT_EQ(branch_relation_from_number(n).has_value(), n >= 0 && n <= 7) << n;
    EXPECT_EQ(rebase_operation_from_number(n).has_value(), n >= 0 && n <= 6) << n;
  }
  EXPECT_EQ(*branch_relation_from_number(7), v1::BRANCH_RELATION_KIND_TRACKED_DIVERGED);
}

// The expected size comes from libprotobuf's own ByteSizeLong, with a few sizes also written out
// as numbers so that a failure can be followed by hand.
TEST(ProtoConversions, EncodedLengthsMatchProtobuf) {
  std::vector<v1::ProposedAction> actions(4);
  actions[1].set_guide_only(true);
  actions[2].set_name("n");
  // A length takes one byte up to 127. At 200 it needs two, so the field costs 1 + 2 + 200 bytes
  // if its key takes one byte.
  actions[2].set_primary_label(std::string(200, 'x'));  // two-byte length prefix
  actions[3].set_run("r");
  // One character but two bytes in UTF-8. The length counts bytes, and counting characters would
  // come out one short.
  actions[3].set_description("é");
  actions[3].set_category("c");
  actions[3].set_severity("s");
  actions[3].set_guide_only(true);
  // Fields at their default value are not written, so an untouched message has no bytes.
  EXPECT_EQ(encoded_length(actions[0]), 0u);
  // A true flag is one key byte and one value byte.
  EXPECT_EQ(encoded_length(actions[1]), 2u);
  for (const auto& a : actions) EXPECT_EQ(encoded_length(a), a.ByteSizeLong()) << a.ShortDebugString();

  std::vector<v1::SuggestedChange> changes(5);
  // Marks the anchor as present without any content. It still costs two bytes, the key and a
  // length of 0, unlike the absent anchor of the first change.
  changes[1].mutable_anchor();
  // A negative int32 is sign-extended to 64 bits and takes ten bytes as a varint. With its key
  // that is 11, and the anchor's own key and length bring it to the 13 expected below.
  changes[2].mutable_anchor()->set_line(-1);
  changes[3].mutable_anchor()->set_path("a");
  changes[3].mutable_anchor()->set_line(300);
  changes[3].mutable_anchor()->set_side(static_cast<v1::AnchorSide>(2));
  // At 130 bytes the text needs a two-byte length, and it pushes the anchor around it past 127 as
  // well, so the outer length must grow to two bytes too.
  changes[3].mutable_anchor()->set_sha(std::string(130, 'f'));
  changes[3].set_new_text("new");
  changes[4].set_old_text("old");
  EXPECT_EQ(encoded_length(changes[0]), 0u);
  EXPECT_EQ(encoded_length(changes[1]), 2u);
  EXPECT_EQ(encoded_length(changes[2]), 13u);
  for (const auto& c : changes) EXPECT_EQ(encoded_length(c), c.ByteSizeLong()) << c.ShortDebugString();
}

// Builds the varint that opens a field: the field number shifted left by three, with the wire type
// in the low bits. key(5, 2) is 5 * 8 + 2 = 42, the single byte 0x2A.
std::string key(std::uint32_t field, std::uint32_t wt) {
  std::string out;
  std::uint64_t v = (static_cast<std::uint64_t>(field) << 3) | wt;
  while (v >= 0x80) {
    // Seven bits go out at a time, lowest first, and the high bit says that more follow. From
    // field 16 on this loop runs: 16 * 8 = 128 gives 0x80 0x01.
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  return out + static_cast<char>(v);
}
std::string delimited(std::uint32_t field, const std::string& bytes) {
  // The length is written as one raw byte, which is right up to 127. From 128 on the high bit
  // would be read as a sign that the length continues.
  return key(field, 2) + static_cast<char>(bytes.size()) + bytes;  // short payloads only
}

// Each input goes through the merge under test and through the general decoder `wire::decode`,
// which must agree on acceptance and on the error text. Input that both accept is also compared
// with libprotobuf.
TEST(ProtoConversions, ProgressMergeAgreesWithProtobufAndTheChecker) {
  v1::ErrorPayload first;
  first.set_code("c1");
  first.set_reason("r1");
  first.add_details()->set_key("k1");
  // Sets no code, so a correct merge keeps "c1" from the first error, while the reason is set in
  // both and the later one wins.
  v1::ErrorPayload second;
  second.set_reason("r2");
  second.set_severity(static_cast<v1::Severity>(2));
  second.add_details()->set_value("v2");
  // The error field stands in the input twice, and so do fields 1 and 2, with other fields
  // between. Field 2 goes from 5 to 7, and field 1 from 1 to an explicit 0 at the very end, added
  // as a counted string so that the zero byte is kept.
  std::string twice = key(1, 0) + "\x01" + key(2, 0) + "\x05" + key(3, 2) + "\x02ph" +
                      delimited(5, first.SerializeAsString()) + key(4, 0) + "\x63" + key(9, 5) + "abcd" +
                      delimited(5, second.SerializeAsString()) + key(2, 0) + "\x07" + key(1, 0) + std::string(1, '\0');
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Some inputs fail by a single number: 0x0e is field 1 with wire type 6, which does not exist,
  // and five 0x80 bytes followed by 0x01 encode 1 << 35, too large for a 32-bit key. The group of
  // field 7 opens with wire type 3 and closes with 4. "\x05" and "ab" are separate literals
  // because "\x05ab" would be read as one escape, and the zero bytes in the tag case need the
  // explicit length.
  std::vector<Case> cases = {
      {"error field twice", twice},
      {"unknown group skipped", key(7, 3) + key(1, 0) + "\x01" + key(7, 4) + key(3, 2) + "\x01x"},
      {"unknown inside the error", delimited(5, key(9, 0) + "\x01" + key(1, 2) + "\x01z")},
      {"wrong wire type", key(1, 2) + "\x00"},
      {"wrong wire type in a detail", delimited(5, delimited(4, key(1, 0) + "\x01"))},
      {"length beyond the input", key(3, 2) + "\x05" + "ab"},
      {"wire type 6", std::string("\x0e")},
      {"tag 0", std::string("\x00\x01", 2)},
      {"key above 32 bits", std::string("\x80\x80\x80\x80\x80\x01", 6)},
      {"text not UTF-8", key(3, 2) + "\x01\xff"},
      {"stray end group", key(8, 4)},
  };
  for (const auto& c : cases) {
    v1::OperationProgress ours;
    auto err = merge_operation_progress(c.bytes, wire::kRecursionLimit, ours);
    v1::OperationProgress checked;
    auto expected = wire::decode(c.bytes, checked);
    // A returned value is the error, so both optionals being empty means that both accepted the
    // input.
    ASSERT_EQ(err.has_value(), expected.has_value()) << c.name << (err ? err->text() : "");
    if (err) {
      EXPECT_EQ(err->text(), expected->text()) << c.name;
      // Refused input stops here: the partly filled messages are not compared, and libprotobuf,
      // whose wording differs, is not asked.
      continue;
    }
    v1::OperationProgress theirs;
    ASSERT_TRUE(theirs.ParseFromString(c.bytes)) << c.name;
    // libprotobuf keeps unknown fields and would write them out again, while the merge drops them.
    // Without this line the inputs with unknown fields would differ in bytes although the known
    // fields agree.
    theirs.DiscardUnknownFields();
    EXPECT_EQ(ours.SerializeAsString(), theirs.SerializeAsString()) << c.name;
    EXPECT_EQ(ours.SerializeAsString(), checked.SerializeAsString()) << c.name;
  }
  // Spells out the merge of `twice` field by field: single values take the last one given, details
  // are appended in order, and a zero present in the input replaces an earlier true.
  v1::OperationProgress merged;
  ASSERT_FALSE(merge_operation_progress(twice, wire::kRecursionLimit, merged));
  EXPECT_EQ(merged.error().code(), "c1");
  EXPECT_EQ(merged.error().reason(), "r2");
  ASSERT_EQ(merged.error().details_size(), 2);
  EXPECT_EQ(merged.error().details(0).key(), "k1");
  EXPECT_EQ(merged.error().details(1).value(), "v2");
  EXPECT_FALSE(merged.done());
  EXPECT_EQ(merged.seq(), 7u);

  v1::OperationProgress shallow;
  // The error inside is empty, but going into it already takes one level, and the limit of 0
  // allows none. The returned text names the path to the field where it stopped.
  auto deep = merge_operation_progress(delimited(5, ""), 0, shallow);
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->text(), "failed to decode Protobuf message: OperationProgress.error: recursion limit reached");
}

// ---- remote table and its push to the gateway ------------------------------------------------

class RemotesSystemService final : public v1::SystemService::Service {
 public:
  // Keeps a copy of each request, since the request object belongs to the call and is gone after
  // it. The test reads the list after its call has returned.
  std::vector<v1::SyncRepoRemotesRequest> received;
  // The test changes this between calls to make the next one fail, and the request is recorded
  // either way.
  grpc::Status answer = grpc::Status::OK;
  grpc::Status SyncRepoRemotes(grpc::ServerContext*, const v1::SyncRepoRemotesRequest* req,
                               v1::OperationProgress* out) override {
    received.push_back(*req);
    out->set_done(false);  // never examined
    return answer;
  }
};

TEST(RemoteTable, RememberReplacesAndSyncSendsTheList) {
  RepoRemotesState state;
  std::vector<RemoteRefPayload> two = {{"origin", {"u1", "u2"}}, {"up", {}}};
  // The stored list is also the return value, so a caller can go on with it without a second
  // lookup.
  EXPECT_EQ(remember_repo_remotes(state, " r ", two), two);
  // Differs from the id above only by the spaces around it. If ids were trimmed, this would
  // overwrite the first list and the next check would fail.
  remember_repo_remotes(state, "r", {{"x", {}}});
  EXPECT_EQ(recall_repo_remotes(state, " r "), two);  // ids are stored exactly as given
  // The second list replaces the first and is not merged with it: "origin" and "up" are gone
  // afterwards.
  remember_repo_remotes(state, " r ", {{"only", {"u"}}});
  EXPECT_EQ(recall_repo_remotes(state, " r "), (std::vector<RemoteRefPayload>{{"only", {"u"}}}));
  // An id never stored gives no value, which is different from a stored but empty list.
  EXPECT_FALSE(recall_repo_remotes(state, "other"));

  // Declared before the service and the server, so it is destroyed after them and the folder
  // outlives the socket inside it.
  testing::TempDir dir;
  auto socket = dir.path / "g.sock";
  RemotesSystemService service;
  grpc::ServerBuilder b;
  b.AddListeningPort("unix:" + socket.string(), grpc::InsecureServerCredentials());
  // The builder takes a plain pointer and no ownership, so the service has to live at least as
  // long as the server.
  b.RegisterService(&service);
  auto server = b.BuildAndStart();
  // The same clients serve all the calls below, including the last one, made after the server has
  // gone.
  Clients clients = Clients::over(grpc::CreateChannel("unix:" + socket.string(), grpc::InsecureChannelCredentials()));

  // A blank id counts as success without a call, so the caller needs no check of its own.
  EXPECT_TRUE(sync_repo_remotes_with_gateway(clients, " \t", two));  // blank id: nothing sent
  EXPECT_TRUE(service.received.empty());
  ASSERT_TRUE(sync_repo_remotes_with_gateway(clients, " r ", two));
  ASSERT_EQ(service.received.size(), 1u);
  // The blank check looks at the trimmed id, but what is sent keeps its spaces, matching the key
  // used by the table.
  EXPECT_EQ(service.received[0].repo_id(), " r ");
  ASSERT_EQ(service.received[0].remotes_size(), 2);
  EXPECT_EQ(service.received[0].remotes(0).name(), "origin");
  EXPECT_EQ(service.received[0].remotes(0).urls(1), "u2");
  // A remote without addresses is still sent, as an entry with an empty list.
  EXPECT_EQ(service.received[0].remotes(1).urls_size(), 0);

  // The quotes in the message show that the error text escapes them. The comparison is on the
  // beginning only, so more text may follow the details.
  service.answer = grpc::Status(grpc::StatusCode::NOT_FOUND, "no \"repo\"");
  auto refused = sync_repo_remotes_with_gateway(clients, "r", {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with(R"(status: NotFound, message: "no \"repo\"", details: [])"))
      << refused.error().message;

  // Both steps come before the last call: the server stops listening and is then destroyed, so the
  // channel finds nobody at the socket. That failure must read differently from a refusal by a
  // running service.
  server->Shutdown();
  server.reset();
  auto down = sync_repo_remotes_with_gateway(clients, "r", {});
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().message.starts_with("Service was not ready: ")) << down.error().message;
}

}  // namespace
}  // namespace ostrel::desktop::commands
