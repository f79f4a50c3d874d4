// The status engine's readers of git's listings (porcelain v2 status records, numstat records)
// over arbitrary bytes: the paths in them are a repository's names. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ostrel/git/handles.h"
#include "status/git_output.h"

namespace status = ostrel::git_core::status;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The readers parse ids with libgit2, which the service has set up before it reads a listing.
  ostrel::git::ensure_libgit2();
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    status::MetaCache meta;
    // Every entry read is a change of some kind, and one of its paths' records carried ids.
    for (const auto& entry : status::parse_status_porcelain_z(text, meta)) {
      if (entry.status == 0) std::abort();
      if (entry.status != status::kWtNew && !meta.index_oids.contains(entry.path)) std::abort();
    }
  } else {
    status::StatsMap stats;
    status::parse_numstat_z(text, stats);
  }
  return 0;
}
