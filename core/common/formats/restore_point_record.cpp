/*
 * Stores restore points as JSON and reads them back in two ways. The strict parser rebuilds a full
 * RestorePointRecord and answers none on the first missing required key or wrongly typed value.
 * The view reader is lenient: once the text parses, a field of the wrong form is just left unset.
 * Both share the small field readers, which report a wrong form through their result, and the enum
 * words come from tables indexed by enum value.
 */
#include "ostrel/formats/restore_point_record.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "ostrel/common/json_reader.h"

namespace ostrel::formats {

namespace {

// The position of a word is the numeric value of its enum constant, because both directions cast
// between the two. Reordering this table without the enum would change the meaning of stored
// records.
constexpr std::array<std::string_view, 6> kRestorePointOperationWords{
    "rebase", "interactive_rebase", "cherry_pick", "revert", "reset", "merge"};
// Also indexed by enum value, both when writing and in parse_restore_point.
constexpr std::array<std::string_view, 3> kResetModeWords{"soft", "mixed", "hard"};

nlohmann::ordered_json record_text_or_null(const std::optional<std::string>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// Field readers: each answers false when the value has the wrong form.
bool record_text(const nlohmann::json& v, std::string* out) {
  if (!v.is_string()) return false;
  *out = v.get<std::string>();
  return true;
}
bool record_optional_text(const nlohmann::json& v, std::optional<std::string>* out) {
  // Null is a valid answer that clears the field; only a value that is neither null nor a string
  // is refused.
  if (v.is_null()) {
    out->reset();
    return true;
  }
  if (!v.is_string()) return false;
  *out = v.get<std::string>();
  return true;
}
bool record_bool(const nlohmann::json& v, bool* out) {
  if (!v.is_boolean()) return false;
  *out = v.get<bool>();
  return true;
}
bool record_u32(const nlohmann::json& v, uint32_t* out) {
  // Floating-point numbers are refused even when whole, so 3.0 does not pass as 3.
  if (!v.is_number_integer()) return false;
  // The library keeps unsigned and signed integers apart, and each is compared in its own type
  // before narrowing. 4294967295 is accepted, while 4294967296 would wrap to 0 in the cast and is
  // refused.
  if (v.is_number_unsigned()) {
    auto n = v.get<uint64_t>();
    if (n > std::numeric_limits<uint32_t>::max()) return false;
    *out = static_cast<uint32_t>(n);
    return true;
  }
  auto n = v.get<int64_t>();
  if (n < 0 || n > std::numeric_limits<uint32_t>::max()) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}
// An integer that fits int64; both readers take the same ones.
bool record_i64(const nlohmann::json& v, int64_t* out) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) {
    auto n = v.get<uint64_t>();
    // The largest accepted value is 9223372036854775807; one more would not fit the signed result.
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    *out = static_cast<int64_t>(n);
    return true;
  }
  *out = v.get<int64_t>();
  return true;
}

bool record_plan(const nlohmann::json& v, RebasePlanSummaryRecord* out) {
  if (!v.is_object()) return false;
  // Counts are collected in a local plan and copied out only at the end, so a failure leaves the
  // caller's plan as it was.
  RebasePlanSummaryRecord plan;
  for (auto [key, field] : {std::pair<const char*, uint32_t*>{"pick_count", &plan.pick_count},
                            {"squash_count", &plan.squash_count},
                            {"fixup_count", &plan.fixup_count},
                            {"drop_count", &plan.drop_count}}) {
    auto it = v.find(key);
    if (it == v.end() || !record_u32(*it, field)) return false;
  }
  // Unlike the four counts above, this one may be missing and then keeps its initial value; when
  // present it must still be a valid count.
  if (auto it = v.find("reword_count"); it != v.end() && !record_u32(*it, &plan.reword_count)) return false;
  *out = plan;
  return true;
}

}  // namespace

std::string_view operation_word(RestorePointOperation op) {
  // The value must be one of the six enum constants, as it is used directly as an index.
  return kRestorePointOperationWords[static_cast<size_t>(op)];
}

