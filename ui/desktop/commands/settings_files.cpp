#include "commands/settings_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "ostrel/git/runner.h"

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

// The whole file as UTF-8 text, or the system's text.
Result<std::string> read_text_file(const fs::path& file) {
  auto data = read_whole_file(file);
  if (!data) return data;
  if (!is_valid_utf8(*data)) return settings_error("stream did not contain valid UTF-8");
  return data;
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

// ---- hook audit log --------------------------------------------------------------------------

Result<fs::path> hooks_audit_file_path() {
  auto run_dir = ui_run_dir();
  if (!run_dir) return run_dir.error();
  fs::path dir = *run_dir / formats::kAuditFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return settings_error(ec.message());
  return dir / formats::kHookAuditFile;
}

Result<fs::path> hooks_export_dir() {
  auto run_dir = ui_run_dir();
  if (!run_dir) return run_dir.error();
  fs::path dir = *run_dir / formats::kAuditFolder / "exports";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return settings_error(ec.message());
  return dir;
}

namespace {

// Whether the line belongs to the repository. A line without an escape can hold the id as a
// JSON string only verbatim, so most lines of other repositories are settled without parsing.
bool audit_line_is_of(std::string_view line, std::string_view repo_id) {
  if (line.find('\\') == std::string_view::npos && line.find(repo_id) == std::string_view::npos) return false;
  auto id = formats::hook_audit_line_repo_id(line);
  return id && *id == repo_id;
}

}  // namespace

FilteredAuditLog collect_filtered_audit_lines(std::string_view content, std::string_view repo_id) {
  FilteredAuditLog out;
  for_each_line(content, [&](std::size_t offset, std::string_view line) {
    if (!is_valid_utf8(line)) {
      out.raw_tail = std::string(content.substr(offset));
      return true;
    }
    if (!audit_line_is_of(line, repo_id)) out.kept.emplace_back(line);
    return false;
  });
  return out;
}

namespace {

// Closes both files and removes the temporary one unless it was renamed.
struct ClearFiles {
  int in = -1, out = -1;
  std::string temp;
  bool renamed = false;
  ~ClearFiles() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (!temp.empty() && !renamed) ::unlink(temp.c_str());
  }
};

}  // namespace

Result<> rewrite_audit_log_without_repo(const fs::path& log, std::string_view repo_id) {
  constexpr std::size_t kChunk = 1 << 20;
  ClearFiles f;
  // Streamed in chunks, not read whole: the log may be larger than what we want to hold.
  f.in = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.in < 0) return settings_error(std::strerror(errno));
  f.temp = log.string() + ".clear-XXXXXX";
  f.out = ::mkostemp(f.temp.data(), O_CLOEXEC);
  if (f.out < 0) {
    f.temp.clear();
    return settings_error(std::strerror(errno));
  }
  ::fchmod(f.out, 0600);
  std::string pending, out;
  out.reserve(2 * kChunk);
  std::vector<char> buf(kChunk);
  bool raw = false;  // past a line that is not UTF-8: the rest is copied byte for byte
  auto keep = [&](std::string_view line) {
    if (!audit_line_is_of(line, repo_id)) {
      out.append(line);
      out.push_back('\n');
    }
  };
  for (;;) {
    ssize_t n = ::read(f.in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return settings_error(std::strerror(errno));
    }
    if (n == 0) break;
    if (raw) {
      out.append(buf.data(), static_cast<std::size_t>(n));
    } else {
      pending.append(buf.data(), static_cast<std::size_t>(n));
      std::size_t pos = 0;
      for (std::size_t nl; (nl = pending.find('\n', pos)) != std::string::npos; pos = nl + 1) {
        std::string_view line(pending.data() + pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!is_valid_utf8(line)) {
          raw = true;
          break;
        }
        keep(line);
      }
      if (raw) {
        out.append(pending, pos, std::string::npos);
        pending.clear();
      } else {
        pending.erase(0, pos);
      }
    }
    if (out.size() >= kChunk) {
      if (int err = write_all(f.out, out)) return settings_error(std::strerror(err));
      out.clear();
    }
  }
  if (!pending.empty()) {
    if (is_valid_utf8(pending)) keep(pending);
    else out.append(pending);
  }
  if (int err = write_all(f.out, out)) return settings_error(std::strerror(err));
  if (::fsync(f.out) != 0) return settings_error(std::strerror(errno));
  if (::rename(f.temp.c_str(), log.c_str()) != 0) return settings_error(std::strerror(errno));
  f.renamed = true;
  return success();
}

std::vector<std::string> collect_audit_lines_for_repo(std::string_view content, std::string_view repo_id) {
  std::vector<std::string> out;
  for_each_line(content, [&](std::size_t, std::string_view line) {
    if (!is_valid_utf8(line)) return true;
    if (audit_line_is_of(line, repo_id)) out.emplace_back(line);
    return false;
  });
  return out;
}

// ---- policy hooks ----------------------------------------------------------------------------

std::optional<fs::path> repository_hooks_dir(const fs::path& repo) {
  git::GitRun run;
  run.args = {"rev-parse", "--git-path", "hooks"};
  run.cwd = repo;
  run.read_only = true;
  auto r = git::run_git(run);
  if (r.ok()) {
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (!out.empty()) {
      fs::path p(out);
      return p.is_absolute() ? p : repo / p;
    }
  }
  std::error_code ec;
  if (fs::exists(repo / ".git" / "hooks", ec)) return repo / ".git" / "hooks";
  if (fs::exists(repo / "hooks", ec)) return repo / "hooks";
  return std::nullopt;
}

bool policy_hook_present(const fs::path& repo, std::string_view hook_name) {
  auto dir = repository_hooks_dir(repo);
  if (!dir) return false;
  fs::path file = *dir / std::string(hook_name);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  auto text = read_text_file(file);
  if (!text) return false;
  return text->find(kPolicyHookMarker) != std::string::npos;
}

}  // namespace ostrel::desktop::commands
