// The small rule sets behind repository guidance: one form for paths, the file extensions that are
// binary by nature, names of generated or machine-local files with the ignore line covering them,
// and a bounded walk of the working tree for ignore lines the repository lacks. None of them
// touches git or fails.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core::hygiene {

// Walk bounds: entries examined, patterns found, and the longest folder name still entered.
inline constexpr std::size_t kSuggestionEntryLimit = 256;
inline constexpr std::size_t kSuggestionPatternLimit = 6;
inline constexpr std::size_t kSuggestionFolderNameLimit = 39;

// The bytes as text (invalid UTF-8 replaced) with every "\" turned into "/"; nothing else changes.
std::string normalize_guidance_path(std::string_view raw);

// Whether a lower-case extension (without the dot) names a binary format.
bool known_binary_extension(std::string_view extension);

// The ignore line that covers a path or name of a generated or machine-local file, if any.
std::optional<std::string> likely_gitignore_pattern(std::string_view path);

// The extension of a path's final component (text after its last dot, a leading dot alone does not
// count), or nothing.
std::optional<std::string> path_extension(std::string_view path);

// Ignore lines found by a bounded walk of `repo` that are not among `existing`, ascending.
std::vector<std::string> collect_gitignore_suggestions(const std::filesystem::path& repo,
                                                       const std::set<std::string>& existing);

}  // namespace ostrel::git_core::hygiene