// Matches the whole word with case, so "merge" is found and "Merge" gives none. The index of the
// match becomes the enum value, the reverse of operation_word.
std::optional<RestorePointOperation> operation_from_word(std::string_view word) {
  for (size_t i = 0; i < kRestorePointOperationWords.size(); ++i)
    if (kRestorePointOperationWords[i] == word) return static_cast<RestorePointOperation>(i);
  return std::nullopt;
}

std::string_view reset_mode_word(ResetModeRecord mode) { return kResetModeWords[static_cast<size_t>(mode)]; }

std::optional<std::string> serialize_restore_point(const RestorePointRecord& r) {
  using OrderedJson = nlohmann::ordered_json;
  // An ordered object writes its keys in the order they are assigned here.
  OrderedJson j = OrderedJson::object();
  j["version"] = r.version;
  j["branch_ref"] = r.branch_ref;
  j["operation"] = std::string(operation_word(r.operation));
  j["before_commit"] = r.before_commit;
  j["after_commit"] = r.after_commit;
  j["before_ref"] = r.before_ref;
  j["after_ref"] = r.after_ref;
  j["created_at"] = r.created_at;
  j["undone"] = r.undone;
  j["upstream_ref"] = record_text_or_null(r.upstream_ref);
  j["branch_has_upstream"] = r.branch_has_upstream;
  j["before_commit_reachable_from_upstream"] = r.before_commit_reachable_from_upstream;
  OrderedJson plan = OrderedJson::object();
  plan["pick_count"] = r.plan.pick_count;
  plan["squash_count"] = r.plan.squash_count;
  plan["fixup_count"] = r.plan.fixup_count;
  plan["drop_count"] = r.plan.drop_count;
  plan["reword_count"] = r.plan.reword_count;
  j["plan"] = std::move(plan);
  // An operation without a reset mode is written as null, which the parser reads as unset.
  j["reset_mode"] = r.reset_mode ? OrderedJson(std::string(reset_mode_word(*r.reset_mode))) : OrderedJson(nullptr);
  j["before_status_fingerprint"] = record_text_or_null(r.before_status_fingerprint);
  j["after_status_fingerprint"] = record_text_or_null(r.after_status_fingerprint);
  j["surgery_kind"] = record_text_or_null(r.surgery_kind);
  j["surgery_label"] = record_text_or_null(r.surgery_label);
  j["primary_commit"] = record_text_or_null(r.primary_commit);
  // Starting from an explicit array makes an empty list come out as [], where an untouched value
  // would be null and be refused on reading.
  j["affected_commits"] = OrderedJson::array();
  for (const auto& c : r.affected_commits) j["affected_commits"].push_back(c);
  // Writing fails only on a text that is not UTF-8; the header's "none" tells the caller so.
  try {
    return j.dump(2);
  } catch (const nlohmann::json::exception&) { return std::nullopt; }
}

