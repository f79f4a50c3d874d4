// Files of a working tree that the system reads on its own initiative (CODEOWNERS, ignore and
// attribute files, hook and policy files): a repository is anyone's content, so a symbolic link
// never leads such a read out of it, and a huge file is never read whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "ostrel/common/error.h"

namespace ostrel {

// What such a file may hold at most unless a reader says otherwise.
inline constexpr std::size_t kTreeFileMaxBytes = 4u << 20;

// The content of `relative` (a path inside `root`, the working tree's top folder) as bytes.
// Symbolic links are followed only while they stay inside `root` (with the kernel's
// RESOLVE_BENEATH; where it lacks that, no link is followed at all); `root` itself may be one.
// NOT_FOUND when the file is missing, leads out of `root`, or is no regular file;
// RESOURCE_EXHAUSTED when it holds more than `max_bytes`; INTERNAL for other read failures.
Result<std::string> read_tree_file(const std::filesystem::path& root, const std::filesystem::path& relative,
                                   std::size_t max_bytes = kTreeFileMaxBytes);

}  // namespace ostrel
