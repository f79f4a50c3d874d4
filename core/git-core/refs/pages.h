// Pages of a reference listing: every reply that grows with the repository stays well under what a
// channel accepts in one message, and the next page starts after the last name answered.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core::refs {

// What one page may hold on the wire, whatever the count asked for.
inline constexpr std::size_t kPageBytes = std::size_t{2} << 20;

struct PageRange {
  std::size_t first = 0;
  std::size_t last = 0;    // one past the last entry of the page
  std::string next_token;  // empty when the page reaches the end
};

// The page of `items` (sorted by `name_of`, names unique) that follows `token`: at most `limit`
// entries (0: no count bound) and at most kPageBytes by `bytes_of`, but at least one entry when
// any is left.
template <class T, class NameOf, class BytesOf>
PageRange page_after(const std::vector<T>& items, std::string_view token, uint32_t limit, NameOf name_of,
                     BytesOf bytes_of) {
  PageRange r;
  r.first = token.empty() ? 0
                          : static_cast<std::size_t>(
                                std::upper_bound(items.begin(), items.end(), token,
                                                 [&](std::string_view t, const T& item) { return t < name_of(item); }) -
                                items.begin());
  std::size_t bytes = 0;
  r.last = r.first;
  while (r.last < items.size()) {
    if (limit && r.last - r.first >= limit) break;
    const std::size_t size = bytes_of(items[r.last]);
    if (r.last > r.first && bytes + size > kPageBytes) break;
    bytes += size;
    ++r.last;
  }
  if (r.last < items.size()) r.next_token = std::string(name_of(items[r.last - 1]));
  return r;
}

// True when `name` holds `query`, ASCII letters compared without case; an empty query holds.
bool name_matches(std::string_view name, std::string_view query);

}  // namespace ostrel::git_core::refs
