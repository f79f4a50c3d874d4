/*
 * Answers two questions from the raw index file without loading it through libgit2. `walk_index`
 * maps the file and passes its entries and extensions to two callbacks, which return true to go on
 * and false to stop. One reader stops as soon as its answer is settled; the other needs the
 * complete walk and gives no result otherwise.
 */
#include "status/index_tree.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "ostrel/common/mapped_file.h"

namespace ostrel::git_core::status {

namespace {

// These belong to different flag words: the stage mask applies to `flags`, the intent-to-add bit
// to `extended`, so their overlapping values don't clash.
constexpr uint16_t kEntryStageMask = 0x3000, kEntryIntentToAdd = 0x2000;

template <class OnEntry, class OnExtension>
bool walk_index(const std::filesystem::path& index_file, OnEntry on_entry, OnExtension on_extension) {
  // The mapping ends with this call, so callbacks must copy any name or data they want to keep.
  std::optional<MappedFile> f = MappedFile::open(index_file);
  if (!f) return false;
  return walk_index_bytes(f->bytes(), on_entry, on_extension);
}

}  // namespace

bool index_matches_head_tree(const std::filesystem::path& index_file, const git_oid& head_tree) {
  bool matches = false;
  // The walk's result is not needed: `matches` turns true only through a complete comparison with
  // the cached root id.
  walk_index(
      index_file,
      [](const IndexFileEntry& e) { return !(e.flags & kEntryStageMask) && !(e.extended & kEntryIntentToAdd); },
      [&](std::string_view signature, std::string_view data) {
        if (signature != "TREE") return true;
        // Root entry: "" NUL "<entries> <subtrees>" LF, then the tree id when entries >= 0.
        if (data.empty() || data[0] != '\0') return false;
        std::size_t lf = data.find('\n');
        if (lf == std::string_view::npos) return false;
        std::string_view counts = data.substr(1, lf - 1);
        if (counts.empty() || counts[0] == '-') return false;  // invalidated
        // For "\0" "5 2" "\n" the line feed is at 4 and the id starts at 5, so with 20-byte ids at
        // least 25 bytes are required.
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
      [&](const IndexFileEntry& e) {
        if ((e.mode & 0170000) == 0160000) outline.gitlinks.emplace_back(e.name);
        const std::string_view name = e.name;
        // The name must be the whole path or follow a slash: "src/.gitattributes" counts,
        // "x.gitattributes" doesn't.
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
