/*
 * Turns request bodies into typed proposals by walking a parsed JSON tree against tables of
 * expected fields. For a preview, read_preview picks a Record, read_record fills a Values map from
 * it, defaults included, and build_operation makes the typed operation; a plan's steps go through
 * read_record again with a record picked by their tag. The first Failure ends the reading, and
 * render turns it into a refusal with a status and text. Decision bodies take a lenient path
 * through decision_members instead: what cannot be used is dropped, not refused.
 */
#include "proposals/request_bodies.h"

#include <algorithm>
#include <map>
#include <set>

#include "ostrel/common/json_tree.h"
#include "ostrel/common/text.h"

namespace ostrel::gateway::proposals {

namespace {

using nlohmann::json;
using ostrel::json::describe_found;
using ostrel::json::JsonNode;
using ostrel::json::JsonSyntaxError;
using ostrel::json::parse_json_tree;
using ostrel::json::TextPos;
using ostrel::json::to_json;
using Type = JsonNode::Type;

constexpr char kSyntaxPrefix[] = "Failed to parse the request body as JSON: ";
constexpr char kShapePrefix[] = "Failed to deserialize the JSON body into the target type: ";

// The first problem found in a preview body. An empty path means that no single key is to blame,
// as with a missing field, and render then leaves the path out.
struct Failure {
  bool syntax = false;  // 400 instead of 422
  std::string path;
  std::string message;
  TextPos pos;
};

BodyRefusal render(const Failure& f) {
  std::string text = f.syntax ? kSyntaxPrefix : kShapePrefix;
  if (!f.path.empty()) text += f.path + ": ";
  text += f.message + " at line " + std::to_string(f.pos.line) + " column " + std::to_string(f.pos.column);
  return {f.syntax ? 400 : 422, std::move(text)};
}

enum class FieldType { Text, Boolean, Paths, Strategy, Mode, Time, Steps };

struct Field {
  const char* key;
  FieldType type;
  // Non-null makes the field optional; the enum fields use it too, as when `strategy` falls back
  // to `merge`.
  const char* fallback = nullptr;  // default of an optional text
  bool optional_bool = false;      // an optional boolean defaults to false
};

// Describes one accepted shape. The order of `fields` matters: it maps the items of a positional
// array to keys and decides which missing field is reported first.
struct Record {
  const char* name;  // "PreviewMergeRequest", or "PlanStep::Merge" for a step
  std::vector<Field> fields;
  bool optional(const Field& f) const { return f.fallback != nullptr || f.optional_bool; }
};

const std::vector<std::string> kStrategies = {"merge", "squash", "rebase"};
const std::vector<std::string> kModes = {"soft", "mixed", "hard"};
const std::vector<std::string> kStepTags = {"merge", "rebase", "discard", "reset", "patch"};

// The values merge and squash give "one of `merge`, `squash`".
std::string one_of(const std::vector<std::string>& values) {
  std::string out = "one of ";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", `" : "`") + values[i] + "`";
  return out;
}

std::string invalid_type(const JsonNode& node, std::string_view expected) {
  return "invalid type: " + describe_found(node) + ", expected " + std::string(expected);
}

// Inside a plan step every failure points at the step itself.
struct Where {
  std::string step;  // "steps[i]" inside a step, else empty
  TextPos step_end;
  // The key `mode` stays `mode` for a request field but becomes `steps[2]` inside the third step.
  std::string at(const std::string& key) const { return step.empty() ? key : step; }
  TextPos pos(TextPos own) const { return step.empty() ? own : step_end; }
};

using Value = std::variant<json, std::vector<PlanStep>>;
using Values = std::map<std::string, Value>;

// Declared early because the readers are mutually recursive: read_field calls read_steps, which
// reaches read_record and so read_field again. The step records have no Steps field, so this stops
// after one level.
std::variant<Value, Failure> read_steps(const JsonNode& node);

// Accepts a variant as a string, `"squash"`, or as an object with one null member, `{"squash":
// null}`. Both are stored as the plain string, so later code sees one form.
std::variant<Value, Failure> read_enum(const JsonNode& node, const std::string& key,
                                       const std::vector<std::string>& values, const Where& where) {
  auto unknown = [&](const std::string& given, TextPos pos) {
    return Failure{false, where.at(key), "unknown variant `" + given + "`, expected " + one_of(values), where.pos(pos)};
  };
  if (node.type == Type::String) {
    if (std::find(values.begin(), values.end(), node.text) == values.end()) return unknown(node.text, node.end);
    return Value{json(node.text)};
  }
  if (node.type == Type::Object && node.members.size() == 1) {
    const auto& [spelling, inner] = node.members.front();
    // The name is checked before its value, so `{"other": 1}` is reported as an unknown variant,
    // not as a wrong type.
    if (std::find(values.begin(), values.end(), spelling) == values.end())
      return unknown(spelling, node.key_ends.front());
    if (inner.type != Type::Null)
      return Failure{false, where.at(key), invalid_type(inner, "unit variant"), where.pos(inner.end)};
    return Value{json(spelling)};
  }
  if (!where.step.empty()) return Failure{false, where.step, invalid_type(node, "string or map"), where.step_end};
  // Outside a step, any other value is refused as a syntax failure, hence with 400, and located at
  // the value's start, although the JSON itself parsed.
  return Failure{true, key, node.type == Type::Object ? "expected `}`" : "expected value", node.start};
}

std::variant<Value, Failure> read_field(const JsonNode& node, const Field& field, const Where& where) {
  const std::string key = field.key;
  auto wrong = [&](std::string_view expected) {
    return Failure{false, where.at(key), invalid_type(node, expected), where.pos(node.end)};
  };
  switch (field.type) {
    case FieldType::Text:
      if (node.type != Type::String) return wrong("a string");
      return Value{json(node.text)};
    case FieldType::Boolean:
      if (node.type != Type::Boolean) return wrong("a boolean");
      return Value{json(node.boolean)};
    case FieldType::Paths: {
      if (node.type != Type::Array) return wrong("a sequence");
      json paths = json::array();
      // A bad item is named by its index, such as `paths[1]`, unless the step's path replaces it.
      // An empty array passes.
      for (std::size_t i = 0; i < node.items.size(); ++i) {
        const JsonNode& item = node.items[i];
        if (item.type != Type::String) {
          return Failure{false, where.step.empty() ? key + "[" + std::to_string(i) + "]" : where.step,
                         invalid_type(item, "a string"), where.pos(item.end)};
        }
        paths.push_back(item.text);
      }
      return Value{std::move(paths)};
    }
    case FieldType::Strategy: return read_enum(node, key, kStrategies, where);
    case FieldType::Mode: return read_enum(node, key, kModes, where);
    case FieldType::Time: {
      if (node.type != Type::String) return wrong("an RFC 3339 formatted date and time string");
      // Only validated here: the text is what gets stored, and read_preview parses it again. The
      // path is the bare key because no step record has a Time field.
      auto parsed = parse_instant(node.text);
      if (auto* why = std::get_if<std::string>(&parsed)) return Failure{false, key, *why, node.end};
      return Value{json(node.text)};
    }
    case FieldType::Steps: return read_steps(node);
  }
  return wrong("a string");
}

// Meant for optional fields only: without a fallback text it gives false, so both callers test
// Record::optional first.
Value default_of(const Field& f) { return f.fallback ? Value{json(f.fallback)} : Value{json(false)}; }

// Gives `struct variant PlanStep::Discard with 1 element` or `struct PreviewPlanRequest with 6
// elements`; the rfind at position 0 is a prefix test on the name.
std::string length_expectation(const Record& record) {
  const std::string kind = std::string(record.name).rfind("PlanStep::", 0) == 0 ? "struct variant " : "struct ";
  const auto n = record.fields.size();
  return kind + record.name + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

// Reads an object (its members from `first` on, skipping the tag of a step) or a positional array.
std::variant<Values, Failure> read_record(const JsonNode& node, const Record& record, const Where& where,
                                          std::size_t first_item = 0) {
  Values values;
  if (node.type == Type::Object) {
    for (std::size_t i = 0; i < node.members.size(); ++i) {
      const auto& [key, member] = node.members[i];
      if (!where.step.empty() && key == "operationType") continue;
      auto field =
          std::find_if(record.fields.begin(), record.fields.end(), [&](const Field& f) { return key == f.key; });
      // Unknown keys are skipped, even when repeated; only a known key given twice is refused.
      if (field == record.fields.end()) continue;
      if (values.count(key))
        return Failure{false, where.step, "duplicate field `" + key + "`", where.pos(node.key_ends[i])};
      auto read = read_field(member, *field, where);
      if (auto* failure = std::get_if<Failure>(&read)) return *failure;
      values.emplace(key, std::move(std::get<Value>(read)));
    }
    // Runs after the given members were read, so a wrong type is reported ahead of a missing
    // field. An explicit null is not absence: it was read as a value and refused. On success the
    // map holds each key of the record, which the lookups in build_operation and read_preview
    // depend on.
    for (const Field& f : record.fields) {
      if (values.count(f.key)) continue;
      if (!record.optional(f))
        return Failure{false, where.step, std::string("missing field `") + f.key + "`", where.pos(node.end)};
      values.emplace(f.key, default_of(f));
    }
    return values;
  }
  if (node.type == Type::Array) {
    // `first_item` is 1 for a step, whose item 0 is the tag: `["merge", "a", "b"]` gives 2 values.
    // The min keeps the unsigned subtraction from wrapping when the array is shorter than that.
    const std::size_t given = node.items.size() - std::min(first_item, node.items.size());
    if (given > record.fields.size()) {
      // The first surplus item: a merge step has 3 fields, so with 4 values it is item 1 + 3 = 4.
      // The count is checked before any value is read, and the refusal is a 400.
      const JsonNode& extra = node.items[first_item + record.fields.size()];
      return Failure{true, where.step, "trailing characters", where.pos(extra.start)};
    }
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      const Field& f = record.fields[i];
      // Only trailing optional fields can be left out by position. `["merge", "a", "b"]` gets the
      // default strategy, while `["merge", "a"]` stops at targetRef with `invalid length 1`. In a
      // merge request `strategy` stands before the required `requestedAt`, so an array must supply
      // it.
      if (i >= given) {
        if (!record.optional(f)) {
          return Failure{false, where.step,
                         "invalid length " + std::to_string(given) + ", expected " + length_expectation(record),
                         where.pos(node.end)};
        }
        values.emplace(f.key, default_of(f));
        continue;
      }
      auto read = read_field(node.items[first_item + i], f, where);
      if (auto* failure = std::get_if<Failure>(&read)) return *failure;
      values.emplace(f.key, std::move(std::get<Value>(read)));
    }
    return values;
  }
  return Failure{
      false, where.step,
      invalid_type(node, where.step.empty() ? "struct " + std::string(record.name) : "internally tagged enum PlanStep"),
      where.pos(node.end)};
}

// Throws when the key is absent or holds steps, so pass only plain keys of the record that filled
// the map.
const json& j(const Values& v, const char* key) { return std::get<json>(v.at(key)); }

const Field kPreviewId{"previewId", FieldType::Text};
const Field kAgentId{"agentId", FieldType::Text};
const Field kRepoPath{"repoPath", FieldType::Text};
const Field kReason{"reason", FieldType::Text};
const Field kRequestedAt{"requestedAt", FieldType::Time};
const Field kSourceRef{"sourceRef", FieldType::Text};
const Field kTargetRef{"targetRef", FieldType::Text};
const Field kStrategy{"strategy", FieldType::Strategy, "merge"};
const Field kCurrentRef{"currentRef", FieldType::Text, "HEAD"};
const Field kOntoRef{"ontoRef", FieldType::Text};
const Field kInteractive{"interactive", FieldType::Boolean, nullptr, true};
const Field kPaths{"paths", FieldType::Paths};
const Field kMode{"mode", FieldType::Mode, "mixed"};
const Field kPatchContent{"patchContent", FieldType::Text};
const Field kApplyToIndex{"applyToIndex", FieldType::Boolean, nullptr, true};
const Field kSteps{"steps", FieldType::Steps};

// Positions differ between requests: counting from 0, `reason` is item 5 of a merge body but item
// 4 of a discard body. Moving a field changes what existing positional bodies mean.
const Record kMergeRequest{"PreviewMergeRequest",
                           {kPreviewId, kAgentId, kRepoPath, kSourceRef, kTargetRef, kReason, kStrategy, kRequestedAt}};
const Record kRebaseRequest{
    "PreviewRebaseRequest",
    {kPreviewId, kAgentId, kRepoPath, kCurrentRef, kOntoRef, kReason, kInteractive, kRequestedAt}};
const Record kResetRequest{"PreviewResetRequest",
                           {kPreviewId, kAgentId, kRepoPath, kTargetRef, kMode, kReason, kRequestedAt}};
const Record kDiscardRequest{"PreviewDiscardRequest", {kPreviewId, kAgentId, kRepoPath, kPaths, kReason, kRequestedAt}};
const Record kPatchRequest{"PreviewPatchRequest",
                           {kPreviewId, kAgentId, kRepoPath, kPatchContent, kReason, kApplyToIndex, kRequestedAt}};
const Record kPlanRequest{"PreviewPlanRequest", {kPreviewId, kAgentId, kRepoPath, kSteps, kReason, kRequestedAt}};

// Steps carry only what their operation needs; the ids, repoPath, reason and time come once, from
// the plan request around them.
const Record kMergeStep{"PlanStep::Merge", {kSourceRef, kTargetRef, kStrategy}};
const Record kRebaseStep{"PlanStep::Rebase", {kCurrentRef, kOntoRef, kInteractive}};
const Record kDiscardStep{"PlanStep::Discard", {kPaths}};
const Record kResetStep{"PlanStep::Reset", {kTargetRef, kMode}};
const Record kPatchStep{"PlanStep::Patch", {kPatchContent, kApplyToIndex}};

// For a plan step `kind` is its tag, for a single preview the request kind. The last return takes
// whatever is not named above as a patch, so a new kind needs a branch here as well as a record,
// or the lookup of `patchContent` throws.
PlanStep build_operation(std::string_view kind, const Values& v) {
  if (kind == "merge") return MergeOperation{j(v, "sourceRef"), j(v, "targetRef"), j(v, "strategy")};
  if (kind == "rebase") return RebaseOperation{j(v, "currentRef"), j(v, "ontoRef"), j(v, "interactive").get<bool>()};
  if (kind == "discard") return DiscardOperation{j(v, "paths").get<std::vector<std::string>>()};
  if (kind == "reset") return ResetOperation{j(v, "targetRef"), j(v, "mode")};
  return PatchOperation{j(v, "patchContent"), j(v, "applyToIndex").get<bool>()};
}

// read_tag has already limited the tag to kStepTags, so the last return stands for `patch`. A new
// tag must be added to that list, here and in build_operation.
const Record& step_record(std::string_view tag) {
  if (tag == "merge") return kMergeStep;
  if (tag == "rebase") return kRebaseStep;
  if (tag == "discard") return kDiscardStep;
  if (tag == "reset") return kResetStep;
  return kPatchStep;
}

// Unlike a step's fields, a bad tag is located exactly: the path is `steps[0].operationType` and
// the position is the end of the tag's own value.
std::variant<std::string, Failure> read_tag(const JsonNode& tag, const std::string& at) {
  const std::string path = at + ".operationType";
  if (tag.type != Type::String) return Failure{false, path, invalid_type(tag, "variant identifier"), tag.end};
  if (std::find(kStepTags.begin(), kStepTags.end(), tag.text) == kStepTags.end()) {
    return Failure{false, path, "unknown variant `" + tag.text + "`, expected " + one_of(kStepTags), tag.end};
  }
  return tag.text;
}

std::variant<PlanStep, Failure> read_step(const JsonNode& node, std::size_t index) {
  const Where where{"steps[" + std::to_string(index) + "]", node.end};
  std::string tag;
  if (node.type == Type::Object) {
    bool seen = false;
    // The tag chooses the record, so it has to be found before any field is read; it may stand
    // anywhere in the object. The loop runs on after finding it, to catch a second one.
    for (std::size_t i = 0; i < node.members.size(); ++i) {
      if (node.members[i].first != "operationType") continue;
      if (seen) return Failure{false, where.step, "duplicate field `operationType`", node.key_ends[i]};
      seen = true;
      auto read = read_tag(node.members[i].second, where.step);
      if (auto* failure = std::get_if<Failure>(&read)) return *failure;
      tag = std::get<std::string>(read);
    }
    if (!seen) return Failure{false, where.step, "missing field `operationType`", node.end};
  } else if (node.type == Type::Array && !node.items.empty()) {
    // In the array form item 0 is the tag, as in `["discard", ["a.txt"]]`.
    auto read = read_tag(node.items.front(), where.step);
    if (auto* failure = std::get_if<Failure>(&read)) return *failure;
    tag = std::get<std::string>(read);
  } else if (node.type == Type::Array) {
    return Failure{false, where.step, "invalid length 0, expected tuple struct PlanStep", node.end};
  } else {
    return Failure{false, where.step, invalid_type(node, "internally tagged enum PlanStep"), node.end};
  }
  // The 1 skips the tag in an array; for an object it has no effect, as the tag is passed over by
  // name.
  auto values = read_record(node, step_record(tag), where, 1);
  if (auto* failure = std::get_if<Failure>(&values)) return *failure;
  return build_operation(tag, std::get<Values>(values));
}

// An empty array gives a plan with no steps. One bad step refuses the whole plan, since reading
// stops at the first failure.
std::variant<Value, Failure> read_steps(const JsonNode& node) {
  if (node.type != Type::Array) return Failure{false, "steps", invalid_type(node, "a sequence"), node.end};
  std::vector<PlanStep> steps;
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    auto step = read_step(node.items[i], i);
    if (auto* failure = std::get_if<Failure>(&step)) return *failure;
    steps.push_back(std::move(std::get<PlanStep>(step)));
  }
  return Value{std::move(steps)};
}

