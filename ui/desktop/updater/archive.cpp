/*
 * Turns the bytes of a ustar archive into a folder tree in two passes. read_archive walks the
 * headers, checks them and builds a list of entries, and unpack_archive replays that list on disk
 * in the same order, starting only once the whole list exists. File entries hold views into the
 * caller's archive bytes, so those bytes must outlive the entries. Paths are split and rejoined by
 * the same helpers in both passes, which lets the second pass rely on their normal form. Refusals
 * of the archive go through archive_error, failed system calls through unpack_error.
 */
#include "updater/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::desktop::updater {
namespace {

// Headers take one block each and file data is padded to whole blocks, so every position the
// reader stops at for a header is a multiple of this.
constexpr std::size_t kBlock = 512;

Error archive_error(std::string text) { return invalid_argument("update archive refused: " + std::move(text)); }

std::string quoted_entry(std::string_view path) { return "\"" + bounded_quote(path) + "\""; }

// A NUL-terminated text field.
std::string_view header_text(std::string_view header, std::size_t offset, std::size_t length) {
  std::string_view field = header.substr(offset, length);
  // A field filled to its last byte has no NUL. find then gives npos and substr keeps the whole
  // field.
  return field.substr(0, field.find('\0'));
}

// An octal number field: optional leading blanks, digits, then NULs or blanks.
bool header_octal(std::string_view header, std::size_t offset, std::size_t length, std::uint64_t& out) {
  std::string_view field = header.substr(offset, length);
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
    // With the top four bits clear, multiplying by 8 and adding a digit cannot overflow 64 bits.
    if (value >> 60) return false;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
  }
  // "0000644" followed by a NUL gives 0644, while "12 3" is refused because a digit follows the
  // blank.
  for (; i < field.size(); ++i)
    if (field[i] != ' ' && field[i] != '\0') return false;
  out = value;
  // A field without digits sets `out` to 0 yet returns false, so `out` counts only after true.
  return digits > 0;
}

bool zero_block(std::string_view block) {
  for (char c : block)
    if (c != '\0') return false;
  return true;
}

// `raw` split on "/" with "." and empty parts dropped; false for an absolute path or a ".." part.
bool archive_path_parts(std::string_view raw, std::vector<std::string>& parts) {
  if (raw.starts_with('/')) return false;
  parts.clear();
  // "./bin//tool/" becomes {"bin", "tool"}, and "a/../b" is refused although it would end inside.
  // After false, `parts` may hold the pieces read so far.
  while (!raw.empty()) {
    std::size_t slash = raw.find('/');
    std::string_view part = raw.substr(0, slash);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    raw.remove_prefix(slash + 1);
  }
  return true;
}

