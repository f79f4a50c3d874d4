// What the window's page protocol answers for a path: the asset with that exact key, else the
// page itself (client-side routes), decoded once and kept; HTML goes out with its policy.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::shell {

struct ServedAsset {
  std::string_view key;                     // the asset actually served
  std::shared_ptr<const std::string> body;  // decoded bytes
  std::string_view content_type;
  std::optional<std::string> policy;  // HTML only: the policy with the hashes in script-src
};

class PageAssets {
 public:
  // `policy` (before the hashes) replaces the table's own when given.
  explicit PageAssets(assets::AssetTable table, std::optional<std::string> policy = std::nullopt);

  // `path` is everything after the origin, as requested (a query or percent-encoding means no
  // key matches). The file system is never consulted.
  Result<ServedAsset> serve(std::string_view path) const;

  // The policy an HTML asset goes out with: script-src extended by every script's hash and the
  // page's own inline-script hashes.
  std::string policy_for(std::string_view html_key) const;

  const assets::AssetTable& table() const { return table_; }

 private:
  struct Slot {
    std::once_flag once;
    std::shared_ptr<const std::string> body;
    std::optional<Error> error;
  };
  const assets::AssetEntry* find(std::string_view key) const;
  Result<std::shared_ptr<const std::string>> decoded(std::size_t index) const;

  assets::AssetTable table_;
  std::string policy_;
  std::unique_ptr<Slot[]> slots_;
};

// `policy` with the connect-src source `from` replaced by `to`; unchanged when connect-src does
// not list `from` (a release build's policy has no loopback source to move).
std::string replace_connect_source(std::string_view policy, std::string_view from, std::string_view to);

// Decodes one Brotli body whose decoded size is known.
Result<std::string> brotli_decode(std::span<const unsigned char> body, std::size_t decoded_size);

}  // namespace ostrel::desktop::shell