// Expects one of the six kinds: a name not listed gets the plan record, while build_operation
// would treat it as a patch.
const Record& preview_record(std::string_view kind) {
  if (kind == "merge") return kMergeRequest;
  if (kind == "rebase") return kRebaseRequest;
  if (kind == "discard") return kDiscardRequest;
  if (kind == "reset") return kResetRequest;
  if (kind == "patch") return kPatchRequest;
  return kPlanRequest;
}

// The record keys of a decision body, by name or by position; nothing when the body is unusable
// (not JSON, another shape, a known key twice, more values than keys).
std::optional<std::map<std::string, JsonNode>> decision_members(std::string_view body,
                                                                const std::vector<std::string>& keys) {
  auto parsed = parse_json_tree(body);
  if (!std::holds_alternative<JsonNode>(parsed)) return std::nullopt;
  JsonNode& root = std::get<JsonNode>(parsed);
  // An empty map differs from nullopt: `{}` is a usable body with no known keys, and read_complete
  // takes it as success.
  std::map<std::string, JsonNode> found;
  if (root.type == Type::Object) {
    for (auto& [key, member] : root.members) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
      // emplace refuses a key already present, so a repeated known key voids the whole body.
      if (!found.emplace(key, std::move(member)).second) return std::nullopt;
    }
    return found;
  }
  // Fewer values than keys are accepted: with the keys success and result, `[true]` fills only
  // success.
  if (root.type == Type::Array && root.items.size() <= keys.size()) {
    for (std::size_t i = 0; i < root.items.size(); ++i) found.emplace(keys[i], std::move(root.items[i]));
    return found;
  }
  return std::nullopt;
}

}  // namespace

