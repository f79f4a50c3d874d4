/*
 * Builds the agent runtime's answer to the page. The five handlers all end in snapshot, which
 * looks up the sidecar program, describes one session from the result, and appends the events of
 * the audit log. The log path runs from agent_mcp_read_audit_events through last_lines, which
 * reads backwards from the end of the file, to event_of_line, which drops lines that are no event.
 * No state is held between calls: the lifecycle commands add a fresh event to their own answer
 * only, and a policy from set_policy appears only in that call's snapshot.
 */
#include "commands/agents/runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "backend/launch.h"
#include "commands/answer.h"
#include "commands/clients.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::desktop::commands::agents {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxAuditLines = 100;

// A clock set before 1970 gives a negative count, which the cast would turn into a huge number, so
// it is answered as 0.
std::uint64_t now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return ms.count() < 0 ? 0 : static_cast<std::uint64_t>(ms.count());
}

// The member under the snake-case key, else under the camel-case one; a present key hides the
// other form even when its value is unusable.
const Json* field(const Json& o, const char* snake, const char* camel) {
  // The pointer returned refers into o and lives no longer than it. With {"repo_scope": 5,
  // "repoScope": "x"} the number is returned, so text_field finds no text and the caller's
  // fallback applies.
  auto it = o.find(snake);
  if (it != o.end()) return &*it;
  if (camel) {
    it = o.find(camel);
    if (it != o.end()) return &*it;
  }
  return nullptr;
}

