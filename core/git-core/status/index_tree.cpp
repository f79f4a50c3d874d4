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

}  // namespace

bool index_matches_head_tree(const std::filesystem::path& index_file, const git_oid& head_tree) {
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
    if (flags & kEntryStageMask) return false;
    std::size_t fixed = 62;
    if (flags & kEntryExtended) {
      if (version < 3 || off + 64 > end) return false;
      uint16_t ext = static_cast<uint16_t>((d[off + 62] << 8) | d[off + 63]);
      if (ext & kEntryIntentToAdd) return false;
      fixed = 64;
    }
    std::size_t name_len = flags & 0x0FFF;
    if (name_len == 0x0FFF) {  // long name: find its terminating NUL
      const void* nul = std::memchr(d + off + fixed, 0, end - (off + fixed));
      if (!nul) return false;
      name_len = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - (d + off + fixed));
    }
    off += (fixed + name_len + 8) / 8 * 8;
  }
  while (off + 8 <= end) {
    uint32_t size = be32(d + off + 4);
    if (off + 8 + size > end) return false;
    if (std::memcmp(d + off, "TREE", 4) == 0) {
      // Root entry: "" NUL "<entries> <subtrees>" LF, then the tree id when entries >= 0.
      std::string_view data(reinterpret_cast<const char*>(d + off + 8), size);
      if (data.empty() || data[0] != '\0') return false;
      std::size_t lf = data.find('\n');
      if (lf == std::string_view::npos) return false;
      std::string_view counts = data.substr(1, lf - 1);
      if (counts.empty() || counts[0] == '-') return false;  // invalidated
      if (data.size() < lf + 1 + GIT_OID_RAWSZ) return false;
      return std::memcmp(data.data() + lf + 1, head_tree.id, GIT_OID_RAWSZ) == 0;
    }
    off += 8 + size;
  }
  return false;
}

}  // namespace ostrel::git_core::status
