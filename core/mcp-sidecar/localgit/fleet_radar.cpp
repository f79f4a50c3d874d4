/*
 * Turns a call's arguments into a list of repositories, computes a radar entry for each up to a
 * limit, and condenses the entries into counts and a ranked list. read_fleet_request refuses bad
 * arguments before any repository is inspected; fleet_radar_payload then runs the entries in
 * argument order and hands them to fleet_radar_summary, which does no inspection itself. The
 * render function wraps either outcome as a tool result, so a bad argument reaches the agent as a
 * readable answer.
 */
#include "localgit/fleet_radar.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "ostrel/common/text.h"

namespace ostrel::mcp_sidecar::localgit {

namespace {

using nlohmann::json;
using protocol::JsonRpcError;

constexpr std::size_t kDefaultMaximum = 200;
constexpr std::size_t kLargestMaximum = 500;

// A missing member and one of another type look the same to the caller: both give none, without an
// error.
std::optional<std::string> fleet_text_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// `label` when present (none unless it is a text); otherwise `name` when it is a text.
std::optional<std::string> fleet_label_of(const json& object) {
  if (object.contains("label")) return fleet_text_member(object, "label");
  return fleet_text_member(object, "name");
}

// A whole, non-negative JSON number; 2.5, -5 and the text "10" are none.
std::optional<std::uint64_t> whole_count(const json& value) {
  // Both tests are needed: a parsed 10 is stored as unsigned, while one built from a signed C++
  // integer is not.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// Anything that is not a whole count falls back to the default instead of failing the call: 0
// gives 1, 900 gives 500, and -5, 2.5 or "10" give 200.
std::size_t maximum_of(const json& arguments) {
  if (!arguments.is_object()) return kDefaultMaximum;
  auto it = arguments.find("maxRepos");
  if (it == arguments.end()) return kDefaultMaximum;
  const auto v = whole_count(*it);
  if (!v) return kDefaultMaximum;
  return *v == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(*v, kLargestMaximum));
}

std::variant<FleetRepoInput, JsonRpcError> input_from_element(const json& element) {
  if (element.is_string()) return FleetRepoInput{element.get<std::string>(), std::nullopt, std::nullopt};
  if (!element.is_object()) return protocol::invalid_params_error("fleet repoPaths entries must be strings or objects");
  // The first of these keys that is present names the path; a later key is not tried.
  const json* path = nullptr;
  for (const char* key : {"repoPath", "repositoryPath", "root", "path"}) {
    if (auto it = element.find(key); it != element.end()) {
      path = &*it;
      break;
    }
  }
  // {"repoPath": 5, "path": "/r"} is therefore an error, although "path" would do.
  if (!path || !path->is_string()) return protocol::invalid_params_error("fleet repository entry missing repoPath");
  FleetRepoInput input{path->get<std::string>(), std::nullopt, fleet_label_of(element)};
  // The same rule as for the label: a repoId that is present but not a text leaves the id empty,
  // and "id" is not tried.
  input.id = element.contains("repoId") ? fleet_text_member(element, "repoId") : fleet_text_member(element, "id");
  return input;
}

bool fleet_flag(const json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

// An error that is null, empty or only white space does not count as a failure.
bool fleet_failed(const json& entry) {
  auto it = entry.find("error");
  return it != entry.end() && it->is_string() && !trim_ascii_white_space(it->get_ref<const std::string&>()).empty();
}

// Reading a const object with [] requires the key to exist. attention_item writes "priority" on
// every item, as null when the entry has none, and null ranks as 0.
std::uint64_t rank_of(const json& item) { return whole_count(item["priority"]).value_or(0); }

// Every item has the same seven keys, with null for what the entry lacks, so a reader need not
// test for missing ones.
json attention_item(const json& entry) {
  json item = json::object();
  for (const char* key : {"label", "priority", "repoId", "repoPath", "status", "suggestedActions", "summary"}) {
    auto it = entry.find(key);
    item[key] = it == entry.end() ? json(nullptr) : *it;
  }
  return item;
}

}  // namespace

// Gathers the three sources together rather than choosing one: repoPath first, then repoPaths,
// then repositories. Duplicates stay, and the maximum is not applied here, so the caller can still
// tell how many were asked for.
std::variant<FleetRequest, JsonRpcError> read_fleet_request(const json& arguments) {
  FleetRequest request;
  request.maximum = maximum_of(arguments);
  if (!arguments.is_object()) return protocol::invalid_params_error("fleet.radar expects an arguments object");
  if (auto path = fleet_text_member(arguments, "repoPath")) {
    // At the top level only "repoId" gives the id; the shorter "id" is read in list elements
    // alone.
    FleetRepoInput single{*path, fleet_text_member(arguments, "repoId"), fleet_label_of(arguments)};
    request.inputs.push_back(std::move(single));
  }
  for (const char* list : {"repoPaths", "repositories"}) {
    auto it = arguments.find(list);
    // A list of the wrong type is passed over, so {"repoPaths": "/r"} ends in the error about
    // missing repositories below.
    if (it == arguments.end() || !it->is_array()) continue;
    for (const auto& element : *it) {
      auto input = input_from_element(element);
      // One bad element refuses the whole call, including the good ones before it.
      if (auto* error = std::get_if<JsonRpcError>(&input)) return *error;
      request.inputs.push_back(std::move(std::get<FleetRepoInput>(input)));
    }
  }
  if (request.inputs.empty())
    return protocol::invalid_params_error("fleet.radar requires repoPaths, repositories, or repoPath");
  return request;
}

json fleet_radar_summary(std::vector<json> entries, std::size_t requested, std::size_t maximum,
                         std::int64_t elapsed_ms) {
  std::size_t failed_count = 0, dirty_count = 0, conflict_count = 0;
  json stack = json::array();
  for (const auto& entry : entries) {
    // The three counts are independent: an entry that is both dirty and in conflict raises two of
    // them.
    failed_count += fleet_failed(entry) ? 1 : 0;
    dirty_count += fleet_flag(entry, "dirty") ? 1 : 0;
    conflict_count += fleet_flag(entry, "conflictActive") ? 1 : 0;
    auto status = entry.find("status");
    // Only the exact text "clean" keeps an entry off the stack; a missing or non-text status is
    // treated as needing attention.
    if (status != entry.end() && status->is_string() && status->get_ref<const std::string&>() == "clean") continue;
    stack.push_back(attention_item(entry));
  }
  // Highest priority first, with equal ones left in argument order: 10, 30, 10 becomes 30, then
  // the first 10, then the second.
  std::stable_sort(stack.begin(), stack.end(), [](const json& a, const json& b) { return rank_of(a) > rank_of(b); });
  // Taken before the entries are moved into the result below. With 230 requested and a maximum of
  // 200, the result says 200 scanned and 30 truncated.
  const std::size_t scanned = entries.size();
  return json{
      {"attentionStack", std::move(stack)},
      {"conflictCount", conflict_count},
      {"dirtyCount", dirty_count},
      {"elapsedMs", std::max<std::int64_t>(0, elapsed_ms)},
      {"entries", std::move(entries)},
      {"failedCount", failed_count},
      {"guidance",
       "Fleet Radar is read-only and does not fetch. It prioritizes local changes, conflicts, ahead/behind from cached "
       "upstream refs, and unknown repos so agents can tell the user which repositories need attention without touching "
       "disk state."},
      {"network", {{"fetchPerformed", false}, {"remoteStateSource", "cached local refs only"}}},
      {"requestedCount", requested},
      {"scannedCount", scanned},
      {"truncatedCount", requested > maximum ? requested - maximum : 0},
  };
}

std::variant<json, JsonRpcError> fleet_radar_payload(const json& arguments) {
  const auto started = std::chrono::steady_clock::now();
  auto request = read_fleet_request(arguments);
  if (auto* error = std::get_if<JsonRpcError>(&request)) return *error;
  // These names refer into `request`, so it has to outlive the loop and the summary.
  const auto& [inputs, maximum] = std::get<FleetRequest>(request);
  std::vector<json> entries;
  const std::size_t scanned = std::min(inputs.size(), maximum);
  entries.reserve(scanned);
  for (std::size_t i = 0; i < scanned; ++i) entries.push_back(fleet_radar_entry(inputs[i]));
  return fleet_radar_summary(std::move(entries), inputs.size(), maximum, elapsed_ms_since(started));
}

json render_fleet_radar_tool_result(const json& arguments) {
  auto outcome = fleet_radar_payload(arguments);
  if (auto* error = std::get_if<JsonRpcError>(&outcome)) {
    // The final argument marks the result as an error; "error" takes the place of "data", and the
    // two never appear together.
    return protocol::text_tool_result(json{{"error", protocol::error_value(*error)},
                                           {"readOnly", true},
                                           {"source", "local-git"},
                                           {"tool", "fleet.radar"}},
                                      true);
  }
  return protocol::text_tool_result(json{{"data", std::move(std::get<json>(outcome))},
                                         {"readOnly", true},
                                         {"source", "local-git"},
                                         {"tool", "fleet.radar"}},
                                    false);
}

}  // namespace ostrel::mcp_sidecar::localgit
