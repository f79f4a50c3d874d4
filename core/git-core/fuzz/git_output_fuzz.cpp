// The readers of git's own output (a history line, a page's walk token, NUL-separated
// name-status records) over arbitrary bytes: a repository's names, messages and identities are
// outside input. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "history/commit_files.h"
#include "history/page.h"

namespace history = ostrel::git_core::history;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: {
      gitclient::v1::HistoryEntry entry;
      (void)history::parse_history_line(text, entry);
      (void)history::detect_ai_authorship(text);
      break;
    }
    case 1: {
      // A token read back from its own writing is the same token.
      const auto token = history::parse_walk_token(text);
      if (!token) break;
      const auto again = history::parse_walk_token(history::format_walk_token(*token));
      if (!again || again->position != token->position || again->last_commit != token->last_commit ||
          again->snapshot != token->snapshot || again->from_start != token->from_start ||
          again->listing != token->listing)
        std::abort();
      break;
    }
    default: (void)history::parse_name_status_z(text); break;
  }
  return 0;
}
