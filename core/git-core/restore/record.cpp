#include "restore/record.h"

#include <spdlog/spdlog.h>

#include <array>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "repo/registry.h"

namespace ostrel::git_core::restore {

namespace {

constexpr std::array<std::string_view, 6> kOperationWords{"rebase", "interactive_rebase", "cherry_pick",
                                                          "revert", "reset", "merge"};
constexpr std::array<std::string_view, 3> kResetWords{"soft", "mixed", "hard"};

int64_t now_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : secs;
}

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

OrderedJson optional_text(const std::optional<std::string>& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); }

// Field readers: each answers false when the value has the wrong form.
bool read_text(const Json& v, std::string* out) {
  if (!v.is_string()) return false;
  *out = v.get<std::string>();
  return true;
}
bool read_optional_text(const Json& v, std::optional<std::string>* out) {
  if (v.is_null()) {
    out->reset();
    return true;
  }
  if (!v.is_string()) return false;
  *out = v.get<std::string>();
  return true;
}
bool read_bool(const Json& v, bool* out) {
  if (!v.is_boolean()) return false;
  *out = v.get<bool>();
  return true;
}
bool read_u32(const Json& v, uint32_t* out) {
  if (!v.is_number_integer()) return false;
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
bool read_i64(const Json& v, int64_t* out) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) {
    auto n = v.get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    *out = static_cast<int64_t>(n);
    return true;
  }
  *out = v.get<int64_t>();
  return true;
}

bool read_plan(const Json& v, RebasePlanSummaryRecord* out) {
  if (!v.is_object()) return false;
  RebasePlanSummaryRecord plan;
  for (auto [key, field] : {std::pair<const char*, uint32_t*>{"pick_count", &plan.pick_count},
                            {"squash_count", &plan.squash_count},
                            {"fixup_count", &plan.fixup_count},
                            {"drop_count", &plan.drop_count}}) {
    auto it = v.find(key);
    if (it == v.end() || !read_u32(*it, field)) return false;
  }
  if (auto it = v.find("reword_count"); it != v.end() && !read_u32(*it, &plan.reword_count)) return false;
  *out = plan;
  return true;
}

}  // namespace

std::string_view operation_word(CheckpointOperation op) { return kOperationWords[static_cast<size_t>(op)]; }

std::optional<CheckpointOperation> operation_from_word(std::string_view word) {
  for (size_t i = 0; i < kOperationWords.size(); ++i)
    if (kOperationWords[i] == word) return static_cast<CheckpointOperation>(i);
  return std::nullopt;
}

std::string_view reset_mode_word(ResetModeRecord mode) { return kResetWords[static_cast<size_t>(mode)]; }

RebaseCheckpointRecord new_checkpoint_record(std::string branch_ref, CheckpointOperation operation,
                                             std::string before_commit, std::string after_commit,
                                             std::string before_ref, std::string after_ref,
                                             std::optional<std::string> upstream_ref, bool has_upstream,
                                             bool reachable_from_upstream, RebasePlanSummaryRecord plan) {
  RebaseCheckpointRecord r;
  r.branch_ref = std::move(branch_ref);
  r.operation = operation;
  r.before_commit = std::move(before_commit);
  r.after_commit = std::move(after_commit);
  r.before_ref = std::move(before_ref);
  r.after_ref = std::move(after_ref);
  r.created_at = now_seconds();
  r.upstream_ref = std::move(upstream_ref);
  r.branch_has_upstream = has_upstream;
  r.before_commit_reachable_from_upstream = reachable_from_upstream;
  r.plan = plan;
  return r;
}

RebaseCheckpointRecord with_surgery_metadata(RebaseCheckpointRecord record, std::string kind, std::string label,
                                             std::optional<std::string> primary_commit,
                                             std::vector<std::string> affected_commits) {
  record.surgery_kind = std::move(kind);
  record.surgery_label = std::move(label);
  record.primary_commit = std::move(primary_commit);
  record.affected_commits = std::move(affected_commits);
  return record;
}

