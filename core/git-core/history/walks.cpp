#include "history/walks.h"

#include <openssl/evp.h>

#include <vector>

#include "history/branch_index.h"
#include "ostrel/common/atomic_file.h"

namespace ostrel::git_core::history {

std::optional<HistoryWalk> HistoryWalks::take(const std::string& key) {
  std::lock_guard lock(mu_);
  for (auto it = resting_.begin(); it != resting_.end(); ++it) {
    if (it->first != key) continue;
    HistoryWalk walk = std::move(it->second);
    resting_.erase(it);
    return walk;
  }
  return std::nullopt;
}

void HistoryWalks::rest(std::string key, HistoryWalk walk) {
  walk.rested_since = std::chrono::steady_clock::now();
  std::list<std::pair<std::string, HistoryWalk>> gone;
  {
    std::lock_guard lock(mu_);
    resting_.emplace_back(std::move(key), std::move(walk));
    auto now = std::chrono::steady_clock::now();
    while (!resting_.empty() && (resting_.size() > kLimit || now - resting_.front().second.rested_since > kIdleLimit))
      gone.splice(gone.end(), resting_, resting_.begin());
  }
  // `gone` ends its processes here, outside the lock.
}

std::size_t HistoryWalks::size() {
  std::lock_guard lock(mu_);
  return resting_.size();
}

std::string listing_snapshot(git_repository* repo) {
  RefsStamp stamp = refs_storage_stamp(repo);
  std::string head = read_file(std::filesystem::path(git_repository_path(repo)) / "HEAD").value_or("-");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md_ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(md_ctx.get(), EVP_sha256(), nullptr);
  auto add = [&](std::string_view s) {
    EVP_DigestUpdate(md_ctx.get(), s.data(), s.size());
    EVP_DigestUpdate(md_ctx.get(), "\0", 1);
  };
  for (const auto& [path, summary] : stamp.entries) {
    add(path);
    add(summary);
  }
  add(head);
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_DigestFinal_ex(md_ctx.get(), digest, &len);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < 8; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace ostrel::git_core::history
