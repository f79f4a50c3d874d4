// Agent hosts' configuration files: the known hosts, and the sidecar's entry merged into a file
// that belongs to another program. Every value the user had keeps its exact text (numbers beyond
// double precision, escapes), only key order and layout follow the written form.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::agents {

struct McpHostCandidate {
  std::filesystem::path config_path;
  std::string id;
  std::string name;
  std::filesystem::path detect_path;
};

// "claude-code", "claude-desktop", "cursor", "windsurf" under `home`; empty without one.
std::vector<McpHostCandidate> mcp_host_candidates(const std::optional<std::filesystem::path>& home);

// True when the file parses as JSON with an "mcpServers" object holding the key "ostrel".
bool mcp_host_config_connected(const std::filesystem::path& config_path);

// The file's new text with "mcpServers"."ostrel" replaced by the sidecar's entry: two-space
// indent, keys in ascending byte order at every level, no final line break. The refusal texts
// name why the file is left alone. Without a bridge address the sidecar finds the bridge the
// gateway recorded in the run directory, which `run_dir` names when the application was given one.
Result<std::string> merge_ostrel_mcp_entry(std::string_view previous, const std::string& sidecar_path,
                                           const std::optional<std::string>& bridge_address,
                                           const std::optional<std::string>& gateway_address,
                                           const std::optional<std::string>& run_dir = std::nullopt);

}  // namespace ostrel::desktop::commands::agents
