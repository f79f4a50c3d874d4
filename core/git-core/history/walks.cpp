#include "history/walks.h"

#include <malloc.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "history/branch_index.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"

namespace ostrel::git_core::history {

namespace {

std::string_view repository_of(const std::string& key) { return std::string_view(key).substr(0, key.find('\0')); }

// git's own resident memory (its walk of the history) and the output we keep of it. The pages it
// shares with files (the mapped packs, its program) are the system's cache, there with or without
// the walk, and not counted: they were half of what a walk of a large history seemed to hold.
std::size_t walk_bytes(const HistoryWalk& walk) {
  std::size_t bytes = walk.pending.capacity();
  if (!walk.git || walk.git->pid() <= 0) return bytes;
  auto statm = read_file("/proc/" + std::to_string(walk.git->pid()) + "/statm");
  if (!statm) return bytes;
  // "size resident shared ...", in pages.
  char* end = nullptr;
  std::strtoull(statm->c_str(), &end, 10);
  const std::size_t resident = std::strtoull(end, &end, 10);
  const std::size_t shared = std::strtoull(end, &end, 10);
  const std::size_t own = resident > shared ? resident - shared : 0;
  return bytes + own * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

HistoryWalks::~HistoryWalks() {
  if (sweeper_.joinable()) {
    sweeper_.request_stop();
    wake_.notify_all();
    sweeper_.join();
  }
}

std::optional<HistoryWalk> HistoryWalks::take(const std::string& key) {
  std::lock_guard lock(mu_);
  for (auto it = resting_.begin(); it != resting_.end(); ++it) {
    if (it->first != key) continue;
    HistoryWalk walk = std::move(it->second);
    held_ -= walk.held_bytes;
    resting_.erase(it);
    return walk;
  }
  return std::nullopt;
}

void HistoryWalks::trim(std::chrono::steady_clock::time_point now,
                        std::list<std::pair<std::string, HistoryWalk>>& gone) {
  std::map<std::string_view, std::size_t> per_repository;
  for (const auto& [key, walk] : resting_) ++per_repository[repository_of(key)];
  for (auto it = resting_.begin(); it != resting_.end();) {
    // The newest walk stays whatever its size: it is the page just asked for.
    bool newest = std::next(it) == resting_.end();
    std::size_t& of_repository = per_repository[repository_of(it->first)];
    bool over = resting_.size() > bounds_.count || of_repository > bounds_.per_repository ||
                (held_ > bounds_.bytes && !newest) || now - it->second.rested_since >= bounds_.idle;
    if (!over) {
      ++it;
      continue;
    }
    --of_repository;
    held_ -= it->second.held_bytes;
    auto next = std::next(it);
    gone.splice(gone.end(), resting_, it);
    it = next;
  }
}

void HistoryWalks::rest(std::string key, HistoryWalk walk) {
  walk.rested_since = std::chrono::steady_clock::now();
  walk.held_bytes = walk_bytes(walk);
  std::list<std::pair<std::string, HistoryWalk>> gone;
  {
    std::lock_guard lock(mu_);
    held_ += walk.held_bytes;
    resting_.emplace_back(std::move(key), std::move(walk));
    trim(std::chrono::steady_clock::now(), gone);
    if (!sweeper_.joinable()) sweeper_ = std::jthread([this](std::stop_token stop) { sweep(stop); });
  }
  wake_.notify_all();
  // `gone` ends its processes here, outside the lock.
}

void HistoryWalks::sweep(std::stop_token stop) {
  std::unique_lock lock(mu_);
  while (!stop.stop_requested()) {
    if (resting_.empty()) {
      wake_.wait(lock, stop, [&] { return !resting_.empty(); });
      continue;
    }
    // The oldest walk is the first to go idle.
    auto due = resting_.front().second.rested_since + bounds_.idle;
    wake_.wait_until(lock, stop, due, [&] {
      return resting_.empty() ||
             std::chrono::steady_clock::now() >= resting_.front().second.rested_since + bounds_.idle;
    });
    std::list<std::pair<std::string, HistoryWalk>> gone;
    trim(std::chrono::steady_clock::now(), gone);
    if (gone.empty()) continue;
    lock.unlock();
    gone.clear();  // their processes end outside the lock
    // What they held of our heap goes back to the system, so an idle service returns to its
    // resting size.
    ::malloc_trim(0);
    lock.lock();
  }
}

std::size_t HistoryWalks::size() {
  std::lock_guard lock(mu_);
  return resting_.size();
}

std::size_t HistoryWalks::held_bytes() {
  std::lock_guard lock(mu_);
  return held_;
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
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest), 8));
}

}  // namespace ostrel::git_core::history
