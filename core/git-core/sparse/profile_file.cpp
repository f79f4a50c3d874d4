/*
 * Keeps the sparse profiles of a repository id as one JSON document, and reads the profile in
 * force from a repository's own git directory. Loading finds the path, reads the text and parses
 * it strictly, profile by profile; saving serializes the whole document and replaces the file.
 * Storing one profile is therefore a load, a change in memory and a full write.
 */
#include "sparse/profile_file.h"

#include <nlohmann/json.hpp>

#include "base/libgit2.h"
#include "base/text.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"
#include "repo/registry.h"

namespace ostrel::git_core::sparse {
namespace {

namespace fs = std::filesystem;

Error unreadable(std::string why) { return invalid_argument("unreadable sparse profiles file: " + std::move(why)); }

// One malformed profile fails the whole document, since the caller passes this error on. Types are
// checked before each get, which would otherwise throw instead of giving a Result. An empty
// pattern array is accepted.
Result<StoredSparseProfile> parse_profile(const std::string& name, const nlohmann::json& value) {
  if (!value.is_object()) return unreadable("profile \"" + name + "\" must be an object");
  auto patterns = value.find("patterns");
  auto cone = value.find("cone");
  if (patterns == value.end() || !patterns->is_array())
    return unreadable("profile \"" + name + "\" needs \"patterns\"");
  if (cone == value.end() || !cone->is_boolean()) return unreadable("profile \"" + name + "\" needs \"cone\"");
  StoredSparseProfile profile;
  for (const auto& p : *patterns) {
    if (!p.is_string()) return unreadable("patterns of \"" + name + "\" must be strings");
    profile.patterns.push_back(p.get<std::string>());
  }
  profile.cone = cone->get<bool>();
  return profile;
}

}  // namespace

std::optional<fs::path> sparse_profiles_path(const ServiceContext& ctx, std::string_view id) {
  return repo::repo_settings_file(ctx, "sparse_profiles", id, ".json");
}

Result<SparseProfilesFile> parse_sparse_profiles(std::string_view text) {
  auto doc = json::parse_strict(text);
  if (!doc) return std::move(doc).error();
  if (!doc->is_object()) return unreadable("not an object");
  auto active = doc->find("active");
  auto profiles = doc->find("profiles");
  // The name need not match a stored profile; load_active_sparse_profile handles that case.
  if (active == doc->end() || !active->is_string()) return unreadable("\"active\" must be a string");
  if (profiles == doc->end() || !profiles->is_object()) return unreadable("\"profiles\" must be an object");
  SparseProfilesFile file;
  file.active = active->get<std::string>();
  for (const auto& [name, value] : profiles->items()) {
    auto profile = parse_profile(name, value);
    if (!profile) return std::move(profile).error();
    file.profiles[name] = std::move(*profile);
  }
  return file;
}

std::string serialize_sparse_profiles(const SparseProfilesFile& file) {
  // ordered_json keeps insertion order, so "active" is written before "profiles"; the profiles
  // themselves come sorted by name from the std::map.
  nlohmann::ordered_json profiles = nlohmann::ordered_json::object();
  for (const auto& [name, profile] : file.profiles) {
    nlohmann::ordered_json p;
    p["patterns"] = profile.patterns;
    p["cone"] = profile.cone;
    profiles[name] = std::move(p);
  }
  nlohmann::ordered_json doc;
  doc["active"] = file.active;
  doc["profiles"] = std::move(profiles);
  // By default dump throws on text that is not UTF-8; with replace, the bad bytes are written as
  // U+FFFD and read back that way.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<SparseProfilesFile> load_sparse_profiles_file(const ServiceContext& ctx, std::string_view id) {
  auto path = sparse_profiles_path(ctx, id);
  if (!path) return internal_error("missing sparse profiles path");
  auto text = read_file(*path);
  if (!text) return internal_error("cannot read " + path->string());
  return parse_sparse_profiles(*text);
}

Result<> save_sparse_profiles_file(const ServiceContext& ctx, std::string_view id, const SparseProfilesFile& file) {
  auto path = sparse_profiles_path(ctx, id);
  if (!path) return internal_error("missing sparse profiles directory");
  // Whole and atomic: a concurrent GetProfile never reads half a file.
  return write_file_atomic(*path, serialize_sparse_profiles(file), 0644);
}

Result<> save_sparse_profile(const ServiceContext& ctx, std::string_view id, const StoredSparseProfile& profile) {
  auto loaded = load_sparse_profiles_file(ctx, id);
  SparseProfilesFile file = loaded ? std::move(*loaded) : SparseProfilesFile{};
  // With active "docs" and profiles "docs" and "web", only "docs" is replaced and "web" is written
  // back as loaded. Without a file, the profile lands under "default".
  file.profiles[file.active] = profile;
  return save_sparse_profiles_file(ctx, id, file);
}

std::optional<StoredSparseProfile> load_active_sparse_profile(const ServiceContext& ctx, std::string_view id) {
  auto file = load_sparse_profiles_file(ctx, id);
  if (!file) return std::nullopt;
  auto it = file->profiles.find(file->active);
  if (it == file->profiles.end()) return std::nullopt;
  return it->second;
}

Result<StoredSparseProfile> read_sparse_profile_from_disk(const fs::path& workdir) {
  ensure_libgit2();
  git_repository* raw = nullptr;
  if (int rc = git_repository_open(&raw, workdir.c_str()); rc < 0)
    return internal_error(libgit2_error_text(last_libgit2_error(rc)));
  // Owned at once, so that the early returns below release it; cfg is declared later and thus
  // freed first.
  RepoPtr repo(raw);
  git_config* raw_cfg = nullptr;
  if (int rc = git_repository_config(&raw_cfg, repo.get()); rc < 0)
    return internal_error(libgit2_error_text(last_libgit2_error(rc)));
  ConfigPtr cfg(raw_cfg);
  StoredSparseProfile profile;
  int cone = 1;
  // A failed lookup counts as cone mode, and the || then skips the value. A stored false sets cone
  // to 0 and gives false; a stored true gives true.
  profile.cone = git_config_get_bool(&cone, cfg.get(), "core.sparseCheckoutCone") < 0 || cone != 0;
  // git_repository_path is the git directory, not the working tree; for a linked worktree it is
  // that worktree's own, where git keeps its separate pattern file.
  fs::path file = fs::path(git_repository_path(repo.get())) / "info" / "sparse-checkout";
  auto text = read_file(file);
  if (!text) return internal_error("cannot read " + file.string());
  for (std::string_view line : split_lines(*text))
    if (auto t = trim_unicode_white_space(line); !t.empty()) profile.patterns.emplace_back(t);
  return profile;
}

}  // namespace ostrel::git_core::sparse
