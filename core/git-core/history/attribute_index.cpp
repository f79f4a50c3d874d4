#include "history/attribute_index.h"

#include <git2/sys/repository.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/libgit2.h"
#include "ostrel/common/mapped_file.h"

namespace ostrel::git_core::history {
namespace {

using IndexHandle = GitPtr<git_index, git_index_free>;

std::uint32_t be32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (std::uint32_t{u[2]} << 8) | u[3];
}
std::uint16_t be16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>((u[0] << 8) | u[1]);
}

bool is_attribute_file(std::string_view path) {
  constexpr std::string_view kName = ".gitattributes";
  if (path.size() < kName.size() || path.substr(path.size() - kName.size()) != kName) return false;
  return path.size() == kName.size() || path[path.size() - kName.size() - 1] == '/';
}

constexpr std::size_t kHashSize = 20;    // the trailing checksum and each entry's id
constexpr std::size_t kFixedEntry = 62;  // times, device, inode, mode, owner, size, id, flags
constexpr std::uint16_t kExtended = 0x4000;
constexpr std::uint16_t kIntentToAdd = 0x2000, kSkipWorktree = 0x4000;  // of the extended flags

}  // namespace

bool read_attribute_entries(std::string_view bytes, git_index* into) {
  if (bytes.size() < 12 + kHashSize || bytes.substr(0, 4) != "DIRC") return false;
  const std::uint32_t version = be32(bytes.data() + 4);
  if (version < 2 || version > 4) return false;
  const std::uint32_t count = be32(bytes.data() + 8);
  const std::size_t end = bytes.size() - kHashSize;
  std::size_t pos = 12;
  std::string path;  // the previous entry's path, which version 4 names build on
  for (std::uint32_t n = 0; n < count; ++n) {
    if (end - pos < kFixedEntry) return false;
    const char* e = bytes.data() + pos;
    const std::uint32_t mode = be32(e + 24);
    const std::uint16_t flags = be16(e + 60);
    std::size_t at = pos + kFixedEntry;
    std::uint16_t extended = 0;
    if (flags & kExtended) {
      if (version < 3 || end - at < 2) return false;
      extended = be16(bytes.data() + at);
      at += 2;
    }
    if (version == 4) {
      // How many bytes of the previous path to drop, then the rest of this one.
      std::uint64_t strip = 0;
      std::size_t i = at;
      for (;;) {
        if (i >= end) return false;
        const unsigned char c = static_cast<unsigned char>(bytes[i++]);
        strip = (strip << 7) | (c & 0x7f);
        if (!(c & 0x80)) break;
        ++strip;
        if (strip > path.size()) return false;
      }
      if (strip > path.size()) return false;
      const std::size_t nul = bytes.find('\0', i);
      if (nul == std::string_view::npos || nul >= end) return false;
      path.resize(path.size() - strip);
      path.append(bytes.substr(i, nul - i));
      pos = nul + 1;
    } else {
      const std::size_t nul = bytes.find('\0', at);
      if (nul == std::string_view::npos || nul >= end) return false;
      path.assign(bytes.substr(at, nul - at));
      // Entries are padded with NULs to a multiple of eight bytes.
      const std::size_t length = (nul - pos + 8) & ~std::size_t{7};
      if (end - pos < length) return false;
      pos += length;
    }
    if (((flags >> 12) & 3) != 0 || !is_attribute_file(path)) continue;
    git_index_entry entry{};
    entry.mode = mode;
    std::memcpy(entry.id.id, e + 40, kHashSize);
    entry.flags_extended = extended & (kIntentToAdd | kSkipWorktree);
    entry.path = path.c_str();
    if (git_index_add(into, &entry) != 0) return false;
  }
  // A split index keeps its entries in another file: not read here.
  while (end - pos >= 8) {
    if (bytes.substr(pos, 4) == "link") return false;
    const std::uint32_t size = be32(bytes.data() + pos + 4);
    if (end - pos - 8 < size) return false;
    pos += 8 + size;
  }
  return pos == end;
}

bool use_attribute_only_index(git_repository* repo) {
  // Mapped, not copied: a large working tree's index runs to megabytes, read once here.
  const auto map = MappedFile::open(std::filesystem::path(git_repository_path(repo)) / "index");
  if (!map) return false;
  git_index* raw = nullptr;
  if (git_index_new(&raw) != 0) return false;
  IndexHandle index(raw);
  if (!read_attribute_entries(map->bytes(), index.get())) return false;
  return git_repository_set_index(repo, index.get()) == 0;
}

}  // namespace ostrel::git_core::history