// Compares the media type without parameters, outer blanks or case: `Application/JSON;
// charset=utf-8` and `application/problem+json` pass, `text/json` does not.
bool is_json_content_type(std::string_view header) {
  std::string_view media = header.substr(0, header.find(';'));
  // In a blank header no character is found, so the min turns npos into the full size; on the next
  // line npos + 1 wraps to 0 and leaves an empty text.
  media.remove_prefix(std::min(media.find_first_not_of(" \t"), media.size()));
  media = media.substr(0, media.find_last_not_of(" \t") + 1);
  const std::string lowered = ascii_lower(media);
  constexpr std::string_view kApplication = "application/";
  if (!lowered.starts_with(kApplication)) return false;
  const std::string_view subtype = std::string_view(lowered).substr(kApplication.size());
  // More than 5 characters means something must stand before the suffix: `application/+json`
  // fails.
  return subtype == "json" || (subtype.size() > 5 && subtype.ends_with("+json"));
}

std::variant<PreviewRequest, BodyRefusal> read_preview(std::string_view kind, std::string_view body) {
  auto parsed = parse_json_tree(body);
  if (auto* syntax = std::get_if<JsonSyntaxError>(&parsed))
    return render(Failure{true, "", syntax->message, syntax->pos});
  auto values = read_record(std::get<JsonNode>(parsed), preview_record(kind), Where{});
  if (auto* failure = std::get_if<Failure>(&values)) return render(*failure);
  const Values& v = std::get<Values>(values);
  PreviewRequest request;
  request.header.preview_id = j(v, "previewId");
  request.header.agent_id = j(v, "agentId");
  request.header.repo_path = j(v, "repoPath");
  request.header.reason = j(v, "reason");
  // The get finds an Instant because read_field accepted this same text before storing it.
  request.header.requested_at = std::get<Instant>(parse_instant(j(v, "requestedAt").get<std::string>()));
  if (kind == "plan") {
    request.operation = PlanOperation{std::get<std::vector<PlanStep>>(v.at("steps"))};
  } else {
    // build_operation returns the step variant; the visit lifts the alternative it holds into
    // OperationDetails, which can also hold a plan.
    request.operation = std::visit([](auto&& op) -> OperationDetails { return op; }, build_operation(kind, v));
  }
  return request;
}

