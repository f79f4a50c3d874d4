/*
 * Builds the pieces of a command line that names this program: its path, read from /proc, and the
 * quoting of a word.
 */
#include "base/self_command.h"

#include <unistd.h>

#include <climits>

#include "ostrel/base/utf8.h"

namespace ostrel::git_core {

std::string shell_double_quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::optional<std::string> current_exe_path() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long path without an error, so a completely filled buffer counts as failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
  buf.resize(static_cast<std::size_t>(n));
  return lossy_utf8(buf);
}

}  // namespace ostrel::git_core
