// The hook inventory: the five hooks known by name and every other hook file of the folder git
// runs hooks from, each with its state, digest, time and a preview; the pre-commit tool's
// configuration; and the installable samples.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::hooks {

// Whether something exists at the path, following a symlink; an unreadable path counts as absent.
bool exists_following(const std::filesystem::path& p);

struct KnownHook {
  gitclient::v1::HookKind kind;
  const char* name;
  const char* description;
};

inline constexpr std::array<KnownHook, 5> KNOWN_HOOKS{{
    {gitclient::v1::HOOK_KIND_PRE_COMMIT, "pre-commit", "Runs before git commit; use it to lint staged files."},
    {gitclient::v1::HOOK_KIND_COMMIT_MSG, "commit-msg", "Validates the commit message."},
    {gitclient::v1::HOOK_KIND_PRE_PUSH, "pre-push", "Runs before git push to validate outgoing refs."},
    {gitclient::v1::HOOK_KIND_POST_CHECKOUT, "post-checkout", "Executes after checkout."},
    {gitclient::v1::HOOK_KIND_POST_MERGE, "post-merge", "Executes after merges."},
}};

// The row of a kind 1 to 5, or none.
const KnownHook* known_hook(int kind);
// The row of a name (exact, case-sensitive), or none.
const KnownHook* known_hook_named(std::string_view name);

struct HookSampleRow {
  const char* id;
  const char* name;
  const char* description;
  const char* file_name;
  const char* content;
};

inline constexpr std::array<HookSampleRow, 1> HOOK_SAMPLES{{
    {"lint-eslint", "ESLint (pre-commit)",
     "Runs eslint with max warnings set to zero before allowing the commit to proceed.", "pre-commit",
     "#!/bin/sh\necho \"Running eslint...\"\nif command -v npm >/dev/null 2>&1; then\n  npm run lint -- "
     "--max-warnings=0\nelse\n  echo \"npm is required to run this hook\" >&2\n  exit 1\nfi\n"},
}};

// The preview's length in bytes.
inline constexpr std::size_t kPreviewBytes = 2048;

struct HookFileMetadata {
  std::string sha256;   // "" when the content cannot be read
  std::string preview;  // first kPreviewBytes as lossy UTF-8, no marker
  std::uint64_t updated_at_unix = 0;
};

HookFileMetadata hook_file_metadata(const std::filesystem::path& file);

// The first kPreviewBytes as lossy UTF-8, then "\n…" when the input was longer.
std::string truncate_preview(std::string_view bytes);

// ".pre-commit-config.yaml", else ".pre-commit-config.yml", in the working directory.
std::optional<std::filesystem::path> find_pre_commit_config(const std::filesystem::path& repo);

gitclient::v1::HookEntry build_hook_entry(const KnownHook& row, const std::filesystem::path& hooks_dir,
                                          bool has_pre_commit_config);

struct HookInventory {
  std::vector<gitclient::v1::HookEntry> hooks;  // sorted by lower-cased name
  std::optional<std::filesystem::path> pre_commit_config;
};

// Lists the hooks of `repo` from the folder git runs hooks from; creates nothing. Fails only
// when the repository cannot be opened (the error text alone).
Result<HookInventory> collect_hook_entries(const ServiceContext& ctx, const std::filesystem::path& repo);

}  // namespace ostrel::git_core::hooks