// An unusable body, a missing key and an explicit null all give nullopt, so the caller cannot tell
// them apart.
std::optional<json> read_approve_overrides(std::string_view body) {
  auto members = decision_members(body, {"overrides"});
  if (!members || !members->count("overrides")) return std::nullopt;
  json value = to_json(members->at("overrides"));
  if (value.is_null()) return std::nullopt;
  return value;
}

// A reason that is not a string is treated like a missing one; an empty string is still returned
// as a reason.
std::optional<std::string> read_reject_reason(std::string_view body) {
  auto members = decision_members(body, {"reason"});
  if (!members || !members->count("reason")) return std::nullopt;
  const JsonNode& reason = members->at("reason");
  if (reason.type != Type::String) return std::nullopt;
  return reason.text;
}

CompleteRequest read_complete(std::string_view body) {
  auto members = decision_members(body, {"success", "result"});
  if (!members) return {};
  // A usable body that leaves out success counts as success: `{}` gives true with no result,
  // `[false]` gives false. An unusable body gets the default-constructed request instead.
  CompleteRequest request{true, std::nullopt};
  if (auto it = members->find("success"); it != members->end()) {
    // A success of the wrong type voids the whole body, so a result sent with it is dropped too.
    if (it->second.type != Type::Boolean) return {};
    request.success = it->second.boolean;
  }
  if (auto it = members->find("result"); it != members->end()) {
    json value = to_json(it->second);
    // A null result counts as absent.
    if (!value.is_null()) request.result = std::move(value);
  }
  return request;
}

}  // namespace ostrel::gateway::proposals
