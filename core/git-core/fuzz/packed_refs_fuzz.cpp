// The reader of a repository's "packed-refs" file over arbitrary bytes: a repository cloned from
// anyone writes it. The table must come out sorted with each name once, and a namespace's range
// must hold exactly the names of that namespace.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "refstore/packed_refs.h"

namespace refstore = ostrel::git_core::refstore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const refstore::PackedRefs table =
      refstore::parse_packed_refs(std::string_view(reinterpret_cast<const char*>(data), size));
  if (table.fully_peeled && !table.peeled_tags) std::abort();  // fully peeled promises the tags too
  for (std::size_t i = 0; i < table.refs.size(); ++i) {
    if (table.refs[i].name.empty()) std::abort();
    if (i > 0 && !(table.refs[i - 1].name < table.refs[i].name)) std::abort();
  }
  for (std::string_view prefix : {"refs/heads/", "refs/tags/", "refs/", "", "~"}) {
    const auto [first, last] = table.with_prefix(prefix);
    const auto named = [&](const refstore::PackedRef& ref) { return std::string_view(ref.name).starts_with(prefix); };
    if (!std::all_of(first, last, named)) std::abort();
    if (std::count_if(table.refs.begin(), table.refs.end(), named) != last - first) std::abort();
  }
  return 0;
}
