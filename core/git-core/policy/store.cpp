/*
 * Converts policies between the protobuf message, the StoredPolicy struct and the JSON file, and
 * reads, writes and lists those files. serialize_policy and parse_policy mirror each other key by
 * key, and the two proto conversions do so field by field, so a new field has to go into all four.
 * Access by id goes through policy_store_path, whereas list_stored_policies walks the folder and
 * takes the ids from the file names.
 */
#include "policy/store.h"

#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/base/utf8.h"
#include "repo/registry.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::policy {

namespace {

std::string quoted(const std::string& s) {
  // The replace handler substitutes bytes that are not valid UTF-8; nlohmann's default handler
  // would throw on them.
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string list_text(const std::vector<std::string>& items) {
  // An empty list stays on one line; otherwise each item gets its own line, and the last one has
  // no comma, as JSON demands.
  if (items.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += "    " + quoted(items[i]);
    out += i + 1 < items.size() ? ",\n" : "\n";
  }
  return out + "  ]";
}

const char* flag(bool b) { return b ? "true" : "false"; }

}  // namespace

gitclient::v1::Policy stored_policy_to_proto(const StoredPolicy& p) {
  gitclient::v1::Policy out;
  out.set_require_signed_commits(p.require_signed_commits);
  out.set_require_signed_tags(p.require_signed_tags);
  out.set_enforce_dco(p.enforce_dco);
  for (const auto& s : p.allowed_signers) out.add_allowed_signers(s);
  for (const auto& s : p.protected_branches) out.add_protected_branches(s);
  out.set_allow_unsigned_merges(p.allow_unsigned_merges);
  return out;
}

StoredPolicy proto_policy_to_stored(const gitclient::v1::Policy& p) {
  StoredPolicy out;
  out.require_signed_commits = p.require_signed_commits();
  out.require_signed_tags = p.require_signed_tags();
  out.enforce_dco = p.enforce_dco();
  out.allowed_signers.assign(p.allowed_signers().begin(), p.allowed_signers().end());
  out.protected_branches.assign(p.protected_branches().begin(), p.protected_branches().end());
  out.allow_unsigned_merges = p.allow_unsigned_merges();
  return out;
}

std::optional<fs::path> policy_store_path(const ServiceContext& ctx, std::string_view repo_id) {
  // The id becomes part of a file name, so one that could lead elsewhere is refused: "a/b" would
  // name a file in a subfolder.
  if (repo_id.empty() || repo_id == "." || repo_id == ".." || repo_id.find('/') != std::string_view::npos ||
      repo_id.find('\0') != std::string_view::npos)
    return std::nullopt;
  return repo::repo_settings_file(ctx, "policies", repo_id, ".json");
}

std::string serialize_policy(const StoredPolicy& p) {
  // The text is joined by hand to keep this key order; nlohmann's default object would sort the
  // keys and put allow_unsigned_merges first.
  return std::string("{\n") + "  \"require_signed_commits\": " + flag(p.require_signed_commits) + ",\n" +
         "  \"require_signed_tags\": " + flag(p.require_signed_tags) + ",\n" +
         "  \"enforce_dco\": " + flag(p.enforce_dco) + ",\n" +
         "  \"allowed_signers\": " + list_text(p.allowed_signers) + ",\n" +
         "  \"protected_branches\": " + list_text(p.protected_branches) + ",\n" +
         "  \"allow_unsigned_merges\": " + flag(p.allow_unsigned_merges) + "\n}";
}

std::optional<StoredPolicy> parse_policy(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  auto doc = json::parse_strict(text);
  if (!doc || !doc->is_object()) return std::nullopt;
  StoredPolicy p;
  // Only a JSON true or false will do; 1 or "true" makes the whole policy unreadable.
  auto flag_of = [&](const char* key, bool* out) {
    auto it = doc->find(key);
    if (it == doc->end() || !it->is_boolean()) return false;
    *out = it->get<bool>();
    return true;
  };
  // A wrong item may leave the list half filled; that does no harm, because the caller then drops
  // the whole policy.
  auto list_of = [&](const char* key, std::vector<std::string>* out) {
    auto it = doc->find(key);
    if (it == doc->end() || !it->is_array()) return false;
    for (const auto& v : *it) {
      if (!v.is_string()) return false;
      out->push_back(v.get<std::string>());
    }
    return true;
  };
  // All six keys are required, so adding one here makes every file written before read as absent.
  if (!flag_of("require_signed_commits", &p.require_signed_commits) ||
      !flag_of("require_signed_tags", &p.require_signed_tags) || !flag_of("enforce_dco", &p.enforce_dco) ||
      !list_of("allowed_signers", &p.allowed_signers) || !list_of("protected_branches", &p.protected_branches) ||
      !flag_of("allow_unsigned_merges", &p.allow_unsigned_merges))
    return std::nullopt;
  return p;
}

std::optional<StoredPolicy> read_stored_policy(const ServiceContext& ctx, std::string_view repo_id) {
  auto path = policy_store_path(ctx, repo_id);
  if (!path) return std::nullopt;
  auto text = read_file(*path);
  if (!text) return std::nullopt;
  return parse_policy(*text);
}

StoredPolicy load_policy_from_disk(const ServiceContext& ctx, std::string_view repo_id) {
  // A missing file and a broken one look the same to the caller; read_stored_policy is the one to
  // use when absence matters.
  return read_stored_policy(ctx, repo_id).value_or(StoredPolicy{});
}

Result<> save_policy_to_disk(const ServiceContext& ctx, std::string_view repo_id, const StoredPolicy& p) {
  auto path = policy_store_path(ctx, repo_id);
  if (!path) return internal_error("missing policy store");
  if (auto written = write_file_atomic(*path, serialize_policy(p), 0644); !written)
    return internal_error(std::string(os_reason_of(written.error())));
  return success();
}

std::vector<PolicyItem> list_stored_policies(const ServiceContext& ctx) {
  std::vector<PolicyItem> out;
  if (ctx.run_dir.empty()) return out;
  std::error_code ec;
  // A missing folder sets ec and the loop never starts. An error midway ends the walk and keeps
  // the items gathered so far.
  fs::directory_iterator it(ctx.run_dir / "policies", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The last dot splits the name: "my.app.json" gives the id "my.app", while ".json" alone has
    // no id and is skipped.
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.substr(dot) != ".json") continue;
    std::string id = name.substr(0, dot);
    if (!is_valid_utf8(id)) continue;
    auto text = read_file(it->path());
    // A broken or unreadable file still gets an item, so its id stays visible in the list.
    out.push_back({id, text ? parse_policy(*text).value_or(StoredPolicy{}) : StoredPolicy{}});
  }
  return out;
}

}  // namespace ostrel::git_core::policy
