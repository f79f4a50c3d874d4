/*
 * Checks reference names by git's rules and makes names fit to show in messages. The refuse_
 * functions put a short name under its full prefix, run is_valid_refname on the whole, and return
 * a message when it is refused or nothing when it may be used. Names being created are held to
 * stricter rules than existing ones. Names in those messages pass through escaped_name first,
 * since a refused name may hold any bytes.
 */
#include "ostrel/git/ref_names.h"

#include <cstdio>

#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git {
namespace {

// Bytes from 0x80 up pass, so names need not be ASCII or even valid UTF-8.
bool bad_ref_char(unsigned char c) {
  return c < 0x20 || c == 0x7f || c == ' ' || c == '~' || c == '^' || c == ':' || c == '?' || c == '*' || c == '[' ||
         c == '\\';
}

// The length of the component at the start of `rest`, or -1 when git refuses it.
long component_length(std::string_view rest) {
  std::size_t i = 0;
  char last = '\0';
  for (; i < rest.size() && rest[i] != '/'; ++i) {
    const char c = rest[i];
    if (bad_ref_char(static_cast<unsigned char>(c))) return -1;
    if (c == '.' && last == '.') return -1;
    if (c == '{' && last == '@') return -1;
    last = c;
  }
  std::string_view part = rest.substr(0, i);
  // An empty part means a leading, doubled or trailing slash, or an empty name.
  if (part.empty() || part.front() == '.' || part.ends_with(".lock")) return -1;
  return static_cast<long>(i);
}

// Format marks that reorder or hide text: a name holding one reads as another name.
bool is_hidden_mark(char32_t c) {
  return c == 0x061C || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

std::string quoted_name(std::string_view name) { return "'" + escaped_name(name) + "'"; }

}  // namespace

// "refs/heads/main" is taken as parts of 4, 5 and 4 bytes; "main" alone passes only with
// allow_onelevel.
bool is_valid_refname(std::string_view refname, bool allow_onelevel) {
  if (refname == "@") return false;
  std::size_t components = 0;
  std::string_view rest = refname;
  while (true) {
    const long n = component_length(rest);
    if (n < 0) return false;
    ++components;
    if (static_cast<std::size_t>(n) == rest.size()) {
      // Only the whole name may not end in a dot: "a./b" is accepted, "a/b." is not. The last part
      // is not empty here, so back() is valid.
      if (rest.back() == '.') return false;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n) + 1);
  }
  return allow_onelevel || components >= 2;
}

std::string escaped_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  char buf[16];
  std::size_t i = 0;
  while (i < name.size()) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      switch (c) {
        case '\0': out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        // Doubled so that a backslash in the name cannot be taken for the start of an escape.
        case '\\': out += "\\\\"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::string_view seq = name.substr(i, len);
    if (len == 1 || seq.size() < len || !is_valid_utf8(seq)) {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
      // Only one byte is skipped, so a valid character right after a broken one is still shown.
      ++i;
      continue;
    }
    char32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(seq[k]) & 0x3F);
    if (is_hidden_mark(cp) || (cp >= 0x80 && cp < 0xA0)) {
      std::snprintf(buf, sizeof buf, "\\u{%04X}", static_cast<unsigned>(cp));
      out += buf;
    } else {
      out.append(seq);
    }
    i += len;
  }
  return bounded_quote(out);
}

std::optional<std::string> refuse_branch_name(std::string_view name) {
  if (name == "HEAD" || (!name.empty() && name.front() == '-') || !is_valid_refname("refs/heads/" + std::string(name)))
    return quoted_name(name) + " is not a valid branch name";
  return std::nullopt;
}

// Unlike for a new branch, "HEAD" is accepted, so a branch that already has that name can still be
// named.
std::optional<std::string> refuse_existing_branch_name(std::string_view name) {
  if ((!name.empty() && name.front() == '-') || !is_valid_refname("refs/heads/" + std::string(name)))
    return quoted_name(name) + " is not a valid branch name";
  return std::nullopt;
}

std::optional<std::string> refuse_tag_name(std::string_view name) {
  if ((!name.empty() && name.front() == '-') || !is_valid_refname("refs/tags/" + std::string(name)))
    return quoted_name(name) + " is not a valid tag name.";
  return std::nullopt;
}

std::optional<std::string> refuse_remote_name(std::string_view name) {
  // The added "/test" makes the name a folder of references, so "origin/" fails on the doubled
  // slash.
  if (name.empty() || name.front() == '-' || !is_valid_refname("refs/remotes/" + std::string(name) + "/test", true))
    return quoted_name(name) + " is not a valid remote name";
  return std::nullopt;
}

// Other odd names are let through, even an empty one; a NUL would cut the name short as a C
// string.
std::optional<std::string> refuse_existing_remote_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return quoted_name(name) + " is not a valid remote name";
  return std::nullopt;
}

}  // namespace ostrel::git
