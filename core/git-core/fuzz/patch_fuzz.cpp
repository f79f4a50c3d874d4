// The hunk-header reader and the patch cutters over an arbitrary diff text: the diff of a file a
// person wrote. The first bytes pick the hunk, the change and the guard.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "staging/patch.h"

namespace staging = ostrel::git_core::staging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t hunk = data[0] % 8;
  const std::uint32_t change = data[1] % 16;
  const auto direction = (data[2] & 1) ? staging::ChangeDirection::reverse : staging::ChangeDirection::forward;
  staging::HunkGuard guard;
  if (data[2] & 2) guard = {data[3] % 8u, (data[3] >> 3) % 8u};
  const std::string_view diff(reinterpret_cast<const char*>(data + 4), size - 4);

  for (std::string_view line : staging::split_diff_lines(diff)) {
    if (!line.starts_with("@@")) continue;
    staging::HunkHeader header;
    (void)staging::parse_hunk_header(line, &header);
  }
  std::string patch;
  (void)staging::extract_selected_hunk_patch_at(diff, hunk, guard, &patch);
  patch.clear();
  (void)staging::extract_selected_change_patch_at(diff, hunk, change, direction, guard, &patch);
  return 0;
}
