#include "text/record_block.h"

#include <string.h>

namespace ostrel::search::text {

void for_each_record_holding(std::string_view block, std::size_t records,
                             const std::function<std::size_t(std::size_t)>& start_of, std::string_view query,
                             const std::function<bool(std::size_t)>& visit) {
  if (query.empty() || records == 0 || query.find('\0') != std::string_view::npos) return;
  std::size_t pos = 0;
  while (pos < block.size()) {
    const void* hit = ::memmem(block.data() + pos, block.size() - pos, query.data(), query.size());
    if (!hit) return;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - block.data());
    // The last record that begins at or before the hit holds it.
    std::size_t low = 0, high = records;
    while (low < high) {
      std::size_t mid = low + (high - low) / 2;
      if (start_of(mid) <= at) low = mid + 1;
      else high = mid;
    }
    if (low == 0) return;  // starts that do not begin at 0: nothing to attribute the hit to
    std::size_t record = low - 1;
    if (!visit(record)) return;
    pos = record + 1 < records ? start_of(record + 1) : block.size();
  }
}

}  // namespace ostrel::search::text
