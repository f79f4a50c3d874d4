#include "ignore/tracked.h"

namespace ostrel::indexer::ignore {

namespace fs = std::filesystem;

namespace {

std::string with_slash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

TrackedPaths::TrackedPaths(const fs::path& dir) {
  git::ensure_libgit2();
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, dir.c_str(), 0, nullptr) != 0) return;
  repo_.reset(raw);
  const char* workdir = git_repository_workdir(repo_.get());
  if (!workdir) return;
  top_ = with_slash(workdir);
  std::error_code ec;
  fs::path canonical = fs::canonical(workdir, ec);
  canonical_top_ = ec ? top_ : with_slash(canonical.string());
}

std::string TrackedPaths::relative(std::string_view path) const {
  for (const std::string* top : {&top_, &canonical_top_}) {
    if (!top->empty() && path.size() > top->size() && path.substr(0, top->size()) == *top) {
      return std::string(path.substr(top->size()));
    }
  }
  return {};
}

bool TrackedPaths::tracked(std::string_view path, bool is_dir) {
  if (top_.empty()) return false;
  std::string rel = relative(path);
  if (rel.empty()) return false;
  if (!loaded_) {
    loaded_ = true;
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo_.get()) != 0) return false;
    index_.reset(raw);
  } else if (index_) {
    git_index_read(index_.get(), 0);  // a no-op unless the file changed; a failed read keeps the old entries
  }
  if (!index_) return false;
  std::size_t at = 0;
  if (!is_dir) return git_index_find(&at, index_.get(), rel.c_str()) == 0;
  rel += '/';
  return git_index_find_prefix(&at, index_.get(), rel.c_str()) == 0;
}

}  // namespace ostrel::indexer::ignore
