// Running git for the sidecar's read tools and the small readers of its output. Every call goes
// through the one git runner, read-only, which keeps the repository's configuration from running
// programs; the user's and the repository's settings never change what we parse.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ostrel/git/runner.h"
#include "protocol/records.h"

namespace ostrel::mcp_sidecar::localgit {

struct GitCall {
  std::filesystem::path repo;
  std::vector<std::string> args;
  // Extra variables set for this call only (the throw-away object store of a merge prediction).
  std::vector<std::pair<std::string, std::string>> env;
};

struct GitOutput {
  bool started = false;
  int exit_code = -1;
  std::string out;  // raw bytes
  std::string err;  // lossy UTF-8, trimmed
};

GitOutput run_git_raw(const GitCall& call);

// The same run in the shared runner's types, for the reads the sidecar shares with the git
// service: `cwd` is the repository, `env` is added last.
ostrel::git::GitResult run_read(const ostrel::git::GitRun& read);

// The text without Unicode white space at either end.
std::string trimmed(std::string_view text);

// Standard output (lossy UTF-8, untrimmed) on exit status 0, else the local git error.
std::variant<std::string, protocol::JsonRpcError> run_git(const std::filesystem::path& repo,
                                                          const std::vector<std::string>& args);

// Trimmed output, or nothing when git failed or printed only white space.
std::optional<std::string> run_git_optional(const std::filesystem::path& repo, const std::vector<std::string>& args);

// Whether git ran and exited 0 (its output unused).
bool run_git_status(const std::filesystem::path& repo, const std::vector<std::string>& args);

// "rev-list --left-right --count <left>...<right>": commits only on the left, only on the right;
// nothing when git failed or printed something else.
std::optional<std::pair<std::int64_t, std::int64_t>> ahead_behind(const std::filesystem::path& repo,
                                                                  const std::string& left, const std::string& right);

// {10010 "Local git fallback failed", {"command": ["git","-C","<repoPath>",args...], "details"}}
protocol::JsonRpcError local_git_error(const std::vector<std::string>& args, std::string details);

// A signed decimal with one optional sign, digits only.
std::optional<std::int64_t> parse_signed(std::string_view text);

// {"path", "status"} from fixed columns of one porcelain v1 line.
nlohmann::json status_entry_json(std::string_view line);

// {"path", "status"} from the first two tab-separated fields of a name-status line.
nlohmann::json parse_name_status(std::string_view line);

void push_unique_path(std::vector<std::string>& paths, std::string_view path);

// The text argument `key`, or nothing when absent or not a text.
std::optional<std::string> text_arg(const nlohmann::json& args, const char* key);

// A count argument: a non-negative JSON integer, 0 counting as 1 and `cap` bounding it; anything
// else is `fallback`.
std::uint64_t count_arg(const nlohmann::json& args, const char* key, std::uint64_t fallback, std::uint64_t cap);

// The text, or JSON null.
nlohmann::json optional_text(const std::optional<std::string>& text);

// The status snapshot: "branch", "ahead", "behind", "clean", "changedFiles", "entries".
std::variant<nlohmann::json, protocol::JsonRpcError> repo_status_payload(const std::filesystem::path& repo);

}  // namespace ostrel::mcp_sidecar::localgit
