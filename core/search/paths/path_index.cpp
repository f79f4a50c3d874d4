#include "paths/path_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <thread>

#include "ostrel/common/parallel.h"
#include <unordered_set>

#include "ostrel/base/utf8.h"
#include "ostrel/git/runner.h"
#include "text/lower.h"
#include "text/record_block.h"

namespace ostrel::search::paths {

namespace fs = std::filesystem;

namespace {

struct Walked {
  std::string rel;  // relative to the root, "" for the root itself
  Stamp stamp;
  int wd = -1;  // a folder's watch, if it has one
};

// Folders watched for one listing at most; the rest are looked at.
constexpr std::size_t kMaxWatches = 50'000;

// Every folder of the working tree and every .gitignore in it, stamped before git lists the
// tree, so that a change git did not see shows up as a changed stamp. Folders named ".git" (the
// repository's own and those of nested repositories) are not entered: what they hold never
// changes the listing. Links are not followed, as git does not follow them. With `watch`, each
// folder is watched before it is read, so a change after its reading is an event.
void walk_folders(std::string& abs, std::string& rel, std::vector<Walked>& out, FolderWatch* watch,
                  std::size_t& watches) {
  int wd = watch && watches < kMaxWatches ? watch->add(abs) : -1;
  if (wd >= 0) ++watches;
  out.push_back({rel, take_stamp(abs), wd});
  std::vector<std::string> subdirs;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(abs.c_str()), ::closedir);
    if (!d) return;  // the folder's own stamp still tells when it changes
    while (dirent* e = ::readdir(d.get())) {
      std::string_view name = e->d_name;
      if (name == "." || name == ".." || name == ".git") continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        std::string p = abs + "/" + e->d_name;
        if (::lstat(p.c_str(), &st) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
      }
      if (type == DT_DIR) {
        subdirs.emplace_back(name);
      } else if (name == ".gitignore") {
        out.push_back(
            {rel.empty() ? std::string(name) : rel + "/" + std::string(name), take_stamp(abs + "/.gitignore")});
      }
    }
  }
  const std::size_t abs_len = abs.size(), rel_len = rel.size();
  for (const auto& name : subdirs) {
    abs += '/';
    abs += name;
    if (!rel.empty()) rel += '/';
    rel += name;
    walk_folders(abs, rel, out, watch, watches);
    abs.resize(abs_len);
    rel.resize(rel_len);
  }
}

