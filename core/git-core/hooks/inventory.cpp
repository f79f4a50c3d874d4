#include "hooks/inventory.h"

#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "policy/hook_files.h"
#include "repo/registry.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hooks {

namespace {

std::string sha256_hex(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace

bool exists_following(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::status(p, ec));
}

const KnownHook* known_hook(int kind) {
  for (const auto& row : KNOWN_HOOKS)
    if (static_cast<int>(row.kind) == kind) return &row;
  return nullptr;
}

const KnownHook* known_hook_named(std::string_view name) {
  for (const auto& row : KNOWN_HOOKS)
    if (name == row.name) return &row;
  return nullptr;
}

HookFileMetadata hook_file_metadata(const fs::path& file) {
  HookFileMetadata m;
  if (auto content = read_file(file)) {
    m.sha256 = sha256_hex(*content);
    m.preview = lossy_utf8(std::string_view(*content).substr(0, kPreviewBytes));
  }
  std::error_code ec;
  auto t = fs::last_write_time(file, ec);
  if (!ec) {
    auto sys = std::chrono::file_clock::to_sys(t);
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
    if (secs > 0) m.updated_at_unix = static_cast<std::uint64_t>(secs);
  }
  return m;
}

std::string truncate_preview(std::string_view bytes) {
  std::string out = lossy_utf8(bytes.substr(0, kPreviewBytes));
  if (bytes.size() > kPreviewBytes) out += "\n\u2026";
  return out;
}

std::optional<fs::path> find_pre_commit_config(const fs::path& repo) {
  const fs::path tree = repo::tree_root_of(repo);
  for (const char* name : {".pre-commit-config.yaml", ".pre-commit-config.yml"}) {
    fs::path p = tree / name;
    if (exists_following(p)) return p;
  }
  return std::nullopt;
}

gitclient::v1::HookEntry build_hook_entry(const KnownHook& row, const fs::path& hooks_dir, bool has_pre_commit_config) {
  gitclient::v1::HookEntry e;
  fs::path file = hooks_dir / row.name;
  e.set_kind(row.kind);
  e.set_name(row.name);
  e.set_path(lossy_utf8(file.native()));
  e.set_enabled(exists_following(file));
  e.set_description(row.description);
  e.set_sample_available(exists_following(hooks_dir / (std::string(row.name) + ".sample")));
  e.set_managed_by_pre_commit(row.kind == gitclient::v1::HOOK_KIND_PRE_COMMIT && has_pre_commit_config);
  if (e.enabled()) {
    HookFileMetadata m = hook_file_metadata(file);
    e.set_sha256(m.sha256);
    e.set_updated_at_unix(m.updated_at_unix);
    e.set_preview(m.preview);
  }
  return e;
}

Result<HookInventory> collect_hook_entries(const ServiceContext& ctx, const fs::path& repo) {
  auto dir = policy::locate_hook_directory(ctx, repo);
  if (!dir) return dir.error();
  HookInventory inv;
  inv.pre_commit_config = find_pre_commit_config(repo);
  for (const auto& row : KNOWN_HOOKS)
    inv.hooks.push_back(build_hook_entry(row, *dir, inv.pre_commit_config.has_value()));
  std::error_code ec;
  fs::directory_iterator it(*dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    std::string name = it->path().filename().string();
    if (!is_valid_utf8(name) || name.ends_with(".sample") || name.ends_with(".disabled")) continue;
    if (known_hook_named(name)) continue;
    gitclient::v1::HookEntry e;
    e.set_kind(gitclient::v1::HOOK_KIND_OTHER);
    e.set_name(name);
    e.set_path(lossy_utf8(it->path().native()));
    e.set_enabled(true);
    HookFileMetadata m = hook_file_metadata(it->path());
    e.set_sha256(m.sha256);
    e.set_updated_at_unix(m.updated_at_unix);
    e.set_preview(m.preview);
    inv.hooks.push_back(std::move(e));
  }
  std::stable_sort(inv.hooks.begin(), inv.hooks.end(),
                   [](const auto& a, const auto& b) { return ascii_lower(a.name()) < ascii_lower(b.name()); });
  return inv;
}

}  // namespace ostrel::git_core::hooks
