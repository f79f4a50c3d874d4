/*
 * Answers two commands about the programs on this machine that can start MCP servers: one lists
 * them, the other registers the bundled sidecar with one of them. Both take their candidates from
 * the home folder, so without HOME the list is empty and no registration can match. A registration
 * checks its host and sidecar first, then under a lock reads the old configuration, merges in
 * memory, backs up and writes last. A failed step answers at once, so the host's own file changes
 * only in the final write.
 */
#include "commands/agents/host_commands.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "backend/launch.h"
#include "commands/agents/host_config.h"
#include "commands/answer.h"
#include "commands/agents/records.h"
#include "commands/record.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands::agents {

namespace {

namespace fs = std::filesystem;

// An empty HOME counts as unset, since joining names to an empty path would give paths relative to
// the working directory.
std::optional<fs::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  return fs::path(home);
}

// The variable's value, untrimmed, unless it is unset or blank.
std::optional<std::string> env_unless_blank(const char* name) {
  const char* v = std::getenv(name);
  if (!v || is_blank(v)) return std::nullopt;
  return std::string(v);
}

bool exists_following_links(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Where the file's bytes live: a symbolic link's final target is rewritten, the link stays.
fs::path write_target(const fs::path& config) {
  // canonical needs an existing file, so a configuration not yet created falls back to its own
  // path and is made there.
  std::error_code ec;
  fs::path target = fs::canonical(config, ec);
  return ec ? config : target;
}

}  // namespace

void detect(AppState&, CommandRequest req) {
  Json out = Json::array();
  for (const auto& host : mcp_host_candidates(home_folder())) {
    out.push_back(to_json(McpHostInfoPayload{host.id, host.name, host.config_path.string(),
                                             exists_following_links(host.detect_path),
                                             mcp_host_config_connected(host.config_path)}));
  }
  req.responder.ok(std::move(out));
}

void connect(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(host_id, args.text("hostId"), req);
  std::optional<McpHostCandidate> host;
  for (auto& c : mcp_host_candidates(home_folder()))
    if (c.id == *host_id) host = std::move(c);
  if (!host) return req.responder.fail(failure_of(ErrorCode::kNotFound, "Unknown MCP host: " + *host_id));
  if (!exists_following_links(host->detect_path))
    return req.responder.fail(
        failure_of(ErrorCode::kFailedPrecondition, "Host does not look installed on this machine."));
  auto sidecar = backend::resolve_backend_binary_path(backend::LaunchSettings::from_process(), "ostrel-mcp-sidecar");
  if (!sidecar) return req.responder.fail(failure_of(sidecar.error(), "Could not resolve the bundled MCP sidecar: "));
  // No fixed default port: another user could hold it and would receive the token.
  auto bridge = env_unless_blank("OSTREL_MCP_HANDSHAKE_ADDR");
  auto gateway = env_unless_blank("OSTREL_GATEWAY_ADDR");
  // The run directory is read only when no handshake address is set; with both set, the entry
  // leaves the run directory out.
  auto run_dir = bridge ? std::nullopt : env_unless_blank("OSTREL_RUN_DIR");
  const std::string config_text = host->config_path.string();

  // One registration at a time: each reads, merges and rewrites a whole file of another program.
  std::lock_guard lock(app.mcp_host_files);
  fs::path target = write_target(host->config_path);
  std::string previous;
  // 0644 is for a file that does not exist yet; an existing one hands its own bits, such as 0600,
  // to both the backup and the rewrite.
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    std::ifstream in(target, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // An empty file sets the fail bit of ss, not of in, so it passes here as empty text; in fails
    // when the file could not be opened.
    if (!in || !is_valid_utf8(ss.str()))
      return req.responder.fail(
          failure_of(ErrorCode::kInternal, "Could not read " + config_text + ": " +
                                               (in ? std::string("stream did not contain valid UTF-8")
                                                   : std::make_error_code(std::errc::io_error).message())));
    previous = ss.str();
  } else if (errno != ENOENT) {
    // Only a missing file may count as empty: after another error, such as a denied folder, going
    // on would treat unknown content as none.
    return req.responder.fail(failure_of(
        ErrorCode::kInternal, "Could not read " + config_text + ": " + std::generic_category().message(errno)));
  }
  auto merged = merge_ostrel_mcp_entry(previous, sidecar->string(), bridge, gateway, run_dir);
  if (!merged) return req.responder.fail(failure_of(merged.error()));

  bool backed_up = false;
  if (!previous.empty()) {
    fs::path backup = host->config_path;
    // Only the last extension is replaced: `mcp.json` gives `mcp.json.ostrel-backup` and
    // `.claude.json` gives `.claude.json.ostrel-backup`, beside the configured path even when that
    // path is a link.
    backup.replace_extension(".json.ostrel-backup");
    // The first backup holds the file as the user had it before we ever touched it; later
    // registrations only rewrite our own entry, so they keep it.
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(backup, ec))) {
      if (auto written = write_file_atomic(backup, previous, mode); !written)
        return req.responder.fail(failure_of(ErrorCode::kInternal, "Could not back up " + config_text + ": " +
                                                                       std::string(os_reason_of(written.error()))));
    }
    // Also true when an earlier backup was kept; false means there was no content to save.
    backed_up = true;
  }
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec)
    return req.responder.fail(
        failure_of(ErrorCode::kInternal, "Could not create " + target.parent_path().string() + ": " + ec.message()));
  if (auto written = write_file_atomic(target, *merged, mode); !written)
    return req.responder.fail(failure_of(
        ErrorCode::kInternal, "Could not write " + config_text + ": " + std::string(os_reason_of(written.error()))));
  Json out = Json::object();
  out["config_path"] = config_text;
  out["backed_up"] = backed_up;
  req.responder.ok(std::move(out));
}

}  // namespace ostrel::desktop::commands::agents
