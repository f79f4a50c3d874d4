/*
 * Maps file and folder names to ignore lines and file extensions to a binary or not binary answer,
 * using fixed tables. The path functions share final_component, so trailing slashes and "." pieces
 * are treated alike. collect_gitignore_suggestions applies the name rules to a walk of the tree,
 * holding its state in local variables and stopping at the bounds set in the header. The tables
 * are matched against lowered text, except for the prefix table, which is compared with the path
 * as written.
 */
#include "hygiene/patterns.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hygiene {

namespace {

// Entries must be lower case and without a dot, because the lookup is an exact comparison and
// callers lower their input first.
constexpr std::array<std::string_view, 54> kBinaryExtensions = {
    "7z",   "ai",   "gz",   "pt",   "so",   "apk",  "avi",  "bin",  "dll",   "dmg",   "doc",   "exe",    "fbx",  "glb",
    "ico",  "ipa",  "jar",  "jpg",  "lib",  "mkv",  "mov",  "mp3",  "mp4",   "msi",   "obj",   "otf",    "pdf",  "png",
    "ppt",  "psb",  "psd",  "pth",  "rar",  "stl",  "tar",  "tif",  "ttf",   "wav",   "xls",   "zip",    "docx", "flac",
    "gltf", "jpeg", "onnx", "pptx", "tiff", "webm", "woff", "xlsx", "blend", "class", "woff2", "parquet"};

// The first text is the lower-case name to match, the second the ignore line in its usual
// spelling, so ".DS_Store" is matched through ".ds_store".
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kNamePatterns = {{
    {"node_modules", "node_modules/"},
    {"target", "target/"},
    {"dist", "dist/"},
    {"build", "build/"},
    {"coverage", "coverage/"},
    {"__pycache__", "__pycache__/"},
    {".venv", ".venv/"},
    {".env", ".env"},
    {".ds_store", ".DS_Store"},
    {"thumbs.db", "Thumbs.db"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPrefixPatterns = {{
    {".pytest_cache", ".pytest_cache/"},
    {".mypy_cache", ".mypy_cache/"},
    {".next", ".next/"},
    {".turbo", ".turbo/"},
}};

// The final component of a normalised path, as a path's file name: trailing "/" and "." pieces
// are skipped; none for an empty path, a root alone, or a path ending in "..".
std::optional<std::string_view> final_component(std::string_view p) {
  while (!p.empty()) {
    std::size_t slash = p.rfind('/');
    std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(0, slash);
    // For "a/b/./" this drops the empty piece, then ".", and the next pass returns "b". A lone "."
    // is not dropped here and ends in the refusal below.
    if (last.empty() || (last == "." && slash != std::string_view::npos)) {
      p = rest;
      continue;
    }
    if (last == "." || last == "..") return std::nullopt;
    // A view into the argument, so the caller's string must stay alive while it is used.
    return last;
  }
  return std::nullopt;
}

}  // namespace

// Replacing single bytes is sound because a backslash byte never occurs inside a multi-byte UTF-8
// character.
std::string normalize_guidance_path(std::string_view raw) {
  std::string s = lossy_utf8(raw);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

bool known_binary_extension(std::string_view extension) {
  return std::find(kBinaryExtensions.begin(), kBinaryExtensions.end(), extension) != kBinaryExtensions.end();
}

// Exact names win over the log rule, and that over the prefixes. "server/Build" gives "build/" and
// "App.LOG" gives "*.log", while ".env.local" gives nothing as names must match in full.
std::optional<std::string> likely_gitignore_pattern(std::string_view path) {
  const std::string normalized = normalize_guidance_path(path);
  auto last = final_component(normalized);
  if (!last) return std::nullopt;
  const std::string name = ascii_lower(*last);
  for (const auto& [n, pattern] : kNamePatterns)
    if (name == n) return std::string(pattern);
  if (name.ends_with(".log")) return std::string("*.log");
  // Tests the start of the whole path, so a file deep inside is recognised too:
  // ".pytest_cache/v/x" gives ".pytest_cache/".
  for (const auto& [prefix, pattern] : kPrefixPatterns)
    if (std::string_view(normalized).starts_with(prefix)) return std::string(pattern);
  return std::nullopt;
}

std::optional<std::string> path_extension(std::string_view path) {
  auto last = final_component(path);
  if (!last) return std::nullopt;
  std::size_t dot = last->rfind('.');
  // "archive.tar.gz" gives "gz" and ".gitignore" gives nothing. "name." gives an empty extension,
  // which is not the same as none, so callers must allow for it.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(last->substr(dot + 1));
}

std::vector<std::string> collect_gitignore_suggestions(const fs::path& repo, const std::set<std::string>& existing) {
  std::vector<fs::path> stack{repo};
  std::size_t examined = 0;
  std::set<std::string> found;
  // Both bounds are tested before an entry is counted, so exactly 256 entries can be examined and
  // at most 6 patterns collected.
  auto bounds_reached = [&] {
    return examined > kSuggestionEntryLimit - 1 || found.size() > kSuggestionPatternLimit - 1;
  };
  // Lines already in the ignore file are dropped here and do not count towards the pattern limit.
  auto note = [&](std::optional<std::string> pattern) {
    if (pattern && !existing.contains(*pattern)) found.insert(std::move(*pattern));
  };
  while (!stack.empty()) {
    fs::path folder = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    // A folder that cannot be opened, or fails midway, ends its own loop through the error code;
    // the walk goes on with the rest of the stack.
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (bounds_reached()) break;
      ++examined;
      const std::string name = lossy_utf8(it->path().filename().native());
      if (name == ".git") continue;
      std::error_code kind_ec;
      if (it->is_directory(kind_ec)) {
        // A link to a folder counts by its name but is never entered: a committed link may lead
        // anywhere outside the tree.
        std::error_code link_ec;
        // If the link test itself fails, the entry is treated as a link and not entered.
        const bool link = it->is_symlink(link_ec) || link_ec;
        // A folder with a pattern is not entered even when that pattern already exists, so the
        // contents of node_modules do not use up the entry limit.
        auto pattern = likely_gitignore_pattern(name);
        if (pattern) note(std::move(pattern));
        else if (!link && it->path().filename().native().size() <= kSuggestionFolderNameLimit)
          stack.push_back(it->path());
      } else {
        note(likely_gitignore_pattern(name));
      }
    }
    // The break above leaves only the current folder; this one ends the whole walk.
    if (bounds_reached()) break;
  }
  return {found.begin(), found.end()};
}

}  // namespace ostrel::git_core::hygiene
