#include "status/index_tree.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "ostrel/common/mapped_file.h"

namespace ostrel::git_core::status {

namespace {

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

constexpr uint16_t kEntryStageMask = 0x3000, kEntryExtended = 0x4000, kEntryIntentToAdd = 0x2000;

// The entries of a version 2 or 3 index file, then its extensions, each handed to its visitor; a
// visitor that answers false ends the walk. False when the file is missing or damaged, or the
// walk was ended.
template <class OnEntry, class OnExtension>
bool walk_index(const std::filesystem::path& index_file, OnEntry on_entry, OnExtension on_extension) {
  std::optional<MappedFile> f = MappedFile::open(index_file);
  if (!f || f->bytes().size() < 12 + 20) return false;
  const auto* d = reinterpret_cast<const unsigned char*>(f->bytes().data());
  const std::size_t end = f->bytes().size() - 20;  // trailing checksum
  if (std::memcmp(d, "DIRC", 4) != 0) return false;
  uint32_t version = be32(d + 4);
  if (version != 2 && version != 3) return false;
  uint32_t count = be32(d + 8);
  std::size_t off = 12;
  for (uint32_t i = 0; i < count; ++i) {
    if (off + 62 > end) return false;
    uint16_t flags = static_cast<uint16_t>((d[off + 60] << 8) | d[off + 61]);
    std::size_t fixed = 62;
    uint16_t ext = 0;
    if (flags & kEntryExtended) {
      if (version < 3 || off + 64 > end) return false;
      ext = static_cast<uint16_t>((d[off + 62] << 8) | d[off + 63]);
      fixed = 64;
    }
    std::size_t name_len = flags & 0x0FFF;
    if (name_len == 0x0FFF) {  // long name: find its terminating NUL
      const void* nul = std::memchr(d + off + fixed, 0, end - (off + fixed));
      if (!nul) return false;
      name_len = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - (d + off + fixed));
    }
    if (off + fixed + name_len > end) return false;
    std::string_view name(reinterpret_cast<const char*>(d + off + fixed), name_len);
    if (!on_entry(flags, ext, name)) return false;
    off += (fixed + name_len + 8) / 8 * 8;
  }
  while (off + 8 <= end) {
    uint32_t size = be32(d + off + 4);
    if (off + 8 + size > end) return false;
    if (!on_extension(std::string_view(reinterpret_cast<const char*>(d + off), 4),
                      std::string_view(reinterpret_cast<const char*>(d + off + 8), size)))
      return false;
    off += 8 + size;
  }
  return off == end;
}

}  // namespace

bool index_matches_head_tree(const std::filesystem::path& index_file, const git_oid& head_tree) {
  bool matches = false;
  walk_index(
      index_file,
      [](uint16_t flags, uint16_t ext, std::string_view) {
        return !(flags & kEntryStageMask) && !(ext & kEntryIntentToAdd);
      },
      [&](std::string_view signature, std::string_view data) {
        if (signature != "TREE") return true;
        // Root entry: "" NUL "<entries> <subtrees>" LF, then the tree id when entries >= 0.
        if (data.empty() || data[0] != '\0') return false;
        std::size_t lf = data.find('\n');
        if (lf == std::string_view::npos) return false;
        std::string_view counts = data.substr(1, lf - 1);
        if (counts.empty() || counts[0] == '-') return false;  // invalidated
        if (data.size() < lf + 1 + GIT_OID_RAWSZ) return false;
        matches = std::memcmp(data.data() + lf + 1, head_tree.id, GIT_OID_RAWSZ) == 0;
        return false;  // nothing more to read
      });
  return matches;
}

std::optional<IndexOutline> read_index_outline(const std::filesystem::path& index_file) {
  IndexOutline outline;
  outline.readable = true;
  constexpr std::string_view kAttributes = ".gitattributes";
  bool whole = walk_index(
      index_file,
      [&](uint16_t, uint16_t, std::string_view name) {
        if (name.size() >= kAttributes.size() && name.substr(name.size() - kAttributes.size()) == kAttributes &&
            (name.size() == kAttributes.size() || name[name.size() - kAttributes.size() - 1] == '/'))
          outline.attribute_files.emplace(name);
        return true;
      },
      [&](std::string_view signature, std::string_view) {
        // An extension named in lower case must be understood to read the index (git's rule).
        if (signature[0] < 'A' || signature[0] > 'Z') outline.readable = false;
        return true;
      });
  if (!whole) return std::nullopt;
  return outline;
}

}  // namespace ostrel::git_core::status
