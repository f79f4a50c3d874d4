// Where the programs keep their local files, and the check that those are this user's alone: the
// folder holds the service token and the backends' sockets, so one that another user made or can
// enter would hand them every secret.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel {

// The per-user folder of the program's own folders: "Ostrel" in $XDG_DATA_HOME, else in
// $HOME/.local/share (else the account database's home). NOT_FOUND "home directory not found"
// when no home can be found. Creates nothing.
Result<std::filesystem::path> user_data_folder();

// The run directory's path: OSTREL_RUN_DIR verbatim when set, non-empty and valid UTF-8; otherwise
// "Ostrel/run" in $XDG_DATA_HOME, else in $HOME/.local/share (else the account database's home).
// NOT_FOUND "home directory not found" when no home can be found. Creates nothing.
Result<std::filesystem::path> run_dir_path();

// The run directory, ready for use: it (with its parents) and its "security" and "services"
// folders are created 0700 when missing. Each of the three must be a real folder (looked at without
// following a symbolic link) owned by this user; one that allows group or other access is narrowed
// to 0700. Anything else is refused with FAILED_PRECONDITION naming the path and the reason
// ("run directory /tmp/x is owned by another user"), before anything in it is read or written.
// The folders on the way to it, as written and as links resolve them, must be this user's or
// root's, and sticky where others may write to them (as /tmp): else FAILED_PRECONDITION
// "run directory /tmp/x/run lies in /tmp/x, which is owned by another user" (or "..., which other
// users can write to"), checked before a missing parent is made and again after.
Result<std::filesystem::path> ostrel_run_dir();

// Makes `dir` (with its parents) a folder that is this user's alone, as ostrel_run_dir() makes
// the run directory: the same checks of the folders on the way and of `dir` itself, and the same
// refusals with `what` in place of "run directory" ("webview data folder /tmp/x is a symbolic
// link").
Result<> make_own_folder(const std::filesystem::path& dir, std::string_view what);

// True when `path` names the run directory or lies inside it (compared as absolute, normalised
// paths, without following links).
bool in_run_dir(const std::filesystem::path& path);

// Creates `folder` with its missing parents. Inside the run directory everything is private: each
// level from the run directory down to `folder` must be this user's own real folder, and is
// narrowed to 0700 (folders an older version left 0755 included); another user's folder or a
// symbolic link there is refused as ostrel_run_dir() refuses it.
Result<> make_private_folder(const std::filesystem::path& folder);

// Nothing when `file` may be trusted as this user's private file: a regular file (not a symbolic
// link) owned by this user with no group or other bits. Else FAILED_PRECONDITION
// "<what> <file> is owned by another user" (or "is a symbolic link", "is not a regular file",
// "is open to other users (mode 0644)"). `st` is the file's lstat or fstat.
Result<> check_private_file(const std::filesystem::path& file, std::string_view what, const struct stat& st);

}  // namespace ostrel