std::optional<RestorePointRecord> parse_restore_point(std::string_view text) {
  using Json = nlohmann::json;
  // The strict reader refuses duplicate keys and anything after the one value.
  auto parsed = ostrel::json::parse_strict(text);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  const Json& j = *parsed;
  RestorePointRecord r;
  // Returns a pointer into the parsed document, or null for an absent key. Despite its name it
  // also serves the optional keys below: what makes a key required is whether the caller refuses a
  // null pointer. A key holding JSON null still gives a real pointer.
  auto required = [&](const char* key) -> const Json* {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  };
  const Json* v = nullptr;
  std::string word;
  if (!(v = required("version")) || !record_u32(*v, &r.version)) return std::nullopt;
  if (!(v = required("branch_ref")) || !record_text(*v, &r.branch_ref)) return std::nullopt;
  if (!(v = required("operation")) || !record_text(*v, &word)) return std::nullopt;
  // An operation word outside the table fails the whole record; there is no fallback value.
  auto op = operation_from_word(word);
  if (!op) return std::nullopt;
  r.operation = *op;
  if (!(v = required("before_commit")) || !record_text(*v, &r.before_commit)) return std::nullopt;
  if (!(v = required("after_commit")) || !record_text(*v, &r.after_commit)) return std::nullopt;
  if (!(v = required("before_ref")) || !record_text(*v, &r.before_ref)) return std::nullopt;
  if (!(v = required("after_ref")) || !record_text(*v, &r.after_ref)) return std::nullopt;
  if (!(v = required("created_at")) || !record_i64(*v, &r.created_at)) return std::nullopt;
  if (!(v = required("undone")) || !record_bool(*v, &r.undone)) return std::nullopt;
  if (!(v = required("branch_has_upstream")) || !record_bool(*v, &r.branch_has_upstream)) return std::nullopt;
  if (!(v = required("before_commit_reachable_from_upstream")) ||
      !record_bool(*v, &r.before_commit_reachable_from_upstream))
    return std::nullopt;
  for (auto [key, field] : {std::pair<const char*, std::optional<std::string>*>{"upstream_ref", &r.upstream_ref},
                            {"before_status_fingerprint", &r.before_status_fingerprint},
                            {"after_status_fingerprint", &r.after_status_fingerprint},
                            {"surgery_kind", &r.surgery_kind},
                            {"surgery_label", &r.surgery_label},
                            {"primary_commit", &r.primary_commit}}) {
    // An absent key and a JSON null both leave the field unset, but a number or another wrong type
    // rejects the record.
    if ((v = required(key)) && !record_optional_text(*v, field)) return std::nullopt;
  }
  // The plan may be left out, yet a plan of null is rejected because record_plan accepts only an
  // object.
  if ((v = required("plan")) && !record_plan(*v, &r.plan)) return std::nullopt;
  if ((v = required("reset_mode")) && !v->is_null()) {
    // The string that held the operation word is reused; that word has already been converted by
    // now.
    if (!record_text(*v, &word)) return std::nullopt;
    bool found = false;
    for (size_t i = 0; i < kResetModeWords.size(); ++i)
      if (kResetModeWords[i] == word) {
        r.reset_mode = static_cast<ResetModeRecord>(i);
        found = true;
      }
    if (!found) return std::nullopt;
  }
  if ((v = required("affected_commits"))) {
    if (!v->is_array()) return std::nullopt;
    for (const auto& item : *v) {
      // One entry that is not a string rejects the whole record; it is not skipped.
      if (!item.is_string()) return std::nullopt;
      r.affected_commits.push_back(item.get<std::string>());
    }
  }
  return r;
}

// None means only that the text could not be parsed. Valid JSON that is not an object, such as [],
// gives a view with nothing filled in.
std::optional<RestorePointView> read_restore_point_view(std::string_view text) {
  auto read = ostrel::json::parse_limited(text);
  if (!read) return std::nullopt;
  const nlohmann::json& record = *read;
  RestorePointView view;
  if (!record.is_object()) return view;
  auto text_at = [&](const char* key) -> std::optional<std::string> {
    std::string out;
    // A missing key and a value that is not a string look the same to the caller. The words for
    // operation and reset_mode are passed on unchecked, so unknown ones survive here though the
    // strict parser refuses them.
    if (auto it = record.find(key); it != record.end() && record_text(*it, &out)) return out;
    return std::nullopt;
  };
  view.operation = text_at("operation");
  view.branch_ref = text_at("branch_ref");
  view.before_commit = text_at("before_commit");
  view.after_commit = text_at("after_commit");
  view.before_ref = text_at("before_ref");
  view.after_ref = text_at("after_ref");
  view.upstream_ref = text_at("upstream_ref");
  view.reset_mode = text_at("reset_mode");
  // The result is ignored on purpose of leniency: a value that is not a boolean leaves the view's
  // initial value in place.
  if (auto it = record.find("undone"); it != record.end()) record_bool(*it, &view.undone);
  if (auto it = record.find("created_at"); it != record.end()) {
    int64_t at = 0;
    if (record_i64(*it, &at)) view.created_at = at;
  }
  auto plan = record.find("plan");
  // The plan is handed over as raw JSON of whatever type it has, with null standing for a missing
  // key.
  view.plan = plan == record.end() ? nlohmann::json(nullptr) : *plan;
  return view;
}

}  // namespace ostrel::formats