std::optional<std::string> text_field(const Json& o, const char* snake, const char* camel = nullptr) {
  const Json* v = field(o, snake, camel);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// Accepts whole numbers from 0 up; a float such as 3.0 or a negative number counts as absent. The
// unsigned case is read first because values above the signed 64-bit maximum would not survive the
// signed read below.
std::optional<std::uint64_t> count_field(const Json& o, const char* snake, const char* camel = nullptr) {
  const Json* v = field(o, snake, camel);
  if (!v || !v->is_number_integer()) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  auto i = v->get<std::int64_t>();
  if (i < 0) return std::nullopt;
  return static_cast<std::uint64_t>(i);
}

std::optional<bool> flag_field(const Json& o, const char* snake, const char* camel) {
  const Json* v = field(o, snake, camel);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<AgentMcpAuditEventPayload> event_of_line(std::string_view line) {
  // A line that is not an event (cut short by a crash, written by something else, beyond the
  // reader's bounds) is no event of the list; a repeated key keeps its last value.
  auto read = json::parse_limited_ordered(line);
  if (!read || !read->is_object()) return std::nullopt;
  const Json& o = *read;
  auto id = text_field(o, "id");
  auto tool = text_field(o, "tool");
  auto summary = text_field(o, "summary");
  // Checked before anything is moved out: these three have no sensible fallback, so a line lacking
  // one is dropped whole.
  if (!id || !tool || !summary) return std::nullopt;
  AgentMcpAuditEventPayload e;
  e.id = std::move(*id);
  // An event without a usable timestamp takes the time of reading, so it shows a later time on
  // each call.
  e.timestamp = count_field(o, "timestamp").value_or(now_ms());
  e.tool = std::move(*tool);
  e.repo_scope = text_field(o, "repo_scope", "repoScope").value_or("unknown");
  e.risk = text_field(o, "risk").value_or("none");
  e.approval = text_field(o, "approval").value_or("not_required");
  e.result = text_field(o, "result").value_or("planned");
  e.event_type = text_field(o, "event_type", "eventType").value_or("tool_call");
  e.session_id = text_field(o, "session_id", "sessionId");
  e.duration_ms = count_field(o, "duration_ms", "durationMs");
  e.args_fingerprint = text_field(o, "args_fingerprint", "argsFingerprint");
  e.read_only = flag_field(o, "read_only", "readOnly");
  e.sidecar_read_only = flag_field(o, "sidecar_read_only", "sidecarReadOnly");
  e.diff_mode = text_field(o, "diff_mode", "diffMode");
  e.checkpoint_id = text_field(o, "checkpoint_id", "checkpointId");
  e.summary = std::move(*summary);
  return e;
}

// The last `count` lines of the file, newest first (a final "\n" makes no empty line). Reads
// chunks from the end until enough line breaks are in hand.
std::optional<std::vector<std::string>> last_lines(const fs::path& file, std::size_t count) {
  UniqueFd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return std::nullopt;
  off_t end = ::lseek(f.fd, 0, SEEK_END);
  if (end < 0) return std::nullopt;
  constexpr off_t kChunk = 64 * 1024;
  std::string buffer;
  off_t pos = end;
  std::size_t breaks = 0;
  // Walks back in 64 KiB steps: a file of 150000 bytes is read from 84464, then 18928, then 0. If
  // pos is still above 0 afterwards, the buffer may begin in the middle of a line. Text appended
  // after the size was taken is not seen.
  while (pos > 0) {
    off_t start = pos > kChunk ? pos - kChunk : 0;
    std::string chunk(static_cast<std::size_t>(pos - start), '\0');
    // A short read, as when the file shrinks meanwhile, gives up the whole list; carrying on would
    // leave the zero bytes the chunk was filled with inside the text.
    if (::pread(f.fd, chunk.data(), chunk.size(), start) != static_cast<ssize_t>(chunk.size())) return std::nullopt;
    for (char c : chunk) breaks += c == '\n';
    buffer.insert(0, chunk);
    pos = start;
    // One break more than lines wanted (plus the final one) marks a complete oldest line.
    if (breaks > count + 1) break;
  }
  std::vector<std::string> lines;
  std::string_view content = buffer;
  if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
  // An empty file, or one holding a single line break, has no lines; the loop below would report
  // one empty line for it.
  if (content.empty() && pos == 0) return lines;
  std::size_t cut = content.size();
  // Cuts lines off the end, with cut as the end of the part not yet taken. For "a\nb\n" the
  // content is "a\nb": cut 3 finds the break at 1 and yields "b", then cut 1 finds none and yields
  // "a".
  for (;;) {
    // When the content begins with a line break, cut reaches 0; cut - 1 would then wrap round and
    // the search would start again from the end.
    std::size_t nl = cut == 0 ? std::string_view::npos : content.rfind('\n', cut - 1);
    if (nl == std::string_view::npos) {
      // The piece before the first break read is a whole line only at the start of the file.
      if (pos == 0) {
        std::string line(content.substr(0, cut));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
      }
      break;
    }
    std::string line(content.substr(nl + 1, cut - nl - 1));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (lines.size() == count) break;
    cut = nl;
  }
  // Matters for a count of 0 only: a line is added before the size is compared, so that comparison
  // never matches.
  if (lines.size() > count) lines.resize(count);
  return lines;
}

// An unresolved sidecar is no failure of the command: the snapshot is still answered, with the
// lookup's error text in the session and in serverMessage.
Json snapshot(std::vector<AgentMcpAuditEventPayload> extra, const AgentMcpPolicyPayload& policy) {
  auto sidecar = backend::resolve_backend_binary_path(backend::LaunchSettings::from_process(), "ostrel-mcp-sidecar");
  AgentMcpSessionPayload session;
  session.agent_name = "Ostrel MCP sidecar";
  session.repo_scope = "repoPath clients";
  session.last_seen_at = now_ms();
  Json out = Json::object();
  if (sidecar) {
    session.id = "local-read-only-sidecar";
    session.status = "read_only";
    session.sidecar_resolved = true;
    session.active_tool = "repo.*, diff.text, diff.semantic, quarn.restorePoints";
    out["serverStatus"] = "read_only";
    out["serverMessage"] =
        "MCP sidecar is bundled. Agents can inspect repositories and Quarn restore points freely; writes exist only "
        "as proposals that you approve inside Ostrel.";
  } else {
    session.id = "local-read-only-sidecar-unresolved";
    session.status = "error";
    session.sidecar_resolved = false;
    session.active_tool = "read-only contract only";
    session.error = sidecar.error().message;
    out["serverStatus"] = "not_configured";
    out["serverMessage"] =
        "MCP read-only contract is available, but the bundled sidecar binary could not be resolved yet: " +
        sidecar.error().message;
  }
  out["policy"] = to_json(policy);
  out["sessions"] = Json::array({to_json(session)});
  Json events = Json::array();
  for (const auto& e : agent_mcp_read_audit_events()) events.push_back(to_json(e));
  for (auto& e : extra) {
    // Only events made for this answer get the session's id, which differs between the resolved
    // and unresolved case; logged events keep what their line said. The added events follow the
    // logged ones.
    if (!e.session_id) e.session_id = session.id;
    events.push_back(to_json(e));
  }
  out["auditEvents"] = std::move(events);
  return out;
}

AgentMcpPolicyPayload all_on() { return AgentMcpPolicyPayload{true, true, true, true, true}; }

// Shared by start, stop and restart, which differ only in the action word. No process is touched
// here and nothing is written to the log.
void lifecycle(CommandRequest& req, std::string_view action) {
  req.responder.ok(snapshot({agent_mcp_lifecycle_audit_event(action, req.name)}, all_on()));
}

}  // namespace

void get_runtime(AppState&, CommandRequest req) { req.responder.ok(snapshot({}, all_on())); }

void start(AppState&, CommandRequest req) { lifecycle(req, "start"); }

void stop(AppState&, CommandRequest req) { lifecycle(req, "stop"); }

void restart(AppState&, CommandRequest req) { lifecycle(req, "restart"); }

void set_policy(AppState&, CommandRequest req) {
  OSTREL_READ_ARG(value, Args(req.args, req.name).non_null("policy"), req);
  auto policy = read_agent_mcp_policy(**value);
  if (!policy)
    return req.responder.fail(invalid_argument_failure(arg_error("policy", req.name, policy.error().message)));
  req.responder.ok(snapshot({}, *policy));
}

std::vector<AgentMcpAuditEventPayload> read_audit_events_file(const fs::path& file) {
  std::vector<AgentMcpAuditEventPayload> out;
  auto lines = last_lines(file, kMaxAuditLines);
  if (!lines) return out;
  // Skipped lines are not made up for by older ones: if 3 of the last 100 lines are no event, 97
  // events come back.
  for (const auto& line : *lines)
    if (auto e = event_of_line(line)) out.push_back(std::move(*e));
  return out;
}

std::vector<AgentMcpAuditEventPayload> agent_mcp_read_audit_events() {
  auto run = ui_run_dir();
  if (!run) return {};
  std::error_code ec;
  fs::create_directories(*run / "audit", ec);
  // A folder that already exists is no error, so ec is tested and not the call's return value. A
  // log file not yet written gives an empty list further down.
  if (ec) return {};
  return read_audit_events_file(*run / "audit" / "mcp.jsonl");
}

AgentMcpAuditEventPayload agent_mcp_lifecycle_audit_event(std::string_view action, std::string_view command) {
  AgentMcpAuditEventPayload e;
  // The id and the timestamp read the clock separately and may differ by a millisecond, so one
  // must not be derived from the other.
  e.id = "agent-mcp-" + std::string(action) + "-" + std::to_string(now_ms());
  e.timestamp = now_ms();
  e.tool = std::string(command);
  e.repo_scope = "local-runtime";
  e.risk = "none";
  e.approval = "not_required";
  e.result = "blocked";
  e.event_type = "lifecycle";
  e.duration_ms = 0;
  e.read_only = true;
  e.sidecar_read_only = true;
  e.summary =
      "Audited " + std::string(action) + "; the bundled MCP sidecar remains read-only and no write tools were started.";
  return e;
}

// Starts from all flags on and overwrites those given, so {"writePreviewRequired": false} turns
// off that one and [false] turns off readOnlyAutoRun, the first slot. Unknown keys of an object
// are ignored, but an array of six is refused. The first value that cannot be read ends the call
// with its error, and no half-read policy gets out.
Result<AgentMcpPolicyPayload> read_agent_mcp_policy(const Json& value) {
  AgentMcpPolicyPayload p = all_on();
  // Slot i belongs to kKeys[i] and to array element i, so the two lists must stay in step and the
  // loop bound and length check must match their size.
  bool* slots[] = {&p.read_only_auto_run, &p.prefer_semantic_diffs, &p.write_preview_required,
                   &p.destructive_checkpoint_required, &p.credential_access_blocked};
  static constexpr const char* kKeys[] = {"readOnlyAutoRun", "preferSemanticDiffs", "writePreviewRequired",
                                          "destructiveCheckpointRequired", "credentialAccessBlocked"};
  auto read = [](const Json& v, bool& slot) -> Result<> {
    if (auto e = formats::record_fields::read_value(v, slot)) return Error{ErrorCode::kInvalidArgument, std::move(*e)};
    return success();
  };
  if (value.is_object()) {
    for (std::size_t i = 0; i < 5; ++i) {
      auto it = value.find(kKeys[i]);
      if (it == value.end()) continue;
      if (auto r = read(*it, *slots[i]); !r) return r.error();
    }
    return p;
  }
  if (value.is_array()) {
    if (value.size() > 5)
      return Error{ErrorCode::kInvalidArgument, "invalid length " + std::to_string(value.size()) +
                                                    ", expected struct AgentMcpPolicyPayload with 5 elements"};
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto r = read(value[i], *slots[i]); !r) return r.error();
    }
    return p;
  }
  return Error{ErrorCode::kInvalidArgument,
               formats::record_fields::invalid_type(value, "struct AgentMcpPolicyPayload")};
}

}  // namespace ostrel::desktop::commands::agents
