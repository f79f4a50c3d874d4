#include "tree/index_scan.h"

#include <cstdint>
#include <cstring>
#include <map>

#include "base/libgit2.h"
#include "ostrel/common/mapped_file.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::tree {

namespace {

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

std::optional<std::vector<FastTreeEntry>> scan_git_index_fast(const std::filesystem::path& repo,
                                                              std::string_view prefix) {
  const auto map = MappedFile::open(repo / ".git" / "index");
  if (!map || map->bytes().size() < 12) return std::nullopt;
  const std::size_t size = map->bytes().size();
  const auto* data = reinterpret_cast<const unsigned char*>(map->bytes().data());
  if (std::memcmp(data, "DIRC", 4) != 0) return std::nullopt;
  uint32_t version = be32(data + 4);
  if (version > 3) return std::nullopt;
  uint32_t count = be32(data + 8);

  std::string match = prefix.empty() ? std::string() : std::string(prefix) + "/";
  std::map<std::string, bool> names;
  std::size_t off = 12;
  for (uint32_t i = 0; i < count; ++i) {
    if (off + 62 > size) break;
    uint16_t flags = static_cast<uint16_t>((data[off + 60] << 8) | data[off + 61]);
    std::size_t fixed = (version == 3 && (flags & 0x4000)) ? 64 : 62;
    std::size_t name_len = flags & 0x0FFF;
    if (off + fixed + name_len > size) break;
    std::string_view name(reinterpret_cast<const char*>(data + off + fixed), name_len);
    off += (fixed + name_len + 8) / 8 * 8;
    if (name.size() < match.size() || name.substr(0, match.size()) != match) continue;
    std::string rest = lossy_utf8(name.substr(match.size()));
    if (rest.empty()) continue;
    std::size_t slash = rest.find('/');
    if (slash == std::string::npos) {
      names.insert_or_assign(rest, false);
    } else {
      names.insert_or_assign(rest.substr(0, slash), true);
    }
  }
  std::vector<FastTreeEntry> out;
  out.reserve(names.size());
  for (auto& [n, dir] : names) out.push_back({n, dir});
  return out;
}

}  // namespace ostrel::git_core::tree
