/*
 * Takes a snapshot of a folder tree with lstat and compares two snapshots to get the events
 * between them. scan_tree checks the root, then scan_dir walks down and fills one record passed by
 * reference through the recursion. diff_records works on two finished records and does not touch
 * the disk.
 */
#include "watch/tree_record.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include "ostrel/common/file_time.h"

namespace ostrel::indexer::watch {

namespace fs = std::filesystem;

bool stat_entry(const fs::path& path, EntryStat* out) {
  struct stat st;
  // lstat describes a link itself, so a link to a folder is not S_IFDIR and scan_dir does not
  // descend into it; link loops cannot trap the recursion.
  if (::lstat(path.c_str(), &st) != 0) return false;
  out->type = st.st_mode & S_IFMT;
  out->size = st.st_size;
  out->mtime_ns = nanoseconds(st.st_mtim);
  out->inode = st.st_ino;
  return true;
}

namespace {

void scan_dir(const fs::path& dir, TreeRecord& record, const std::function<void(const fs::path&)>& on_dir) {
  if (on_dir) on_dir(dir);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return;
  while (dirent* e = ::readdir(d.get())) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    fs::path path = dir / e->d_name;
    EntryStat st;
    // An entry deleted between readdir and lstat is left out.
    if (!stat_entry(path, &st)) continue;
    record[path.native()] = st;
    if (st.type == S_IFDIR) scan_dir(path, record, on_dir);
  }
}

}  // namespace

TreeRecord scan_tree(const fs::path& root, const std::function<void(const fs::path&)>& on_dir) {
  TreeRecord record;
  EntryStat st;
  if (!stat_entry(root, &st) || st.type != S_IFDIR) return record;
  scan_dir(root, record, on_dir);
  return record;
}

std::vector<Event> diff_records(const TreeRecord& before, const TreeRecord& after) {
  std::map<std::string, Event> out;
  for (const auto& [path, st] : after) {
    auto it = before.find(path);
    bool dir = st.type == S_IFDIR;
    // A file replaced under the same path, say inode 10 by inode 11, gives one kCreate and no
    // kRemove.
    if (it == before.end() || it->second.type != st.type || it->second.inode != st.inode) {
      out[path] = Event{Category::kCreate, dir ? SubKind::kFolder : SubKind::kFile, {path}};
    } else if (it->second.size != st.size || it->second.mtime_ns != st.mtime_ns) {
      // A folder's mtime moves when entries come or go; those entries have events of their own.
      if (!dir) out[path] = Event{Category::kModify, SubKind::kData, {path}};
    }
  }
  for (const auto& [path, st] : before) {
    if (after.count(path)) continue;
    out[path] = Event{Category::kRemove, st.type == S_IFDIR ? SubKind::kFolder : SubKind::kFile, {path}};
  }
  std::vector<Event> events;
  events.reserve(out.size());
  for (auto& [path, e] : out) events.push_back(std::move(e));
  return events;
}

}  // namespace ostrel::indexer::watch
