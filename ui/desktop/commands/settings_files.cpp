#include "commands/settings_files.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <map>
#include <system_error>
#include <vector>
#include <utility>

#include "commands/clients.h"
#include "commands/frame.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/formats/record_fields.h"
#include "ostrel/formats/repo_registry.h"

namespace ostrel::desktop::commands {
namespace fs = std::filesystem;

namespace {

Error settings_error(std::string text) { return Error{ErrorCode::kInternal, std::move(text)}; }
Error record_error(std::string text) { return Error{ErrorCode::kInvalidArgument, std::move(text)}; }

using formats::record_fields::member;
using formats::record_fields::missing;
using formats::record_fields::require_object;
using formats::record_fields::wrong_type;

Result<std::map<std::string, sparse::UiSparseProfile>> read_profiles_map(std::string_view text) {
  auto parsed = json::parse_strict(text);
  if (!parsed) return record_error(parsed.error().message);
  Json root = Json(*parsed);
  if (auto e = require_object(root, "UiSparseProfilesFile")) return record_error(*e);
  const Json* profiles = member(root, "profiles");
  if (!profiles) return record_error(missing("profiles"));
  if (!profiles->is_object()) return record_error(wrong_type(*profiles, "a map", "profiles"));
  std::map<std::string, sparse::UiSparseProfile> out;
  for (auto it = profiles->begin(); it != profiles->end(); ++it) {
    auto p = read_record<sparse::UiSparseProfile>(it.value(), settings_file_rules("UiSparseProfile"));
    if (!p) return record_error(p.error().message + " in profile `" + it.key() + "`");
    out.emplace(it.key(), std::move(*p));
  }
  return out;
}

// The per-repository file of a kind, its folder created; the id checked before anything else.
Result<fs::path> repo_settings_file(std::string_view folder, std::string_view repo_id) {
  if (!formats::is_usable_repo_id(repo_id)) return record_error(std::string(kRepoIdNotFileName));
  auto run_dir = ui_run_dir();
  if (!run_dir) return run_dir.error();
  fs::path dir = *run_dir / std::string(folder);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return settings_error(ec.message());
  auto file = formats::repo_file(*run_dir, folder, repo_id, ".json");
  if (!file) return record_error(std::string(kRepoIdNotFileName));
  return *file;
}

bool file_exists(const fs::path& file) {
  std::error_code ec;
  return fs::exists(fs::status(file, ec)) && !ec;
}

Result<> write_whole(const fs::path& file, std::string_view text) {
  if (auto written = write_file_atomic(file, text, 0600); !written)
    return settings_error(std::string(os_reason_of(written.error())));
  return success();
}

// Lower case of each code point (the C.UTF-8 mapping), for sorting names without regard to case.
std::string lower_for_sort(std::string_view name) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80 || !utf8) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      ++i;
      continue;
    }
    // Decode one sequence by hand; the input is valid UTF-8 (it came from JSON).
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = c & (len == 4 ? 0x07 : len == 3 ? 0x0F : 0x1F);
    for (int k = 1; k < len && i + k < name.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    char32_t lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    char enc[4];
    int n = lower < 0x80 ? 1 : lower < 0x800 ? 2 : lower < 0x10000 ? 3 : 4;
    if (n == 1) enc[0] = static_cast<char>(lower);
    else {
      for (int k = n - 1; k > 0; --k) {
        enc[k] = static_cast<char>(0x80 | (lower & 0x3F));
        lower >>= 6;
      }
      enc[0] = static_cast<char>((n == 2 ? 0xC0 : n == 3 ? 0xE0 : 0xF0) | lower);
    }
    out.append(enc, static_cast<std::size_t>(n));
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace

Result<std::string> read_text_file(const fs::path& file) {
  auto data = read_whole_file(file);
  if (!data) return data;
  if (!is_valid_utf8(*data)) return settings_error("stream did not contain valid UTF-8");
  return data;
}

Result<std::string> read_whole_file(const fs::path& file) {
  std::string data;
  if (int err = ostrel::read_whole_file(file, data)) return settings_error(std::strerror(err));
  return data;
}

// ---- readers ---------------------------------------------------------------------------------

Result<partial::PartialUiConfig> read_partial_ui_config(const Json& v) {
  return read_record<partial::PartialUiConfig>(v, settings_file_rules("PartialUiConfig"));
}

Result<partial::PartialUiConfig> parse_partial_ui_config(std::string_view text) {
  auto parsed = json::parse_strict(text);
  if (!parsed) return record_error(parsed.error().message);
  return read_partial_ui_config(Json(*parsed));
}

Result<std::vector<sparse::UiSparseProfilePayload>> parse_ui_sparse_profiles(std::string_view text) {
  auto map = read_profiles_map(text);
  if (!map) return map.error();
  std::vector<sparse::UiSparseProfilePayload> out;
  for (auto& [name, p] : *map) out.push_back({name, std::move(p.include), std::move(p.exclude), p.cone});
  sort_profiles_by_name(out);
  return out;
}

void sort_profiles_by_name(std::vector<sparse::UiSparseProfilePayload>& profiles) {
  std::vector<std::pair<std::string, sparse::UiSparseProfilePayload>> keyed;
  keyed.reserve(profiles.size());
  for (auto& p : profiles) keyed.emplace_back(lower_for_sort(p.name), std::move(p));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  profiles.clear();
  for (auto& [key, p] : keyed) profiles.push_back(std::move(p));
}

// ---- settings files --------------------------------------------------------------------------

Result<fs::path> partial_config_path(std::string_view repo_id) {
  return repo_settings_file("ui_partial_configs", repo_id);
}

Result<std::optional<partial::PartialUiConfig>> read_partial_config(std::string_view repo_id) {
  auto path = partial_config_path(repo_id);
  if (!path) return path.error();
  if (!file_exists(*path)) return std::optional<partial::PartialUiConfig>();
  auto text = read_text_file(*path);
  if (!text) return text.error();
  auto config = parse_partial_ui_config(*text);
  if (!config) return config.error();
  return std::optional<partial::PartialUiConfig>(std::move(*config));
}

Result<> persist_partial_config(std::string_view repo_id, const partial::PartialUiConfig& config) {
  auto path = partial_config_path(repo_id);
  if (!path) return path.error();
  auto lock = FileLock::acquire(*path);
  if (!lock) return lock.error();
  return write_whole(*path, indented_text(config));
}

Result<fs::path> ui_sparse_profiles_path(std::string_view repo_id) {
  return repo_settings_file("ui_sparse_profiles", repo_id);
}

Result<std::vector<sparse::UiSparseProfilePayload>> read_ui_sparse_profiles(std::string_view repo_id) {
  auto path = ui_sparse_profiles_path(repo_id);
  if (!path) return path.error();
  if (!file_exists(*path)) return std::vector<sparse::UiSparseProfilePayload>();
  auto text = read_text_file(*path);
  if (!text) return text.error();
  return parse_ui_sparse_profiles(*text);
}

Result<> persist_ui_sparse_profile(std::string_view repo_id, const sparse::UiSparseProfilePayload& profile) {
  auto path = ui_sparse_profiles_path(repo_id);
  if (!path) return path.error();
  auto lock = FileLock::acquire(*path);
  if (!lock) return lock.error();
  std::map<std::string, sparse::UiSparseProfile> profiles;
  if (file_exists(*path)) {
    auto text = read_text_file(*path);
    if (!text) return text.error();
    auto map = read_profiles_map(*text);
    if (!map) return map.error();  // a broken file is reported, never replaced
    profiles = std::move(*map);
  }
  profiles[profile.name] = sparse::UiSparseProfile{profile.include, profile.exclude, profile.cone};
  return write_whole(*path, sparse_profiles_file_text(profiles));
}

Result<> delete_ui_sparse_profile(std::string_view repo_id, std::string_view name) {
  auto path = ui_sparse_profiles_path(repo_id);
  if (!path) return path.error();
  if (!file_exists(*path)) return success();
  auto lock = FileLock::acquire(*path);
  if (!lock) return lock.error();
  if (!file_exists(*path)) return success();
  auto text = read_text_file(*path);
  if (!text) return text.error();
  auto map = read_profiles_map(*text);
  if (!map) return map.error();
  map->erase(std::string(name));
  return write_whole(*path, sparse_profiles_file_text(*map));
}

Result<std::optional<MaintenanceStatusPayload>> read_maintenance_status(std::string_view repo_id) {
  auto path = repo_settings_file(formats::kMaintenanceStatusFolder, repo_id);
  if (!path) return path.error();
  if (!file_exists(*path)) return std::optional<MaintenanceStatusPayload>();
  auto text = read_text_file(*path);
  if (!text) return text.error();
  auto status = ostrel::formats::parse_maintenance_status(*text);
  if (!status) return status.error();
  return std::optional<MaintenanceStatusPayload>(std::move(*status));
}

}  // namespace ostrel::desktop::commands
