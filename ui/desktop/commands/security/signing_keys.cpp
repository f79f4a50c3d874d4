/*
 * Keeps the list of signing keys in a JSON file and looks for running ssh and gpg agents. Adding
 * and removing both go through change_keys, which holds the lock while it reads the whole file,
 * edits one list in memory and writes everything back. Reading has two forms: read_keys_file
 * reports an unreadable file, while load_keys_file turns any error into empty lists and so must
 * not feed a save. The agent detectors keep no state and look at the environment, gpgconf and the
 * file system afresh on each call.
 */
#include "commands/security/signing_keys.h"

#include <cstdlib>
#include <system_error>

#include "commands/answer.h"
#include "commands/clients.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/process.h"
#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands::security {

namespace {

namespace fs = std::filesystem;

// All or nothing: one malformed entry rejects the whole list, because skipping it would lose that
// entry at the next save. Members other than the three are ignored and are not written back.
std::optional<std::vector<UiKeyEntry>> read_entries(const nlohmann::json& list) {
  if (!list.is_array()) return std::nullopt;
  std::vector<UiKeyEntry> out;
  for (const auto& e : list) {
    if (!e.is_object()) return std::nullopt;
    auto id = e.find("id"), label = e.find("label"), path = e.find("path");
    if (id == e.end() || label == e.end() || path == e.end() || !id->is_string() || !label->is_string() ||
        !path->is_string())
      return std::nullopt;
    out.push_back(UiKeyEntry{id->get<std::string>(), label->get<std::string>(), path->get<std::string>()});
  }
  return out;
}

// The pointer leads into the caller's record, so a change through it is what save_keys_file later
// writes. Null means an unknown kind; case matters.
std::vector<UiKeyEntry>* list_of(UiKeysPayload& keys, const std::string& kind) {
  if (kind == "gpg") return &keys.gpg;
  if (kind == "ssh") return &keys.ssh;
  if (kind == "x509") return &keys.x509;
  return nullptr;
}

// A decimal unsigned 32-bit number with an optional "+", nothing else.
std::optional<std::uint32_t> pid_of(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Ten characters are enough for 4294967295, the largest value, and keep the 64-bit sum from
  // overflowing. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Ten digits can still be too large: 4294967296 passes the length test and is refused here,
  // while "+42" gives 42.
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

bool path_exists(const std::string& p) {
  // With an error code, exists answers false for a path it may not look at instead of throwing.
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

// The agent socket gpg itself uses; it lives under the runtime folder, not in ~/.gnupg.
std::optional<std::string> gpgconf_agent_socket() {
  ProcessRun run;
  run.argv = {"gpgconf", "--list-dirs", "agent-socket"};
  // Bounds the wait, as the command that asks for the agents waits for this process.
  run.time_limit = std::chrono::seconds(5);
  ProcessResult r = run_process(run);
  if (r.exit_code != 0) return std::nullopt;
  // gpgconf ends its line with a newline, which would otherwise become part of the path and make
  // the later existence check fail.
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (out.empty()) return std::nullopt;
  return out;
}

// Runs a load-change-save under the file's lock; an unreadable file is reported, never replaced.
template <class Change>
void change_keys(AppState& app, CommandRequest& req, const std::string& kind, Change change) {
  // Held from the read to the save: two commands that both read the old file would otherwise each
  // write their own change and one would be lost.
  std::lock_guard lock(app.keys_file);
  auto keys = read_keys_file();
  if (!keys) return req.responder.fail(failure_of(keys.error()));
  auto* list = list_of(*keys, kind);
  // An unknown kind ends here, before anything is written.
  if (!list) return req.responder.fail(invalid_argument_failure("Unknown key kind"));
  change(*list);
  auto saved = save_keys_file(*keys);
  if (!saved) return req.responder.fail(failure_of(saved.error()));
  req.responder.ok(nullptr);
}

}  // namespace

// Shows empty lists when the file cannot be read; the error itself appears only when a key is
// added or removed.
void list_keys(AppState&, CommandRequest req) { req.responder.ok(to_json(load_keys_file())); }

void add_key(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(kind, args.text("kind"), req);
  OSTREL_READ_ARG(id, args.text("id"), req);
  OSTREL_READ_ARG(label, args.text("label"), req);
  OSTREL_READ_ARG(path, args.text("path"), req);
  UiKeyEntry entry{*id, *label, *path};
  // Appends without looking for an equal id, so the same id can stand in a list more than once.
  change_keys(app, req, *kind, [&](std::vector<UiKeyEntry>& list) { list.push_back(entry); });
}

void remove_key(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(kind, args.text("kind"), req);
  OSTREL_READ_ARG(id, args.text("id"), req);
  change_keys(app, req, *kind, [&](std::vector<UiKeyEntry>& list) {
    // Removes every entry with this id in the one list. An id that is not there is no error: the
    // file is saved again with the same keys.
    std::erase_if(list, [&](const UiKeyEntry& e) { return e.id == *id; });
  });
}

void get_agents(AppState&, CommandRequest req) {
  Json out = Json::object();
  out["ssh_agent"] = to_json(detect_ssh_agent());
  out["gpg_agent"] = to_json(detect_gpg_agent());
  req.responder.ok(std::move(out));
}

// Creates the security folder as a side effect, even for a plain read; a folder that already
// exists is no error.
Result<fs::path> keys_file_path() {
  auto run = ui_run_dir();
  if (!run) return run.error();
  std::error_code ec;
  fs::create_directories(*run / "security", ec);
  if (ec) return Error{ErrorCode::kInternal, ec.message()};
  return *run / "security" / "keys.json";
}

std::optional<UiKeysPayload> parse_keys_text(std::string_view text) {
  auto doc = json::parse_strict(text);  // a repeated member makes the file unreadable
  if (!doc || !doc->is_object()) return std::nullopt;
  UiKeysPayload out;
  // The pointers lead into out, so each pass fills one list. All three members must be present,
  // even if empty: a file with only "gpg" and "ssh" is unreadable as a whole.
  for (auto [key, slot] : {std::pair{"gpg", &out.gpg}, std::pair{"ssh", &out.ssh}, std::pair{"x509", &out.x509}}) {
    auto it = doc->find(key);
    if (it == doc->end()) return std::nullopt;
    auto entries = read_entries(*it);
    if (!entries) return std::nullopt;
    *slot = std::move(*entries);
  }
  return out;
}

Result<UiKeysPayload> read_keys_file() {
  auto path = keys_file_path();
  if (!path) return path.error();
  std::error_code ec;
  // The link itself is examined, not its target: a link to a missing file counts as present, fails
  // to read and is reported, instead of passing for a first start with no keys.
  if (!fs::exists(fs::symlink_status(*path, ec))) return UiKeysPayload{};
  auto text = read_file(*path);
  std::optional<UiKeysPayload> keys;
  if (text) keys = parse_keys_text(*text);
  if (!keys)
    return Error{ErrorCode::kFailedPrecondition,
                 "The signing keys file " + path->string() + " cannot be read; it is left as it is"};
  return *keys;
}

// For display only. Saving what this returns after an error would replace the user's keys with
// empty lists.
UiKeysPayload load_keys_file() {
  auto keys = read_keys_file();
  return keys ? *keys : UiKeysPayload{};
}

Result<> save_keys_file(const UiKeysPayload& keys) {
  auto path = keys_file_path();
  if (!path) return path.error();
  // Mode 0600 lets only the owner read and write the file.
  if (auto written = write_file_atomic(*path, indented_text(to_json(keys)), 0600); !written)
    return internal_error(std::string(os_reason_of(written.error())));
  return success();
}

AgentInfoPayload detect_ssh_agent() {
  const char* sock = std::getenv("SSH_AUTH_SOCK");
  // The path goes into a JSON text, hence the UTF-8 test. A variable left over from an ended agent
  // is caught by the existence check.
  if (!sock || !is_valid_utf8(sock) || !path_exists(sock))
    return AgentInfoPayload{false, std::nullopt, std::nullopt, "SSH_AUTH_SOCK was not detected."};
  const char* pid = std::getenv("SSH_AGENT_PID");
  // A missing or malformed pid leaves the field unset and does not change the verdict that the
  // agent runs.
  return AgentInfoPayload{true, std::string(sock), pid ? pid_of(pid) : std::nullopt, std::nullopt};
}

AgentInfoPayload detect_gpg_agent() {
  const char* info = std::getenv("GPG_AGENT_INFO");
  if (info && is_valid_utf8(info)) {
    std::string_view v = info;
    // The value is split at colons: "/tmp/S.gpg-agent:1234:1" gives the socket "/tmp/S.gpg-agent"
    // and the pid 1234. Without a colon the whole value is the path and there is no pid.
    std::string first(v.substr(0, v.find(':')));
    if (!first.empty() && path_exists(first)) {
      std::optional<std::uint32_t> pid;
      if (auto colon = v.find(':'); colon != std::string_view::npos) {
        std::string_view rest = v.substr(colon + 1);
        pid = pid_of(rest.substr(0, rest.find(':')));
      }
      return AgentInfoPayload{true, first, pid, std::nullopt};
    }
  }
  // Tried only when the variable gave no existing socket, which spares starting a process. gpgconf
  // prints where the socket belongs whether or not an agent runs, so the path must still exist.
  if (auto socket = gpgconf_agent_socket(); socket && path_exists(*socket))
    return AgentInfoPayload{true, *socket, std::nullopt, std::nullopt};
  const char* home = std::getenv("HOME");
  if (home && *home) {
    fs::path legacy = fs::path(home) / ".gnupg" / "S.gpg-agent";
    if (path_exists(legacy.string()))
      return AgentInfoPayload{true, lossy_utf8(legacy.string()), std::nullopt, std::nullopt};
  }
  return AgentInfoPayload{false, std::nullopt, std::nullopt, "GPG agent socket not detected."};
}

}  // namespace ostrel::desktop::commands::security
