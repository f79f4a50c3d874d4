#include "state/indexer_state.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>

#include "ignore/walk.h"
#include "ostrel/base/utf8.h"

namespace ostrel::indexer::state {

namespace fs = std::filesystem;
using watch::Category;
using watch::SubKind;

SnapshotKind kind_of(const watch::Event& e) {
  switch (e.category) {
    case Category::kCreate: return e.sub == SubKind::kOther ? SnapshotKind::kOther : SnapshotKind::kCreate;
    case Category::kRemove: return e.sub == SubKind::kOther ? SnapshotKind::kOther : SnapshotKind::kRemove;
    case Category::kModify:
      if (e.sub == SubKind::kData || e.sub == SubKind::kMetadata) return SnapshotKind::kModify;
      if (e.sub == SubKind::kName) return SnapshotKind::kRename;
      return SnapshotKind::kOther;
    case Category::kAccess: return e.sub == SubKind::kClose ? SnapshotKind::kClose : SnapshotKind::kOther;
    default: return SnapshotKind::kOther;
  }
}

std::uint64_t unix_now() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return s.count() < 0 ? 0 : static_cast<std::uint64_t>(s.count());
}

bool passes_git_metadata_filter(std::string_view rel) {
  bool metadata = rel.substr(0, 4) == ".git" || rel.find("/.git/") != std::string_view::npos ||
                  rel.find("\\.git\\") != std::string_view::npos;
  if (!metadata) return true;
  auto ends = [&](std::string_view s) { return rel.size() >= s.size() && rel.substr(rel.size() - s.size()) == s; };
  return ends("index") || ends("HEAD") || rel.find("refs") != std::string_view::npos || ends("config");
}

