/*
 * Turns protocol enum values into their names, using the number as the index into a table for that
 * enum.
 */
#include "ostrel/proto/enums.h"

#include <array>

namespace ostrel::proto {
namespace {
// A table must list its names by number from 0 without gaps. With five names, 3 gives the fourth
// one, while 5 or -1 gives an empty view.
template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& names, int v) {
  return v >= 0 && static_cast<std::size_t>(v) < N ? names[v] : std::string_view{};
}
}  // namespace

std::string_view value_name(gitclient::v1::ConflictOperation v) {
  static constexpr std::array<std::string_view, 5> names{"Unspecified", "Merge", "CherryPick", "Revert", "Rebase"};
  return pick(names, v);
}

std::string_view value_name(gitclient::v1::RebaseOperationKind v) {
  // Positions differ between enums: CherryPick is 3 here but 2 in ConflictOperation.
  static constexpr std::array<std::string_view, 7> names{
      "Unspecified", "Rebase", "InteractiveRebase", "CherryPick", "Revert", "Reset", "Merge"};
  return pick(names, v);
}

std::string_view value_name(gitclient::v1::ResetMode v) {
  static constexpr std::array<std::string_view, 4> names{"Unspecified", "Soft", "Mixed", "Hard"};
  return pick(names, v);
}

std::string_view value_name(gitclient::v1::PullRequestState v) {
  static constexpr std::array<std::string_view, 5> names{"UNSPECIFIED", "OPEN", "DRAFT", "MERGED", "CLOSED"};
  return pick(names, v);
}

}  // namespace ostrel::proto