std::vector<std::string_view> split_nul(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Where git runs for the tree: in it, and told the git folder when the tree has no ".git" of its
// own to find it by (a git folder whose core.worktree names the tree).
struct TreeGit {
  fs::path root;
  std::vector<std::string> options;  // before the command
};

Result<std::string> git_output(const TreeGit& at, std::vector<std::string> args, std::optional<std::string> input = {},
                               bool exit_one_ok = false) {
  git::GitRun run;
  // check-ignore refuses the literal magic; it reads its input as names, never as patterns.
  run.literal_pathspecs = args.front() != "check-ignore";
  run.args = at.options;
  run.args.insert(run.args.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  run.cwd = at.root;
  run.read_only = true;
  run.input = std::move(input);
  auto r = git::run_git(run);
  if (r.ok() || (exit_one_ok && r.started && r.exit_code == 1)) return std::move(r.out);
  return internal_error(r.error.empty() ? "git exited with status " + std::to_string(r.exit_code) : r.error);
}

// Of the folders in which git listed nothing (`dark`, top-most only), those an ignore rule itself
// leaves out: git never looks inside them, so nothing added there can change the listing. A
// folder that merely holds ignored files, or nothing, is not one and keeps its stamps.
std::unordered_set<std::string> excluded_folders(const TreeGit& at, const std::vector<std::string>& dark) {
  std::unordered_set<std::string> out;
  std::string candidates;
  for (const auto& d : dark) {
    candidates += d;
    candidates.push_back('\0');
  }
  if (candidates.empty()) return out;
  auto confirmed = git_output(at, {"check-ignore", "-z", "--stdin"}, candidates, true);
  if (!confirmed) return out;  // nothing pruned: more stamps, never fewer
  for (auto entry : split_nul(*confirmed)) out.emplace(entry);
  return out;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

void append_lowered(std::string& arena, std::string_view path) {
  if (is_ascii(path)) {
    for (char c : path) arena.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  } else {
    arena += text::lower(path);
  }
}

}  // namespace

Result<PathIndex> PathIndex::build(const fs::path& root, const fs::path& git_dir, const fs::path& common_dir,
                                   const TimeSource& clock) {
  PathIndex index;
  const std::int64_t started =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock.wall_now().time_since_epoch()).count();
  std::string top = root.string();
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  TreeGit at{root, {}};
  if (struct stat dot_git{}; ::lstat((fs::path(top) / ".git").c_str(), &dot_git) != 0)
    at.options = {"--git-dir=" + git_dir.string(), "--work-tree=" + top};

  // What git reads besides the tree: the index, the exclude files and the configuration that
  // may name another excludes file.
  for (const fs::path& p : {git_dir / "index", common_dir / "info" / "exclude", common_dir / "config",
                            git_dir / "config.worktree", fs::path("/etc/gitconfig")}) {
    index.stamps_.push_back(take_stamp(p.string()));
  }
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path xdg_git = xdg && *xdg     ? fs::path(xdg) / "git"
                     : home && *home ? fs::path(home) / ".config" / "git"
                                     : fs::path();
  if (!xdg_git.empty()) {
    index.stamps_.push_back(take_stamp((xdg_git / "config").string()));
    index.stamps_.push_back(take_stamp((xdg_git / "ignore").string()));
  }
  if (home && *home) index.stamps_.push_back(take_stamp((fs::path(home) / ".gitconfig").string()));
  if (auto excludes = git_output(at, {"config", "--path", "--get", "core.excludesFile"}, {}, true)) {
    std::string file = *excludes;
    while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
    if (!file.empty()) index.stamps_.push_back(take_stamp((root / file).string()));
  }

  // git lists while the folders are walked: neither needs the other until both are done. A
  // folder changed while both run has a stamp newer than the start, which leaves the listing
  // racy (rebuilt at the next search) whichever of the two saw the change.
  auto [listed, walked] = run_beside(
      [&] {
        return git_output(at, {"ls-files", "-z", "-c", "-o", "--exclude-standard", "--deduplicate"});
      },
      [&] {
        std::vector<Walked> found;
        std::string abs = top, rel;
        std::size_t watches = 0;
        index.watch_ = FolderWatch::open();
        walk_folders(abs, rel, found, index.watch_.get(), watches);
        return found;
      });
  if (!listed) return listed.error();

  // Which walked folders hold a listed path: the rest are dark. A listed path that is a folder
  // is a submodule or a nested repository, listed as one entry; its contents never are.
  std::unordered_map<std::string, bool> lit;  // walked folder -> holds a listed path
  for (const auto& w : walked)
    if (S_ISDIR(w.stamp.mode)) lit.emplace(w.rel, false);
  std::unordered_set<std::string> sealed;
  for (auto entry : split_nul(*listed)) {
    std::string p(entry);
    if (!p.empty() && p.back() == '/') p.pop_back();
    if (auto it = lit.find(p); it != lit.end()) sealed.insert(p);
    for (std::size_t slash = p.rfind('/'); slash != std::string::npos && slash > 0; slash = p.rfind('/', slash - 1)) {
      auto it = lit.find(p.substr(0, slash));
      if (it == lit.end()) continue;
      if (it->second) break;  // its ancestors are marked already
      it->second = true;
    }
  }
  std::vector<std::string> dark;
  for (const auto& [rel_dir, has_listed] : lit) {
    if (has_listed || rel_dir.empty() || sealed.count(rel_dir)) continue;
    auto slash = rel_dir.rfind('/');
    if (slash == std::string::npos) {
      dark.push_back(rel_dir);
    } else if (auto parent = lit.find(rel_dir.substr(0, slash)); parent == lit.end() || parent->second) {
      dark.push_back(rel_dir);
    }
  }
  auto excluded = excluded_folders(at, dark);
  auto covered = [&](const std::string& r) {
    if (excluded.count(r)) return true;
    for (std::size_t slash = r.find('/'); slash != std::string::npos; slash = r.find('/', slash + 1)) {
      std::string parent = r.substr(0, slash);
      if (excluded.count(parent) || sealed.count(parent)) return true;
    }
    return false;
  };
  std::vector<Stamp> watched;
  for (auto& w : walked) {
    if (!w.rel.empty() && covered(w.rel)) {
      if (w.wd >= 0) index.watch_->remove(w.wd);
      continue;
    }
    (w.wd >= 0 ? watched : index.stamps_).push_back(std::move(w.stamp));
  }
  index.racy_ = any_racy(index.stamps_, started) || any_racy(watched, started);

  auto entries = split_nul(*listed);
  index.starts_.reserve(entries.size());
  index.text_starts_.reserve(entries.size());
  index.text_.reserve(listed->size());
  index.lowered_.reserve(listed->size());
  for (auto entry : entries) {
    index.text_starts_.push_back(index.text_.size());
    index.starts_.push_back(index.lowered_.size());
    std::string shown = lossy_utf8(entry);
    append_lowered(index.lowered_, shown);
    index.lowered_.push_back('\0');
    index.text_ += shown;
    index.text_.push_back('\0');
  }
  index.text_.shrink_to_fit();
  index.lowered_.shrink_to_fit();
  return index;
}

bool PathIndex::current() const { return !racy_ && (!watch_ || watch_->quiet()) && all_unchanged(stamps_); }

void PathIndex::match(std::string_view q, std::size_t limit, std::vector<PathMatch>& out) const {
  if (out.size() >= limit) return;
  text::for_each_record_holding(
      lowered_, starts_.size(), [&](std::size_t i) { return starts_[i]; }, q,
      [&](std::size_t i) {
        std::string_view path(text_.data() + text_starts_[i]);
        PathMatch m{std::string(path), {}};
        auto low = text::lower_with_origin(path);
        for (auto h : text::find_all(low.text, q)) m.offsets.push_back(low.origin[h]);  // into the path as sent
        out.push_back(std::move(m));
        return out.size() < limit;
      });
}

std::size_t PathIndex::bytes() const {
  std::size_t n =
      text_.capacity() + lowered_.capacity() + (starts_.capacity() + text_starts_.capacity()) * sizeof(std::size_t);
  for (const auto& s : stamps_) n += sizeof(Stamp) + s.path.capacity();
  return n;
}

}  // namespace ostrel::search::paths
