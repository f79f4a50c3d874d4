// Files and descriptors written and read whole: writes that a crash or a concurrent reader never
// sees half done, and the one loop that writes all of a buffer to a descriptor.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {

// Writes `data` to a temporary file beside `target`, fsyncs it and renames it over `target`.
// Creates missing parent folders. In the run directory the file gets no bits for group or others
// and its folders are made private (make_private_folder). INTERNAL "<what> <path>: <reason>" when
// a step fails (e.g. "cannot create /x/f.tmp-1-2: Permission denied"); the target is then untouched.
Result<> write_file_atomic(const std::filesystem::path& target, std::string_view data, mode_t mode = 0644);

// Appends one line (a '\n' is added) with a single O_APPEND write, so concurrent writers never
// interleave within a line. Creates the file (and its folder) when missing, private in the run
// directory as write_file_atomic does. Fails as write_file_atomic does, and appends only to a file
// that open_own_file_to_append accepts.
Result<> append_line(const std::filesystem::path& file, std::string_view line, mode_t mode = 0600);

// Opens `file` for appending (`access` is O_WRONLY or O_RDWR), creating it with `mode` when
// missing, only when it is a regular file of this user's (or root's). A path outside the run
// directory may lie in a folder that other users share or own, and what they put at the name
// first is never used: a file of theirs would let them read or rewrite what we add, a link would
// send it into another file, a pipe would block the write. INTERNAL "cannot open <file>: it is
// owned by another user" (or "it is a symbolic link", "it is not a regular file"), or the
// system's reason.
Result<UniqueFd> open_own_file_to_append(const std::filesystem::path& file, int access, mode_t mode);

// The operating system's words for why a write above failed (e.g. "Permission denied"): the part
// of its message after the path, for the callers that show only that.
std::string_view os_reason_of(const Error& failure);

// Writes every byte of `data` to `fd`, going on after short writes and EINTR. 0 when all is
// written, else the errno of the write that failed.
int write_all(int fd, std::string_view data);

// The whole content of a file, or std::nullopt when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& file);

// The whole content of a file appended to `out` through one descriptor (EINTR retried, one buffer
// of the file's size): 0, or the errno of the open or read that failed (EISDIR for a folder).
int read_whole_file(const std::filesystem::path& file, std::string& out);

// The rest of an open descriptor's content appended to `out` (EINTR retried): 0, or the errno of
// the read that failed.
int read_all(int fd, std::string& out);

}  // namespace ostrel
