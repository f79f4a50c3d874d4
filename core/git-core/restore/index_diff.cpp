#include "restore/index_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ostrel::git_core::restore {

namespace {

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

constexpr uint16_t kEntryExtended = 0x4000;
constexpr uint32_t kModeGitlink = 0160000;

struct Entry {
  std::string_view name;
  std::string_view bytes;  // the whole entry, name and padding included
  bool gitlink = false;
};

// Every entry of a version 2 or 3 index in file order (path, then stage); none when damaged or
// when an extension must be understood.
std::optional<std::vector<Entry>> entries_of(std::string_view file) {
  if (file.size() < 12 + 20) return std::nullopt;
  const auto* d = reinterpret_cast<const unsigned char*>(file.data());
  const std::size_t end = file.size() - 20;  // trailing checksum
  if (std::memcmp(d, "DIRC", 4) != 0) return std::nullopt;
  uint32_t version = be32(d + 4);
  if (version != 2 && version != 3) return std::nullopt;
  uint32_t count = be32(d + 8);
  std::vector<Entry> out;
  out.reserve(count);
  std::size_t off = 12;
  for (uint32_t i = 0; i < count; ++i) {
    if (off + 62 > end) return std::nullopt;
    uint16_t flags = static_cast<uint16_t>((d[off + 60] << 8) | d[off + 61]);
    std::size_t fixed = 62;
    if (flags & kEntryExtended) {
      if (version < 3 || off + 64 > end) return std::nullopt;
      fixed = 64;
    }
    std::size_t name_len = flags & 0x0FFF;
    if (name_len == 0x0FFF) {  // long name: find its terminating NUL
      const void* nul = std::memchr(d + off + fixed, 0, end - (off + fixed));
      if (!nul) return std::nullopt;
      name_len = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - (d + off + fixed));
    }
    std::size_t size = (fixed + name_len + 8) / 8 * 8;
    if (off + size > end) return std::nullopt;
    uint32_t mode = be32(d + off + 24);
    out.push_back({file.substr(off + fixed, name_len), file.substr(off, size), (mode & 0170000) == kModeGitlink});
    off += size;
  }
  while (off + 8 <= end) {
    // An extension named in lower case must be understood to read the index (git's rule).
    if (d[off] < 'A' || d[off] > 'Z') return std::nullopt;
    uint32_t size = be32(d + off + 4);
    if (off + 8 + size > end) return std::nullopt;
    off += 8 + size;
  }
  if (off != end) return std::nullopt;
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
      const auto* d = reinterpret_cast<const unsigned char*>(it->bytes.data());
      IndexEntryData e;
      uint32_t* fields[] = {&e.ctime_sec, &e.ctime_nsec, &e.mtime_sec, &e.mtime_nsec, &e.dev,
                            &e.ino,       &e.mode,       &e.uid,       &e.gid,        &e.size};
      for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = be32(d + 4 * i);
      std::memcpy(e.id, d + 40, 20);
      e.flags = static_cast<uint16_t>((d[60] << 8) | d[61]);
      if (e.flags & kEntryExtended) e.extended_flags = static_cast<uint16_t>((d[62] << 8) | d[63]);
      out.emplace_back(path, e);
    }
  }
  return out;
}

}  // namespace ostrel::git_core::restore
