#pragma once
// Line diff of one file: libgit2's diff turned into protocol hunks, and the parser of the
// `git diff` output used when libgit2 cannot read a partial clone's missing blob.
#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::diff_engine::text {

namespace v1 = ::gitclient::v1;

// The new-side name of the index in a diff request.
inline constexpr std::string_view kIndexRef = ":INDEX:";

struct HunkRange {
  int32_t start = 0;
  int32_t count = 0;
};

struct PartialHunk {
  int32_t old_start = 0, old_lines = 0, new_start = 0, new_lines = 0;
  std::vector<v1::HunkOp> ops;
};

// Accumulates hunks while a diff is walked or parsed.
struct DiffState {
  std::vector<v1::Hunk> hunks;
  std::optional<PartialHunk> current;
  bool binary = false;

  // Finishes the current hunk; one without ops is dropped.
  void flush_current();
};

// "-5" / "+5,2" of a hunk header; the error texts are those the client shows.
std::variant<HunkRange, std::string> parse_hunk_range(std::string_view token, char sign);

// Parses unified diff output. Inside a hunk the header's line counts decide how many lines
// belong to it, so removed or added lines whose text begins with "--" or "++" are kept.
std::variant<DiffState, std::string> parse_cli_diff(std::string_view output);

// The reply of GetDiff for an opened repository (steps after the repository is open).
Result<v1::DiffResponse> text_diff(git_repository* repo, const std::string& repo_path, const std::string& path,
                                   const std::string& old_ref, const std::string& new_ref);

// Whether the repository's configuration marks it as a partial clone.
bool is_partial_clone(git_repository* repo);

}  // namespace ostrel::diff_engine::text
