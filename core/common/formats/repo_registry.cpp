/*
 * Maps repository ids to paths through small text files named after the id, with the extension
 * ".path", in the "repos" folder of a run directory. One direction reads the file for a given id;
 * the other scans the folder for the id whose file holds a given path. Both refuse ids that could
 * not serve as a single file name and trim white space around the stored path.
 */
#include "ostrel/formats/repo_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>
#include <system_error>
#include <vector>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace fs = std::filesystem;

namespace ostrel::formats {
namespace {

// The whole file, or the errno of the failing open or read.
std::variant<std::string, int> read_whole(const fs::path& file) {
  std::string data;
  if (int err = read_whole_file(file, data); err != 0) return err;
  return data;
}

// The registered path in a registry file's content, or none when the content holds none.
std::optional<std::string> registered_path(const std::string& content) {
  // None marks bad encoding; a blank file gives an empty string instead, which lets
  // read_repo_registry report the two cases apart.
  if (!is_valid_utf8(content)) return std::nullopt;
  return std::string(trim_unicode_white_space(content));
}

}  // namespace

bool is_usable_repo_id(std::string_view id) {
  return !id.empty() && id != "." && id != ".." &&
         id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<fs::path> repo_registry_file(const fs::path& run_dir, std::string_view id) {
  return repo_file(run_dir, "repos", id, ".path");
}

std::optional<fs::path> repo_file(const fs::path& run_dir, std::string_view folder, std::string_view id,
                                  std::string_view extension) {
  // The id is checked before it is joined, so "../x" yields no path instead of one that leaves the
  // folder.
  if (!is_usable_repo_id(id)) return std::nullopt;
  return run_dir / folder / (std::string(id) + std::string(extension));
}

Result<fs::path> read_repo_registry(const fs::path& run_dir, std::string_view id) {
  auto file = repo_registry_file(run_dir, id);
  // No file is opened for a refused id; the ENOENT text makes the message read like that of a
  // missing file.
  if (!file) return not_found("registry entry for " + std::string(id) + " not found: " + std::strerror(ENOENT));
  auto content = read_whole(*file);
  if (const int* err = std::get_if<int>(&content))
    return not_found("failed to read " + file->string() + ": " + std::strerror(*err));
  auto path = registered_path(std::get<std::string>(content));
  if (!path) return not_found("registry file " + file->string() + " is not UTF-8");
  if (path->empty()) return not_found("registry file " + file->string() + " is empty");
  return fs::path(*path);
}

std::optional<std::string> find_registered_repo_id(const fs::path& run_dir, std::string_view canonical_path) {
  std::error_code ec;
  fs::directory_iterator it(run_dir / "repos", ec);
  if (ec) return std::nullopt;
  std::vector<std::string> matches;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A failed step ends the scan, and the matches gathered so far still count.
    if (ec) break;
    const fs::path& file = it->path();
    if (file.extension() != ".path") continue;
    // Only the last extension is removed: "a.b.path" gives the id "a.b".
    std::string id = file.stem().native();
    if (!is_valid_utf8(id) || !is_usable_repo_id(id)) continue;
    auto content = read_whole(file);
    if (!std::holds_alternative<std::string>(content)) continue;
    // An optional without a value equals no path, so a file that is not UTF-8 cannot match.
    if (registered_path(std::get<std::string>(content)) == canonical_path) matches.push_back(std::move(id));
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified; taking the smallest id gives the same answer on each run when
  // several files hold the same path.
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace ostrel::formats