// Joins only the first `count` parts, so {"a", "b", "c"} with 2 gives the ancestor "a/b". `count`
// must not exceed the number of parts.
std::string join_parts(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

// Whether a symbolic link at `parts` pointing to `target` resolves inside the unpacked folder.
bool link_stays_inside(const std::vector<std::string>& parts, std::string_view target) {
  if (target.empty() || target.starts_with('/')) return false;
  long depth = static_cast<long>(parts.size()) - 1;  // the link's own folder
  // The depth is tested at each step, not just at the end. For a link at "bin/x" it starts at 1:
  // "../lib/y" goes 0, 1, 2 and passes, while "../../bin/y" reaches -1 and is refused even though
  // later names would raise it again.
  while (!target.empty()) {
    std::size_t slash = target.find('/');
    std::string_view part = target.substr(0, slash);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  return true;
}

// The error number is a parameter because system calls leave it in errno while write_all returns
// it.
Error unpack_error(std::string_view what, std::string_view path, int err) {
  return internal_error("unable to unpack the update: " + std::string(what) + " " + quoted_entry(path) + ": " +
                        std::generic_category().message(err));
}

// The folder that holds `parts`' last element, created as needed; never through a link.
Result<UniqueFd> open_parent(int root, const std::vector<std::string>& parts, const std::string& path) {
  // A duplicate gives the result a descriptor of its own and leaves `root` with the caller. For a
  // top-level entry the loop below does not run and this duplicate is the parent.
  UniqueFd dir(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (dir.fd < 0) return unpack_error("opening the folder of", path, errno);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // EEXIST is fine, as an earlier entry may have made the folder. If the name is something other
    // than a folder, the openat below fails on it.
    if (::mkdirat(dir.fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST)
      return unpack_error("creating the folder of", path, errno);
    UniqueFd next(::openat(dir.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) return unpack_error("opening the folder of", path, errno);
    dir = std::move(next);
  }
  return dir;
}

}  // namespace

Result<std::vector<ArchiveEntry>> read_archive(std::string_view archive) {
  std::vector<ArchiveEntry> entries;
  std::map<std::string, ArchiveEntry::Kind> seen;
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // At the top of each round `pos` is the start of a header. Only a zero block ends the loop
  // normally, so an archive that stops without one counts as truncated.
  while (true) {
    if (pos + kBlock > archive.size()) return archive_error("the archive is truncated");
    std::string_view header = archive.substr(pos, kBlock);
    if (zero_block(header)) break;  // the end marker; what follows is padding
    pos += kBlock;

    std::uint64_t checksum = 0;
    if (!header_octal(header, 148, 8, checksum)) return archive_error("an entry header is damaged");
    std::uint64_t sum = 0;
    // The checksum adds up the header as unsigned bytes, with its own eight bytes counted as
    // blanks (8 * 32 = 256), because the field cannot include its own value.
    for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    if (sum != checksum) return archive_error("an entry header is damaged");
    std::string_view magic = header.substr(257, 6);
    // Two magics pass: the POSIX one with a NUL and the GNU one with a blank. The explicit length
    // keeps the NUL in the comparison. GNU headers use the prefix area for other fields, so the
    // prefix is read for POSIX only.
    bool posix = magic == std::string_view("ustar\0", 6);
    if (!posix && magic != "ustar ") return archive_error("the archive is not in the ustar format");

    std::string raw(header_text(header, 0, 100));
    std::string_view prefix = posix ? header_text(header, 345, 155) : std::string_view();
    if (!prefix.empty()) raw = std::string(prefix) + "/" + raw;
    std::uint64_t size = 0, mode = 0;
    if (!header_octal(header, 124, 12, size) || !header_octal(header, 100, 8, mode))
      return archive_error("the header of " + quoted_entry(raw) + " is damaged");
    // `pos` is at most the archive's size here, so the subtraction cannot wrap.
    if (size > archive.size() - pos) return archive_error("the archive is truncated");

    ArchiveEntry entry;
    char type = header[156];
    // A NUL type is the old form of a plain file, and '7', a contiguous file, is treated as one
    // too. Extension headers such as pax 'x' or GNU 'L' end in the default case.
    switch (type) {
      case '0':
      case '\0':
      case '7': entry.kind = ArchiveEntry::Kind::kFile; break;
      case '5': entry.kind = ArchiveEntry::Kind::kDirectory; break;
      case '2': entry.kind = ArchiveEntry::Kind::kSymlink; break;
      case '1': entry.kind = ArchiveEntry::Kind::kHardLink; break;
      default: return archive_error("entry " + quoted_entry(raw) + " has an unsupported type");
    }
    if (!archive_path_parts(raw, parts)) return archive_error("entry " + quoted_entry(raw) + " leaves the folder");
    entry.path = join_parts(parts, parts.size());
    // Set-user-ID, set-group-ID and sticky bits are dropped: 04755 becomes 0755.
    entry.mode = static_cast<mode_t>(mode & 0777);
    if (entry.kind == ArchiveEntry::Kind::kFile) entry.data = archive.substr(pos, size);
    // Rounds up to whole blocks: 0 stays 0, 1 gives 512 and 513 gives 1024. The padding can pass
    // the end even when the data fits, hence the second size check.
    pos += (size + kBlock - 1) / kBlock * kBlock;
    if (pos > archive.size()) return archive_error("the archive is truncated");

    if (parts.empty()) {
      if (entry.kind == ArchiveEntry::Kind::kDirectory) continue;  // the folder itself ("./")
      return archive_error("entry " + quoted_entry(raw) + " has no name");
    }
    // For "a/b/c" this looks up "a" and "a/b". An ancestor without an entry is accepted, since
    // open_parent creates it.
    for (std::size_t i = 1; i < parts.size(); ++i) {
      auto it = seen.find(join_parts(parts, i));
      if (it != seen.end() && it->second != ArchiveEntry::Kind::kDirectory)
        return archive_error("entry " + quoted_entry(raw) + " lies beneath a file or link");
    }
    if (auto it = seen.find(entry.path); it != seen.end()) {
      // A repeated folder is dropped, so the mode of its first entry stands.
      if (it->second == ArchiveEntry::Kind::kDirectory && entry.kind == ArchiveEntry::Kind::kDirectory) continue;
      return archive_error("entry " + quoted_entry(raw) + " appears twice");
    }

    std::string link(header_text(header, 157, 100));
    if (entry.kind == ArchiveEntry::Kind::kSymlink) {
      if (!link_stays_inside(parts, link))
        return archive_error("link " + quoted_entry(raw) + " points outside the folder");
      entry.link = link;
    } else if (entry.kind == ArchiveEntry::Kind::kHardLink) {
      // A hard link names its target from the archive's root, not from the link's own folder, so
      // it is split like an entry path.
      std::vector<std::string> target;
      if (!archive_path_parts(link, target) || target.empty())
        return archive_error("link " + quoted_entry(raw) + " points outside the folder");
      entry.link = join_parts(target, target.size());
      auto it = seen.find(entry.link);
      if (it == seen.end() || it->second != ArchiveEntry::Kind::kFile)
        return archive_error("link " + quoted_entry(raw) + " does not name an earlier file of the archive");
    }
    // Recorded as a file, a hard link can itself be the target of a later one.
    seen[entry.path] = entry.kind == ArchiveEntry::Kind::kHardLink ? ArchiveEntry::Kind::kFile : entry.kind;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<> unpack_archive(std::string_view archive, const std::filesystem::path& into) {
  auto entries = read_archive(archive);
  if (!entries) return entries.error();
  UniqueFd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.fd < 0) return unpack_error("opening", into.string(), errno);
  std::vector<std::string> parts;
  // These pointers stay valid because the entry list is not changed after this.
  std::vector<const ArchiveEntry*> folders;
  for (const ArchiveEntry& e : *entries) {
    // The result needs no check: read_archive already normalised the path and let no empty one
    // through, so parts.back() below exists.
    archive_path_parts(e.path, parts);
    auto parent = open_parent(root.fd, parts, e.path);
    if (!parent) return parent.error();
    const char* name = parts.back().c_str();
    int dir = parent->fd;
    switch (e.kind) {
      case ArchiveEntry::Kind::kDirectory:
        // The folder may exist already, for example when "bin/tool" came before "bin/" and
        // open_parent made it.
        if (::mkdirat(dir, name, 0755) != 0 && errno != EEXIST) return unpack_error("creating", e.path, errno);
        folders.push_back(&e);
        break;
      case ArchiveEntry::Kind::kFile: {
        UniqueFd out(::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) return unpack_error("creating", e.path, errno);
        if (int err = write_all(out.fd, e.data)) return unpack_error("writing", e.path, err);
        // Set through the open descriptor after writing, so a read-only mode does not block the
        // data and the umask does not alter the mode.
        if (::fchmod(out.fd, e.mode) != 0) return unpack_error("setting the mode of", e.path, errno);
        break;
      }
      case ArchiveEntry::Kind::kSymlink:
        if (::symlinkat(e.link.c_str(), dir, name) != 0) return unpack_error("creating", e.path, errno);
        break;
      case ArchiveEntry::Kind::kHardLink:
        // The target path is relative to the root and already exists, since its entry came
        // earlier. The link shares the target's mode, so its own is not applied.
        if (::linkat(root.fd, e.link.c_str(), dir, name, 0) != 0) return unpack_error("creating", e.path, errno);
        break;
    }
  }
  // Folder modes last, so a read-only folder still received its entries; we keep the right to
  // write them so the previous copy can be removed after a later update.
  for (const ArchiveEntry* f : folders) {
    if (::fchmodat(root.fd, f->path.c_str(), f->mode | 0700, 0) != 0)
      return unpack_error("setting the mode of", f->path, errno);
  }
  return success();
}

}  // namespace ostrel::desktop::updater
