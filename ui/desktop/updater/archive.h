// A strict reader of POSIX ustar archives for update artefacts. Every header is checked before
// anything is written: entries with an absolute path or a ".." component, links whose target
// leaves the unpacked folder, paths beneath a file or link, repeats, unknown entry types and
// truncated data refuse the whole archive. Unpacking then walks folders without following links.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"

namespace ostrel::desktop::updater {

struct ArchiveEntry {
  enum class Kind { kFile, kDirectory, kSymlink, kHardLink };
  Kind kind = Kind::kFile;
  std::string path;       // relative, normalised: no ".", "..", empty or leading "/" parts
  mode_t mode = 0;        // permission bits only
  std::string_view data;  // a file's bytes, inside the archive text
  std::string link;       // a symbolic link's target, or a hard link's (normalised) target path
};

// All entries of `archive` in order, or why it is refused.
Result<std::vector<ArchiveEntry>> read_archive(std::string_view archive);

// Unpacks `archive` into the existing, empty folder `into`. Nothing is written unless every entry
// passed read_archive's checks.
Result<> unpack_archive(std::string_view archive, const std::filesystem::path& into);

}  // namespace ostrel::desktop::updater
