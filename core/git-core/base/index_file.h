// An index file read from its bytes: its entries and extensions as git stored them, for the
// readers that need a few fields of every entry fast and would pay for loading the whole index.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace ostrel::git_core {

inline uint32_t index_be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// One entry of an index file as git stored it.
struct IndexFileEntry {
  uint16_t flags = 0;     // stage, extended bit and name length
  uint16_t extended = 0;  // a version 3 entry's extended flags, else 0
  uint32_t mode = 0;
  std::string_view name;
  std::string_view bytes;  // the whole entry, name and padding included
};

constexpr uint16_t kIndexEntryExtended = 0x4000;

// The entries of a version 2 or 3 index held whole in `file`, then its extensions (signature and
// data), each handed to its visitor; a visitor that answers false ends the walk. False when the
// bytes are not such an index or are damaged, or the walk was ended.
template <class OnEntry, class OnExtension>
bool walk_index_bytes(std::string_view file, OnEntry on_entry, OnExtension on_extension) {
  if (file.size() < 12 + 20) return false;
  const auto* d = reinterpret_cast<const unsigned char*>(file.data());
  const std::size_t end = file.size() - 20;  // trailing checksum
  if (std::memcmp(d, "DIRC", 4) != 0) return false;
  const uint32_t version = index_be32(d + 4);
  if (version != 2 && version != 3) return false;
  const uint32_t count = index_be32(d + 8);
  std::size_t off = 12;
  for (uint32_t i = 0; i < count; ++i) {
    if (off + 62 > end) return false;
    IndexFileEntry e;
    e.flags = static_cast<uint16_t>((d[off + 60] << 8) | d[off + 61]);
    std::size_t fixed = 62;
    if (e.flags & kIndexEntryExtended) {
      if (version < 3 || off + 64 > end) return false;
      e.extended = static_cast<uint16_t>((d[off + 62] << 8) | d[off + 63]);
      fixed = 64;
    }
    std::size_t name_len = e.flags & 0x0FFF;
    if (name_len == 0x0FFF) {  // long name: find its terminating NUL
      const void* nul = std::memchr(d + off + fixed, 0, end - (off + fixed));
      if (!nul) return false;
      name_len = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - (d + off + fixed));
    }
    const std::size_t size = (fixed + name_len + 8) / 8 * 8;
    if (off + size > end) return false;
    e.mode = index_be32(d + off + 24);
    e.name = file.substr(off + fixed, name_len);
    e.bytes = file.substr(off, size);
    if (!on_entry(e)) return false;
    off += size;
  }
  while (off + 8 <= end) {
    const uint32_t size = index_be32(d + off + 4);
    if (off + 8 + size > end) return false;
    if (!on_extension(file.substr(off, 4), file.substr(off + 8, size))) return false;
    off += 8 + size;
  }
  return off == end;
}

}  // namespace ostrel::git_core
