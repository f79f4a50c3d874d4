// The embedded page: Brotli bodies in one block of data, found by key ("/" + path in ui/dist),
// with the script hashes and the policy text the build generated beside them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ostrel::desktop::assets {

struct AssetEntry {
  std::string_view key;
  std::size_t offset = 0;  // of the Brotli body in the data block
  std::size_t size = 0;    // compressed
  std::size_t decoded_size = 0;
  std::string_view content_type;
};

// The hash of one inline script of an HTML page, in its policy form ('sha256-…').
struct PageHash {
  std::string_view key;
  std::string_view hash;
};

struct AssetTable {
  std::span<const AssetEntry> entries;  // sorted by key
  std::span<const unsigned char> data;
  std::span<const std::string_view> script_hashes;  // one per script asset, policy form
  std::span<const PageHash> page_hashes;
  std::string_view policy;  // before the hashes join script-src
};

// The table generated from the built page.
AssetTable embedded_assets();

}  // namespace ostrel::desktop::assets
