#include "restore/index_diff.h"

#include <git2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/index_file.h"

namespace ostrel::git_core::restore {

namespace {

constexpr uint32_t kModeGitlink = 0160000;

struct Entry {
  std::string_view name;
  std::string_view bytes;  // the whole entry, name and padding included
  bool gitlink = false;
};

// Every entry of a version 2 or 3 index in file order (path, then stage); none when damaged or
// when an extension must be understood.
std::optional<std::vector<Entry>> entries_of(std::string_view file) {
  std::vector<Entry> out;
  bool understood = true;
  const bool whole = walk_index_bytes(
      file,
      [&](const IndexFileEntry& e) {
        out.push_back({e.name, e.bytes, (e.mode & 0170000) == kModeGitlink});
        return true;
      },
      [&](std::string_view signature, std::string_view) {
        // An extension named in lower case must be understood to read the index (git's rule).
        understood = signature[0] >= 'A' && signature[0] <= 'Z';
        return understood;
      });
  if (!whole || !understood) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> index_paths_differing(std::string_view a, std::string_view b) {
  auto ea = entries_of(a);
  auto eb = entries_of(b);
  if (!ea || !eb) return std::nullopt;
  std::vector<std::string> out;
  auto note = [&](const Entry& e) {
    if (out.empty() || out.back() != e.name) out.emplace_back(e.name);
    return !e.gitlink;
  };
  // Both lists are sorted by path bytes, then stage; a path whose stages differ between the two
  // lands in the list through its first unequal entry.
  std::size_t i = 0, j = 0;
  while (i < ea->size() || j < eb->size()) {
    if (j == eb->size() || (i < ea->size() && (*ea)[i].name < (*eb)[j].name)) {
      if (!note((*ea)[i++])) return std::nullopt;
    } else if (i == ea->size() || (*eb)[j].name < (*ea)[i].name) {
      if (!note((*eb)[j++])) return std::nullopt;
    } else {
      const Entry& x = (*ea)[i++];
      const Entry& y = (*eb)[j++];
      if (x.bytes != y.bytes && (!note(x) || !note(y))) return std::nullopt;
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::vector<std::pair<std::string, IndexEntryData>>> index_entries_of(
    std::string_view index, const std::vector<std::string>& paths) {
  auto entries = entries_of(index);
  if (!entries) return std::nullopt;
  std::vector<std::pair<std::string, IndexEntryData>> out;
  for (const auto& path : paths) {
    auto it = std::lower_bound(entries->begin(), entries->end(), path,
                               [](const Entry& e, const std::string& p) { return e.name < p; });
    for (; it != entries->end() && it->name == path; ++it) {
      out.emplace_back(path, index_entry_data(reinterpret_cast<const unsigned char*>(it->bytes.data())));
    }
  }
  return out;
}

IndexEntryData index_entry_data(const unsigned char* d) {
  IndexEntryData e;
  uint32_t* fields[] = {&e.ctime_sec, &e.ctime_nsec, &e.mtime_sec, &e.mtime_nsec, &e.dev,
                        &e.ino,       &e.mode,       &e.uid,       &e.gid,        &e.size};
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = index_be32(d + 4 * i);
  std::memcpy(e.id, d + 40, 20);
  e.flags = static_cast<uint16_t>((d[60] << 8) | d[61]);
  if (e.flags & kIndexEntryExtended) e.extended_flags = static_cast<uint16_t>((d[62] << 8) | d[63]);
  return e;
}

bool stat_proves_unchanged(const IndexEntryData& e, const struct stat& st, const timespec& index_mtime) {
  auto u32 = [](auto v) { return static_cast<uint32_t>(v); };
  const bool regular = e.mode == GIT_FILEMODE_BLOB || e.mode == GIT_FILEMODE_BLOB_EXECUTABLE;
  if (regular ? !S_ISREG(st.st_mode) || ((e.mode & 0100) != 0) != ((st.st_mode & S_IXUSR) != 0)
              : e.mode != GIT_FILEMODE_LINK || !S_ISLNK(st.st_mode))
    return false;
  if (e.ctime_sec != u32(st.st_ctim.tv_sec) || e.ctime_nsec != u32(st.st_ctim.tv_nsec) ||
      e.mtime_sec != u32(st.st_mtim.tv_sec) || e.mtime_nsec != u32(st.st_mtim.tv_nsec) || e.dev != u32(st.st_dev) ||
      e.ino != u32(st.st_ino) || e.uid != u32(st.st_uid) || e.gid != u32(st.st_gid) || e.size != u32(st.st_size))
    return false;
  // git calls an entry racily clean, and reads the file, unless the index is newer than it.
  const uint32_t im_sec = u32(index_mtime.tv_sec), im_nsec = u32(index_mtime.tv_nsec);
  return im_sec > e.mtime_sec || (im_sec == e.mtime_sec && im_nsec > e.mtime_nsec);
}

}  // namespace ostrel::git_core::restore
