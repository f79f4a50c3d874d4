#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar::tools {

namespace {

// "tools/list" positions of the read tools: repo.brief and repo.scope first, then the rest by number.
constexpr int kReadToolOrder[] = {3, 4, 0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

nlohmann::json tool_spec(ToolKind kind, bool read_only) {
  return {{"annotations", {{"readOnlyHint", read_only}}},
          {"description", tool_description(kind)},
          {"inputSchema", tool_input_schema(kind)},
          {"name", tool_name(kind)}};
}

}  // namespace

std::vector<nlohmann::json> all_advertised_tools() {
  std::vector<nlohmann::json> tools;
  for (int number : kReadToolOrder) tools.push_back(tool_spec(kind_of(number), true));
  for (int number = kFirstProposalKind; number < kToolCount; ++number)
    tools.push_back(tool_spec(kind_of(number), false));
  return tools;
}

std::vector<std::string_view> read_tool_names_in_list_order() {
  std::vector<std::string_view> names;
  for (int number : kReadToolOrder) names.push_back(tool_name(kind_of(number)));
  return names;
}

}  // namespace ostrel::mcp_sidecar::tools
