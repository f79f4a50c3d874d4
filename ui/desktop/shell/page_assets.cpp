/*
 * Looks up embedded, Brotli-compressed assets by exact path and prepares them for the page
 * protocol, with a helper that rewrites one source of a content policy. A request goes through
 * serve, which finds the table entry, turns its address into an index and has that index decoded.
 * Results are kept in slots parallel to the table's entries, so an index means the same asset in
 * both. HTML also gets a policy built afresh for its key.
 */
#include "shell/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>

#include "ostrel/common/text.h"

namespace ostrel::desktop::shell {

namespace {
constexpr std::string_view kPageKey = "/index.html";
}  // namespace

Result<std::string> brotli_decode(std::span<const unsigned char> body, std::size_t decoded_size) {
  std::string out(decoded_size, '\0');
  std::size_t out_size = decoded_size;
  auto rc = BrotliDecoderDecompress(body.size(), body.data(), &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  // Going in, out_size is the buffer's capacity, so a longer body fails; a shorter one succeeds
  // and is caught only by comparing sizes.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != decoded_size)
    return Error{ErrorCode::kInternal, "embedded asset does not decode"};
  return out;
}

PageAssets::PageAssets(assets::AssetTable table, std::optional<std::string> policy)
    : table_(table),
      policy_(policy ? std::move(*policy) : std::string(table.policy)),
      slots_(std::make_unique<Slot[]>(table.entries.size())) {}

std::string replace_connect_source(std::string_view policy, std::string_view from, std::string_view to) {
  constexpr std::string_view kDirective = "connect-src ";
  std::string out(policy);
  std::size_t at = 0;
  while (at < out.size() && !std::string_view(out).substr(at).starts_with(kDirective)) {
    at = out.find("; ", at);
    if (at == std::string::npos) return out;
    at += 2;
  }
  if (at >= out.size()) return out;
  // The sources are the words up to the directive's end.
  std::size_t end = std::min(out.find(';', at), out.size());
  // In "connect-src 'self' ws:; img-src *" end is 22: the words are 12 to 18 and 19 to 22, where
  // the cap at end keeps the semicolon out of the last one.
  for (std::size_t word = at + kDirective.size(); word < end;) {
    std::size_t stop = std::min(out.find(' ', word), end);
    if (std::string_view(out).substr(word, stop - word) == from) {
      out.replace(word, stop - word, to);
      // The replacement may change the length and make end stale, so the scan stops at the first
      // match.
      return out;
    }
    word = stop + 1;
  }
  return out;
}

const assets::AssetEntry* PageAssets::find(std::string_view key) const {
  // The binary search needs the table's entries sorted by key in byte order.
  auto it = std::lower_bound(table_.entries.begin(), table_.entries.end(), key,
                             [](const assets::AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == table_.entries.end() || it->key != key) return nullptr;
  return &*it;
}

Result<std::shared_ptr<const std::string>> PageAssets::decoded(std::size_t index) const {
  Slot& slot = slots_[index];
  // Concurrent first requests for one asset wait for a single decode. A recorded error is kept as
  // well and returned to later callers without another try.
  std::call_once(slot.once, [&] {
    const auto& e = table_.entries[index];
    if (e.offset + e.size > table_.data.size()) {
      slot.error = Error{ErrorCode::kInternal, "embedded asset lies outside its data"};
      return;
    }
    auto text = brotli_decode(table_.data.subspan(e.offset, e.size), e.decoded_size);
    if (!text) slot.error = text.error();
    else slot.body = std::make_shared<const std::string>(std::move(*text));
  });
  if (slot.error) return *slot.error;
  return slot.body;
}

std::string PageAssets::policy_for(std::string_view html_key) const {
  std::string extra;
  for (auto hash : table_.script_hashes) extra.append(" ").append(hash);
  for (const auto& page : table_.page_hashes)
    if (page.key == html_key) extra.append(" ").append(page.hash);
  std::string policy(policy_);
  auto at = policy.find("script-src");
  if (at == std::string::npos) return policy;
  // With hash H, "script-src 'self'; img-src *" becomes "script-src 'self' H; img-src *"; a
  // directive that ends the policy gets the hashes at the end.
  auto end = policy.find(';', at);
  policy.insert(end == std::string::npos ? policy.size() : end, extra);
  return policy;
}

Result<ServedAsset> PageAssets::serve(std::string_view path) const {
  const assets::AssetEntry* entry = path == "/" ? find(kPageKey) : find(path);
  if (!entry) entry = find(kPageKey);
  if (!entry) return Error{ErrorCode::kNotFound, "the page has no " + std::string(kPageKey)};
  auto body = decoded(static_cast<std::size_t>(entry - table_.entries.data()));
  if (!body) return body.error();
  // The key and content type are views, so the table's storage must outlive the result; the body
  // is shared with the slot.
  ServedAsset served{entry->key, std::move(*body), entry->content_type, std::nullopt};
  if (entry->content_type.starts_with("text/html")) served.policy = policy_for(entry->key);
  return served;
}

}  // namespace ostrel::desktop::shell
