/*
 * Finds a repository's path by reading the registry file kept for its id in the run directory. A
 * missing file or empty content is reported as not found, while a file that exists but cannot be
 * read as UTF-8 text is an internal error.
 */
#include "commands/repo_path.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "commands/clients.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/formats/repo_registry.h"

namespace ostrel::desktop::commands {

Result<std::string> repo_path_from_registry(std::string_view repo_id) {
  static constexpr const char* kNotFound = "Repository path not found in registry";
  // An id that is not one file name is never looked up, so it cannot reach another file.
  if (!formats::is_usable_repo_id(repo_id)) return Error{ErrorCode::kNotFound, kNotFound};
  auto run_dir = ui_run_dir();
  if (!run_dir) return run_dir.error();
  auto file = formats::repo_registry_file(*run_dir, repo_id);
  if (!file) return Error{ErrorCode::kNotFound, kNotFound};

  std::error_code ec;
  auto status = std::filesystem::status(*file, ec);
  // A status that cannot be read, for instance for lack of permission, also counts as not found.
  if (ec || !std::filesystem::exists(status)) return Error{ErrorCode::kNotFound, kNotFound};
  if (std::filesystem::is_directory(status))
    return Error{ErrorCode::kInternal, std::make_error_code(std::errc::is_a_directory).message()};

  std::string text;
  // Zero means success; another value is an errno.
  if (int err = ostrel::read_whole_file(*file, text)) return Error{ErrorCode::kInternal, std::strerror(err)};
  if (!is_valid_utf8(text)) return Error{ErrorCode::kInternal, "stream did not contain valid UTF-8"};

  // Surrounding white space goes, so "/home/a/proj\n" gives "/home/a/proj"; whether that folder
  // exists is not checked here.
  std::string trimmed(trim_unicode_white_space(text));
  if (trimmed.empty()) return Error{ErrorCode::kNotFound, "Repository path is empty"};
  return trimmed;
}

}  // namespace ostrel::desktop::commands