std::optional<std::string> serialize_rebase_checkpoint(const RebaseCheckpointRecord& r) {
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
  j["upstream_ref"] = optional_text(r.upstream_ref);
  j["branch_has_upstream"] = r.branch_has_upstream;
  j["before_commit_reachable_from_upstream"] = r.before_commit_reachable_from_upstream;
  OrderedJson plan = OrderedJson::object();
  plan["pick_count"] = r.plan.pick_count;
  plan["squash_count"] = r.plan.squash_count;
  plan["fixup_count"] = r.plan.fixup_count;
  plan["drop_count"] = r.plan.drop_count;
  plan["reword_count"] = r.plan.reword_count;
  j["plan"] = std::move(plan);
  j["reset_mode"] = r.reset_mode ? OrderedJson(std::string(reset_mode_word(*r.reset_mode))) : OrderedJson(nullptr);
  j["before_status_fingerprint"] = optional_text(r.before_status_fingerprint);
  j["after_status_fingerprint"] = optional_text(r.after_status_fingerprint);
  j["surgery_kind"] = optional_text(r.surgery_kind);
  j["surgery_label"] = optional_text(r.surgery_label);
  j["primary_commit"] = optional_text(r.primary_commit);
  j["affected_commits"] = OrderedJson::array();
  for (const auto& c : r.affected_commits) j["affected_commits"].push_back(c);
  try {
    return j.dump(2);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<RebaseCheckpointRecord> parse_rebase_checkpoint(std::string_view text) {
  // The strict reader refuses duplicate keys and anything after the one value.
  auto parsed = json::parse_strict(text);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  const Json& j = *parsed;
  RebaseCheckpointRecord r;
  auto required = [&](const char* key) -> const Json* {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  };
  const Json* v = nullptr;
  std::string word;
  if (!(v = required("version")) || !read_u32(*v, &r.version)) return std::nullopt;
  if (!(v = required("branch_ref")) || !read_text(*v, &r.branch_ref)) return std::nullopt;
  if (!(v = required("operation")) || !read_text(*v, &word)) return std::nullopt;
  auto op = operation_from_word(word);
  if (!op) return std::nullopt;
  r.operation = *op;
  if (!(v = required("before_commit")) || !read_text(*v, &r.before_commit)) return std::nullopt;
  if (!(v = required("after_commit")) || !read_text(*v, &r.after_commit)) return std::nullopt;
  if (!(v = required("before_ref")) || !read_text(*v, &r.before_ref)) return std::nullopt;
  if (!(v = required("after_ref")) || !read_text(*v, &r.after_ref)) return std::nullopt;
  if (!(v = required("created_at")) || !read_i64(*v, &r.created_at)) return std::nullopt;
  if (!(v = required("undone")) || !read_bool(*v, &r.undone)) return std::nullopt;
  if (!(v = required("branch_has_upstream")) || !read_bool(*v, &r.branch_has_upstream)) return std::nullopt;
  if (!(v = required("before_commit_reachable_from_upstream")) ||
      !read_bool(*v, &r.before_commit_reachable_from_upstream))
    return std::nullopt;
  for (auto [key, field] : {std::pair<const char*, std::optional<std::string>*>{"upstream_ref", &r.upstream_ref},
                            {"before_status_fingerprint", &r.before_status_fingerprint},
                            {"after_status_fingerprint", &r.after_status_fingerprint},
                            {"surgery_kind", &r.surgery_kind},
                            {"surgery_label", &r.surgery_label},
                            {"primary_commit", &r.primary_commit}}) {
    if ((v = required(key)) && !read_optional_text(*v, field)) return std::nullopt;
  }
  if ((v = required("plan")) && !read_plan(*v, &r.plan)) return std::nullopt;
  if ((v = required("reset_mode")) && !v->is_null()) {
    if (!read_text(*v, &word)) return std::nullopt;
    bool found = false;
    for (size_t i = 0; i < kResetWords.size(); ++i)
      if (kResetWords[i] == word) {
        r.reset_mode = static_cast<ResetModeRecord>(i);
        found = true;
      }
    if (!found) return std::nullopt;
  }
  if ((v = required("affected_commits"))) {
    if (!v->is_array()) return std::nullopt;
    for (const auto& item : *v) {
      if (!item.is_string()) return std::nullopt;
      r.affected_commits.push_back(item.get<std::string>());
    }
  }
  return r;
}

std::optional<std::filesystem::path> rebase_checkpoint_path(const ServiceContext& g, std::string_view repo_id) {
  auto file = repo::repo_settings_file(g, "rebase", repo_id, ".json");
  if (!file) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(file->parent_path(), ec);
  if (ec) {
    spdlog::warn("Failed to create rebase checkpoint directory dir={} error={}", file->parent_path().string(),
                 ec.message());
    return std::nullopt;
  }
  return file;
}

std::optional<RebaseCheckpointRecord> load_rebase_checkpoint(const ServiceContext& g, std::string_view repo_id) {
  auto file = rebase_checkpoint_path(g, repo_id);
  if (!file) return std::nullopt;
  auto text = read_file(*file);
  if (!text) return std::nullopt;
  return parse_rebase_checkpoint(*text);
}

void save_rebase_checkpoint(const ServiceContext& g, std::string_view repo_id, const RebaseCheckpointRecord& record) {
  auto file = rebase_checkpoint_path(g, repo_id);
  if (!file) return;
  auto bytes = serialize_rebase_checkpoint(record);
  if (!bytes) return;
  try {
    write_file_atomic(*file, *bytes);
  } catch (const std::exception& e) {
    spdlog::warn("Failed to persist rebase checkpoint file={} error={}", file->string(), e.what());
  }
}

void clear_rebase_checkpoint(const ServiceContext& g, std::string_view repo_id) {
  auto file = rebase_checkpoint_path(g, repo_id);
  if (!file) return;
  std::error_code ec;
  std::filesystem::remove(*file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    spdlog::warn("Failed to clear rebase checkpoint file={} error={}", file->string(), ec.message());
}

}  // namespace ostrel::git_core::restore