namespace {

// `p` relative to `root` when it lies under it (component by component).
std::optional<std::string> relative_to(const std::string& p, const fs::path& root) {
  if (root.empty()) return std::nullopt;
  std::string r = root.native();
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (p == r) return std::string();
  if (r == "/") return p.size() > 1 && p[0] == '/' ? std::optional(p.substr(1)) : std::nullopt;
  if (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/') return p.substr(r.size() + 1);
  return std::nullopt;
}

// Whether a folder between the root (as given or resolved) and `p` has a rule file of its own.
bool below_folder_rules(const fs::path& p, const fs::path& root, const fs::path& canonical_root) {
  std::error_code ec;
  for (fs::path folder = p.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
    if (folder == root || folder == canonical_root) return false;
    if (fs::exists(folder / ".gitignore", ec)) return true;
  }
  return false;
}

}  // namespace

IndexerState::IndexerState(std::string repo_id, fs::path root)
    : repo_id_(std::move(repo_id)), root_(std::move(root)), gitignore_(load_gitignore(root_)), tracked_(root_) {
  std::error_code ec;
  canonical_root_ = fs::canonical(root_, ec);
  if (ec) canonical_root_.clear();
}

ignore::RuleSet IndexerState::load_gitignore(const fs::path& root) {
  std::error_code ec;
  fs::path base = fs::canonical(root, ec);
  ignore::RuleSet set(ec ? root : base);
  bool missing = false;
  std::string err;
  if (!set.add_file(root / ".gitignore", &missing, &err) && !missing) {
    spdlog::warn("failed to load .gitignore err=\"{}\"", err);
  }
  return set;
}

void IndexerState::record(const fs::path& startup_root, const watch::Event& event) {
  const SnapshotKind kind = kind_of(event);
  bool reload = false;
  for (const auto& p : event.paths) {
    if (p.filename() == ".gitignore") reload = true;
    struct stat st;
    bool is_dir = ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // A tracked file stays tracked when a rule matches it: git status still shows its changes. So
    // may a file that a folder's own rules take back in ("!name"), which the root rules cannot see.
    if (gitignore_.match(p.native(), is_dir) == ignore::Verdict::kIgnore && !tracked_.tracked(p.native(), is_dir) &&
        !below_folder_rules(p, root_, canonical_root_))
      continue;
    // The active root first, so a switch below the start-up root still gives root-relative paths.
    auto rel = relative_to(p.native(), root_);
    if (!rel) rel = relative_to(p.native(), canonical_root_);
    if (!rel) rel = relative_to(p.native(), startup_root);
    std::string key = rel ? *rel : p.native();
    // A name that is not UTF-8 cannot travel as such; its nearest folder that can stands for it,
    // so a listing of that folder still finds it.
    if (!is_valid_utf8(key)) {
      while (!key.empty() && !is_valid_utf8(key)) {
        std::size_t slash = key.rfind('/');
        key.resize(slash == std::string::npos ? 0 : slash);
      }
      if (key.empty()) continue;
    }
    if (!passes_git_metadata_filter(key)) continue;
    std::replace(key.begin(), key.end(), '\\', '/');
    pending_[key] = kind;
  }
  if (reload) {
    spdlog::info("reloading .gitignore rules");
    gitignore_ = load_gitignore(root_);
  }
}

std::optional<SnapshotPersisted> IndexerState::flush() {
  if (pending_.empty()) return std::nullopt;
  SnapshotPersisted snap{repo_id_, {}, unix_now()};
  snap.entries.reserve(pending_.size());
  // std::map orders by byte-wise comparison already.
  for (auto& [path, kind] : pending_) snap.entries.push_back({path, kind});
  pending_.clear();
  latest_ = snap;
  updates_->send(snap);
  return snap;
}

void IndexerState::seed_initial_snapshot() {
  SnapshotPersisted snap{repo_id_, {}, 0};
  auto paths = ignore::collect_repo_entries(root_);
  snap.entries.reserve(paths.size());
  for (auto& p : paths) snap.entries.push_back({std::move(p), SnapshotKind::kCreate});
  snap.generated_at = unix_now();
  latest_ = std::move(snap);
}

void SharedState::start(std::string repo_id, fs::path root) {
  // The watcher takes its start-up roots before any command: once this one is done, they are all
  // watched, and the listing below misses nothing written after it.
  auto watched = std::make_shared<std::promise<void>>();
  auto ready = watched->get_future();
  commands_->send({watch::CommandKind::kWatch, watch::canonicalize_existing(root).value_or(root), watched});
  if (ready.wait_for(watch_wait_) != std::future_status::ready) {
    spdlog::warn("watching {} takes longer than {} ms; listing it anyway", root.string(), watch_wait_.count());
  }
  std::lock_guard lock(mu_);
  state_ = std::make_unique<IndexerState>(std::move(repo_id), std::move(root));
  state_->seed_initial_snapshot();
}

void SharedState::record(const fs::path& startup_root, const watch::Event& event) {
  std::lock_guard lock(mu_);
  if (state_) state_->record(startup_root, event);
}

std::optional<SnapshotPersisted> SharedState::flush() {
  std::lock_guard lock(mu_);
  return state_ ? state_->flush() : std::nullopt;
}

std::optional<SnapshotPersisted> SharedState::latest() {
  std::lock_guard lock(mu_);
  return state_ ? state_->latest() : std::nullopt;
}

std::pair<std::optional<SnapshotPersisted>, std::optional<Updates::Receiver>> SharedState::latest_and_subscribe() {
  std::lock_guard lock(mu_);
  if (!state_) return {};
  return {state_->latest(), state_->updates().subscribe()};
}

std::optional<std::pair<std::string, fs::path>> SharedState::active() {
  std::lock_guard lock(mu_);
  if (!state_) return std::nullopt;
  return std::make_pair(state_->repo_id(), state_->root());
}

Result<> SharedState::switch_repo(const std::string& repo_id, const fs::path& root) {
  std::lock_guard switching(switch_mu_);
  std::optional<fs::path> old_root;
  {
    std::lock_guard lock(mu_);
    if (state_ && state_->repo_id() == repo_id) return success();
    struct stat st;
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return not_found("path hint " + root.string() + " is not an existing folder");
    }
    if (state_) old_root = watch::canonicalize_existing(state_->root()).value_or(state_->root());
  }
  spdlog::info("switching active repository repo_id={} root={}", repo_id, root.string());
  if (old_root) commands_->send({watch::CommandKind::kUnwatch, *old_root});
  // The listing below starts only once every folder is watched: a file written after the listing
  // passed its folder then still raises an event.
  auto watched = std::make_shared<std::promise<void>>();
  auto ready = watched->get_future();
  commands_->send({watch::CommandKind::kWatch, watch::canonicalize_existing(root).value_or(root), watched});
  if (ready.wait_for(watch_wait_) != std::future_status::ready) {
    spdlog::warn("watching {} takes longer than {} ms; listing it anyway", root.string(), watch_wait_.count());
  }
  std::lock_guard lock(mu_);
  // The old state's broadcast closes with it: its streams get what they still hold, then end.
  state_ = std::make_unique<IndexerState>(repo_id, root);
  state_->seed_initial_snapshot();
  return success();
}

}  // namespace ostrel::indexer::state
