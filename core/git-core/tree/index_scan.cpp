/*
 * Reduces a walk over a whole index file to the distinct names one level below a folder. Both
 * entry points end in the same scan, which filters entries by prefix, cuts names at the next slash
 * and gathers them in a sorted map.
 */
#include "tree/index_scan.h"

#include <map>

#include "base/libgit2.h"
#include "ostrel/common/mapped_file.h"
#include "ostrel/base/utf8.h"
#include "base/index_file.h"

namespace ostrel::git_core::tree {

std::optional<std::vector<FastTreeEntry>> scan_git_index_fast(const std::filesystem::path& repo,
                                                              std::string_view prefix) {
  return scan_index_file_fast(repo / ".git" / "index", prefix);
}

std::optional<std::vector<FastTreeEntry>> scan_index_file_fast(const std::filesystem::path& index,
                                                               std::string_view prefix) {
  const auto map = MappedFile::open(index);
  if (!map) return std::nullopt;
  // The slash keeps "srcx/z" and a file named "src" out of the listing of "src".
  const std::string match = prefix.empty() ? std::string() : std::string(prefix) + "/";
  std::map<std::string, bool> names;
  // The index walker also reads names of 4,095 bytes and more, whose length field is full and
  // which end at their NUL instead.
  const bool whole = walk_index_bytes(
      map->bytes(),
      [&](const IndexFileEntry& e) {
        if (e.name.size() < match.size() || e.name.substr(0, match.size()) != match) return true;
        std::string rest = lossy_utf8(e.name.substr(match.size()));
        if (rest.empty()) return true;
        // For prefix "src", "src/lib/x.rs" leaves "lib/x.rs" and is stored as folder "lib";
        // "src/a.rs" leaves "a.rs", a file. Many files in one folder, or several stages of one
        // conflicted file, fall together under one key.
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos) {
          names.insert_or_assign(rest, false);
        } else {
          names.insert_or_assign(rest.substr(0, slash), true);
        }
        return true;
      },
      [](std::string_view, std::string_view) { return true; });
  // An incomplete walk yields nothing at all, so a partial list is never taken for the full one.
  if (!whole) return std::nullopt;
  std::vector<FastTreeEntry> out;
  out.reserve(names.size());
  for (auto& [n, dir] : names) out.push_back({n, dir});
  return out;
}

}  // namespace ostrel::git_core::tree
