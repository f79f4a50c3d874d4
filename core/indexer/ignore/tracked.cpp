/*
 * Looks paths up in the repository's index, which is loaded on the first question and then kept.
 * The constructor records the working tree in two spellings, relative cuts either one off an
 * incoming path, and tracked searches for what is left. Without a repository or a working tree
 * top_ stays empty, and tracked answers false before refresh could use a null repository.
 */
#include "ignore/tracked.h"
#include "ostrel/common/file_time.h"

namespace ostrel::indexer::ignore {

namespace fs = std::filesystem;

namespace {

std::string with_slash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

TrackedPaths::TrackedPaths(const fs::path& dir, bool follow_changes) : follow_changes_(follow_changes) {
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
  index_file_ = (fs::path(git_repository_path(repo_.get())) / "index").string();
}

// Empty for a path outside the working tree and for the top folder itself.
std::string TrackedPaths::relative(std::string_view path) const {
  for (const std::string* top : {&top_, &canonical_top_}) {
    if (!top->empty() && path.size() > top->size() && path.substr(0, top->size()) == *top) {
      return std::string(path.substr(top->size()));
    }
  }
  return {};
}

namespace {

// What tells one version of the index file from another: git replaces it by a rename.
bool file_id(const std::string& file, long long* mtime_ns, long long* size, long long* inode) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return false;
  *mtime_ns = nanoseconds(st.st_mtim);
  *size = static_cast<long long>(st.st_size);
  *inode = static_cast<long long>(st.st_ino);
  return true;
}

}  // namespace

void TrackedPaths::refresh() {
  if (loaded_ && !follow_changes_) return;
  // Looked at before reading, so a change made during the read is seen next time.
  FileId now;
  // A missing index file leaves now at -1 throughout, equal to a fresh read_; the loaded_ test
  // below still lets the first load happen.
  if (!index_file_.empty()) file_id(index_file_, &now.mtime_ns, &now.size, &now.inode);
  if (loaded_ && now == read_) return;
  if (!loaded_) {
    // Set before the load, so a failed open is not repeated.
    loaded_ = true;
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo_.get()) != 0) return;
    index_.reset(raw);
  } else if (index_) {
    git_index_read(index_.get(), 1);  // a failed read keeps the entries read before
  }
  read_ = now;
}

bool TrackedPaths::tracked(std::string_view path, bool is_dir) {
  if (top_.empty()) return false;
  std::string rel = relative(path);
  if (rel.empty()) return false;
  refresh();
  if (!index_) return false;
  std::size_t at = 0;
  if (!is_dir) return git_index_find(&at, index_.get(), rel.c_str()) == 0;
  // The slash keeps the folder "src" from matching a tracked "src2/a.c".
  rel += '/';
  return git_index_find_prefix(&at, index_.get(), rel.c_str()) == 0;
}

}  // namespace ostrel::indexer::ignore
