// The sidecar's 27 tools: kind numbers, names, descriptions, input schemas and the advertised list.
// The numbering is fixed; the "tools/list" order is a separate, fixed order.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::mcp_sidecar::tools {

inline constexpr int kToolCount = 27;
inline constexpr int kFirstProposalKind = 21;

enum class ToolKind : unsigned char {};

inline ToolKind kind_of(int number) { return static_cast<ToolKind>(number); }
inline int number_of(ToolKind kind) { return static_cast<int>(kind); }
inline bool is_proposal(ToolKind kind) { return number_of(kind) >= kFirstProposalKind; }

// Exact, case-sensitive lookup; no aliases.
std::optional<ToolKind> tool_from_name(std::string_view name);
std::string_view tool_name(ToolKind kind);
std::string_view tool_description(ToolKind kind);

// A fresh JSON Schema object describing the tool's arguments.
nlohmann::json tool_input_schema(ToolKind kind);

// The "tools/list" entries: 21 read tools (readOnlyHint true), then the 6 proposals (false).
std::vector<nlohmann::json> all_advertised_tools();

// The read-tool names in "tools/list" order: the "allowedTools" of an unknown-tool refusal.
std::vector<std::string_view> read_tool_names_in_list_order();

}  // namespace ostrel::mcp_sidecar::tools
