// Repository guidance: the facts about a repository's root ignore and attributes files, its Git
// LFS situation, large binary files in its working tree and its remotes, and the advice (proposed
// actions) they lead to. Nothing here fails: what cannot be read gives empty lists and false flags.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/proto/messages.h"

namespace ostrel::git_core::hygiene {

// Bounds of the large-binary search.
inline constexpr std::size_t kCandidateLimit = 64;
inline constexpr std::size_t kLargeBinaryPatternLimit = 4;
inline constexpr std::uintmax_t kLargeFileBytes = 524288;
inline constexpr std::size_t kSniffBytes = 4096;

struct RepoGuidanceContext {
  std::vector<std::string> lfs_tracked_patterns;
  std::vector<std::string> large_binary_patterns;
  std::vector<std::string> gitignore_suggestions;
  bool gitattributes_exists = false;
  bool gitignore_exists = false;
  bool lfs_available = false;
  bool lfs_initialized = false;
  bool remote_likely_supports_lfs = false;
};

// The whole text of the root file `name` of the repository (".gitignore", ".gitattributes"), read
// beneath the tree; nothing when it is missing, not a regular file, a symbolic link (a cloned link
// must not expose or redirect anything outside the tree), unreadable, or not UTF-8.
std::optional<std::string> read_root_file(const std::filesystem::path& repo, const std::string& name);

// Whether a root file is there (metadata of the entry itself, a folder too).
bool root_file_exists(const std::filesystem::path& file);

// The lines of a rules text, trimmed, without empty lines and comment lines.
std::vector<std::string> meaningful_lines(std::string_view text);

RepoGuidanceContext collect_repo_guidance_context(const std::filesystem::path& repo,
                                                  const std::vector<std::string>& changed_paths);

// The advice for the repository, in catalogue order; possibly empty.
std::vector<gitclient::v1::ProposedAction> collect_repo_guidance_actions(const std::filesystem::path& repo,
                                                                         const std::vector<std::string>& changed_paths);

// "", "a", "a and b", "a, b and N more".
std::string summarize_patterns(const std::vector<std::string>& patterns);

// Whether a remote URL's host is likely to accept LFS objects.
bool remote_url_likely_supports_lfs(std::string_view url);

}  // namespace ostrel::git_core::hygiene
