#include "history/walks.h"

#include <malloc.h>
#include <openssl/evp.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>

#include "history/branch_index.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "refstore/ref_listing.h"

namespace ostrel::git_core::history {

namespace {

// The value of each lowercase hex digit, -1 for every other byte: git's order is a quarter of a
// million ids, read digit by digit.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int d = 0; d < 10; ++d) values['0' + d] = static_cast<int8_t>(d);
  for (int d = 0; d < 6; ++d) values['a' + d] = static_cast<int8_t>(10 + d);
  return values;
}();

// Appends the raw bytes of a lowercase hex id; false when it is not one.
bool append_id(std::string& ids, std::string_view hex) {
  const std::size_t at = ids.size();
  ids.resize(at + hex.size() / 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = kHexValue[static_cast<unsigned char>(hex[i])],
              lo = kHexValue[static_cast<unsigned char>(hex[i + 1])];
    if (hi < 0 || lo < 0) {
      ids.resize(at);
      return false;
    }
    ids[at + i / 2] = static_cast<char>(hi << 4 | lo);
  }
  return true;
}

// How long the order of a walk started held waits once let go: a page's reply crosses the
// loopback well within it.
constexpr std::chrono::milliseconds kReplyTime{1};

}  // namespace

std::string ListingIndex::id(std::size_t i) const {
  return hex_encode(std::string_view(ids).substr(i * id_bytes, id_bytes));
}

std::optional<std::size_t> ListingIndex::find(std::string_view commit) const {
  if (commit.size() != id_bytes * 2) return std::nullopt;
  std::string raw;
  if (!append_id(raw, commit)) return std::nullopt;
  for (std::size_t i = 0; i < size(); ++i)
    if (std::string_view(ids).substr(i * id_bytes, id_bytes) == raw) return i;
  return std::nullopt;
}

std::shared_ptr<HistoryWalk> HistoryWalk::start(std::unique_ptr<StreamedProcess> git, std::string snapshot,
                                                std::string listing) {
  std::shared_ptr<HistoryWalk> walk(new HistoryWalk());
  walk->order_.snapshot = std::move(snapshot);
  walk->order_.revision = std::move(listing);
  walk->pid_ = git->pid();
  walk->reader_ = std::jthread(
      [w = walk.get(), g = std::move(git)](std::stop_token stop) mutable { w->read_all(stop, std::move(g)); });
  return walk;
}

std::shared_ptr<HistoryWalk> HistoryWalk::start(std::function<std::unique_ptr<StreamedProcess>()> spawn,
                                                std::string snapshot, std::string listing, bool held) {
  std::shared_ptr<HistoryWalk> walk(new HistoryWalk());
  walk->order_.snapshot = std::move(snapshot);
  walk->order_.revision = std::move(listing);
  walk->gated_ = held;
  walk->reader_ = std::jthread([w = walk.get(), spawn = std::move(spawn), held](std::stop_token stop) {
    {
      std::unique_lock lock(w->mu_);
      w->changed_.wait(lock, [&] { return !w->gated_; });
      // Let go as the page's last batch is handed over, while the reply still travels: started
      // at once, git's start and walk take the cores the reply and its reader need (on two cores
      // a cold page took a fifth longer). Only the pages after it want the order.
      if (held && !stop.stop_requested()) w->changed_.wait_for(lock, kReplyTime, [&] { return stop.stop_requested(); });
      if (held && stop.stop_requested()) {
        // Let go before git started: none is started for an order no page reads.
        w->ended_ = w->failed_ = true;
        w->changed_.notify_all();
        return;
      }
    }
    std::unique_ptr<StreamedProcess> git = spawn();
    {
      std::lock_guard lock(w->mu_);
      if (!git) {
        w->ended_ = w->failed_ = true;
        w->changed_.notify_all();
        return;
      }
      // A walk let go meanwhile ends git at the first read (the stop is asked for by then).
      w->pid_ = git->pid();
      if (stop.stop_requested()) ::kill(w->pid_, SIGKILL);  // let go before its id was known
    }
    w->read_all(stop, std::move(git));
  });
  return walk;
}

HistoryWalk::~HistoryWalk() {
  reader_.request_stop();
  {
    // git may be deep in its walk, with nothing written yet: it is ended rather than waited for.
    std::lock_guard lock(mu_);
    if (!reaping_ && pid_ > 0) ::kill(pid_, SIGKILL);
    gated_ = false;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
  {
    // What is not under way yet is read by no page now.
    std::lock_guard lock(ahead_mu_);
    next_ahead_ = nullptr;
  }
  if (ahead_.joinable()) ahead_.join();
}

void HistoryWalk::read_ahead(std::function<void()> read) {
  std::lock_guard lock(ahead_mu_);
  if (reading_ahead_) {
    next_ahead_ = std::move(read);
    return;
  }
  // The last read ahead has ended (or is about to, its flag cleared): joining it is quick.
  if (ahead_.joinable()) ahead_.join();
  reading_ahead_ = true;
  ahead_ = std::jthread([this, read = std::move(read)]() mutable {
    while (true) {
      read();
      std::lock_guard done(ahead_mu_);
      if (!next_ahead_) {
        reading_ahead_ = false;
        return;
      }
      read = std::move(next_ahead_);
      next_ahead_ = nullptr;
    }
  });
}

void HistoryWalk::read_all(std::stop_token stop, std::unique_ptr<StreamedProcess> git) {
  std::string pending;
  bool bad = false;
  std::size_t id_bytes = 0;
  std::string ids;
  std::vector<int64_t> times;
  while (!stop.stop_requested() && !bad) {
    const bool more = git->read(pending);
    // "<time> <id>" lines; a last one without its line feed counts at the end.
    std::size_t from = 0;
    while (true) {
      std::size_t nl = pending.find('\n', from);
      if (nl == std::string::npos && (more || from == pending.size())) break;
      std::string_view line(pending.data() + from, (nl == std::string::npos ? pending.size() : nl) - from);
      from = nl == std::string::npos ? pending.size() : nl + 1;
      std::size_t space = line.find(' ');
      if (space == std::string_view::npos) {
        bad = true;
        break;
      }
      std::string_view id = line.substr(space + 1);
      if (id_bytes == 0) id_bytes = id.size() == 64 ? 32 : 20;
      int64_t time = 0;
      auto [end, ec] = std::from_chars(line.data(), line.data() + space, time);
      if (id.size() != id_bytes * 2 || ec != std::errc() || end != line.data() + space || !append_id(ids, id)) {
        bad = true;
        break;
      }
      times.push_back(time);
    }
    pending.erase(0, from);
    if (!times.empty()) {
      std::lock_guard lock(mu_);
      order_.id_bytes = id_bytes;
      order_.ids += ids;
      order_.times.insert(order_.times.end(), times.begin(), times.end());
      order_bytes_ = order_.ids.capacity() + order_.times.capacity() * sizeof(int64_t);
      held_.store(order_bytes_ + lines_bytes_, std::memory_order_relaxed);
      ids.clear();
      times.clear();
      changed_.notify_all();
    }
    if (!more) break;
  }
  {
    std::lock_guard lock(mu_);
    reaping_ = true;
  }
  const int code = git->wait();
  git.reset();
  std::lock_guard lock(mu_);
  ended_ = true;
  failed_ = bad || code != 0 || stop.stop_requested();
  // What the order holds from here on is what it keeps.
  order_.ids.shrink_to_fit();
  order_.times.shrink_to_fit();
  order_bytes_ = order_.ids.capacity() + order_.times.capacity() * sizeof(int64_t);
  held_.store(order_bytes_ + lines_bytes_, std::memory_order_relaxed);
  changed_.notify_all();
}

Result<std::vector<std::string>> HistoryWalk::read(std::size_t start, std::size_t count) const {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return ended_ || order_.size() >= start + count; });
  if (order_.size() < start + count && failed_) return internal_error("Git log failed");
  std::vector<std::string> ids;
  ids.reserve(std::min(order_.size(), start + count) - std::min(order_.size(), start));
  for (std::size_t i = start; i < std::min(order_.size(), start + count); ++i) ids.push_back(order_.id(i));
  return ids;
}

std::vector<std::string> HistoryWalk::listed(std::size_t start, std::size_t count) const {
  std::lock_guard lock(mu_);
  std::vector<std::string> ids;
  ids.reserve(std::min(order_.size(), start + count) - std::min(order_.size(), start));
  for (std::size_t i = start; i < std::min(order_.size(), start + count); ++i) ids.push_back(order_.id(i));
  return ids;
}

std::string_view ListingLines::line(std::size_t i) const {
  const std::size_t from = line_starts[i];
  const std::size_t to = i + 1 < line_starts.size() ? line_starts[i + 1] - 1 : text.size();
  std::string_view l = std::string_view(text).substr(from, to - from);
  if (l.ends_with('\n')) l.remove_suffix(1);
  if (l.ends_with('\r')) l.remove_suffix(1);
  return l;
}

std::shared_ptr<const ListingLines> HistoryWalk::lines_at(std::size_t start, std::size_t count) const {
  std::lock_guard lock(mu_);
  for (const auto& l : lines_)
    if (l->covers(start, count)) return l;
  return nullptr;
}

void HistoryWalk::keep_lines(std::shared_ptr<const ListingLines> lines) {
  // As many stretches as views that page one listing at different depths.
  constexpr std::size_t kKeptStretches = 12;
  std::lock_guard lock(mu_);
  lines_bytes_ += lines->text.capacity() + lines->line_starts.capacity() * sizeof(uint32_t);
  lines_.push_back(std::move(lines));
  while (lines_.size() > kKeptStretches) {
    lines_bytes_ -= lines_.front()->text.capacity() + lines_.front()->line_starts.capacity() * sizeof(uint32_t);
    lines_.pop_front();
  }
  held_.store(order_bytes_ + lines_bytes_, std::memory_order_relaxed);
}

Result<std::shared_ptr<const ListingIndex>> HistoryWalk::whole(std::shared_ptr<const HistoryWalk> walk) {
  std::unique_lock lock(walk->mu_);
  walk->changed_.wait(lock, [&] { return walk->ended_; });
  if (walk->failed_) return internal_error("Git log failed");
  // Nothing is written to the order once it ended.
  const ListingIndex* order = &walk->order_;
  return std::shared_ptr<const ListingIndex>(std::move(walk), order);
}

void HistoryWalk::release() {
  {
    std::lock_guard lock(mu_);
    if (!gated_) return;
    gated_ = false;
  }
  changed_.notify_all();
}

bool HistoryWalk::failed() const {
  std::lock_guard lock(mu_);
  return failed_;
}

HistoryWalks::~HistoryWalks() {
  if (sweeper_.joinable()) {
    sweeper_.request_stop();
    wake_.notify_all();
    sweeper_.join();
  }
  // The walks end first, while the lines they share and the reads they mark are still here: a
  // walk's read ahead offers what it read until its walk has waited for it.
  std::list<Kept> gone;
  {
    std::lock_guard lock(mu_);
    gone.swap(kept_);
  }
  gone.clear();
}

bool HistoryWalks::holds(const std::string& key) {
  std::lock_guard lock(mu_);
  return std::any_of(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.key == key; });
}

std::shared_ptr<HistoryWalk> HistoryWalks::find(const std::string& key, std::string_view snapshot) {
  std::list<Kept> gone;
  std::lock_guard lock(mu_);
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->key != key || it->walk->snapshot() != snapshot) continue;
    if (it->walk->failed()) {
      // A failed git lists nothing more; the next page starts it again.
      gone.splice(gone.end(), kept_, it);
      return nullptr;
    }
    it->used = std::chrono::steady_clock::now();
    kept_.splice(kept_.end(), kept_, it);
    return kept_.back().walk;
  }
  return nullptr;
}

void HistoryWalks::trim(std::chrono::steady_clock::time_point now, std::list<Kept>& gone) {
  std::size_t held = 0;
  for (const auto& k : kept_) held += k.walk->held_bytes();
  for (auto it = kept_.begin(); it != kept_.end();) {
    // The newest walk stays whatever its size: it is the page just asked for.
    bool newest = std::next(it) == kept_.end();
    bool over = kept_.size() > bounds_.count || (held > bounds_.bytes && !newest) || now - it->used >= bounds_.idle;
    if (!over) {
      ++it;
      continue;
    }
    held -= it->walk->held_bytes();
    auto next = std::next(it);
    gone.splice(gone.end(), kept_, it);
    it = next;
  }
}

void HistoryWalks::keep(std::string key, std::shared_ptr<HistoryWalk> walk) {
  std::list<Kept> gone;
  {
    std::lock_guard lock(mu_);
    kept_.push_back({std::move(key), std::move(walk), std::chrono::steady_clock::now()});
    trim(std::chrono::steady_clock::now(), gone);
    if (!sweeper_.joinable()) sweeper_ = std::jthread([this](std::stop_token stop) { sweep(stop); });
  }
  wake_.notify_all();
  // `gone` ends its walks here, outside the lock.
}

void HistoryWalks::sweep(std::stop_token stop) {
  std::unique_lock lock(mu_);
  while (!stop.stop_requested()) {
    if (kept_.empty()) {
      wake_.wait(lock, stop, [&] { return !kept_.empty(); });
      continue;
    }
    // The least recently used walk is the first to go idle.
    auto due = kept_.front().used + bounds_.idle;
    wake_.wait_until(lock, stop, due, [&] {
      return kept_.empty() || std::chrono::steady_clock::now() >= kept_.front().used + bounds_.idle;
    });
    std::list<Kept> gone;
    trim(std::chrono::steady_clock::now(), gone);
    if (gone.empty()) continue;
    lock.unlock();
    gone.clear();  // their walks end outside the lock
    // What they held of our heap goes back to the system, so an idle service returns to its
    // resting size.
    ::malloc_trim(0);
    lock.lock();
  }
}

std::size_t HistoryWalks::size() {
  std::lock_guard lock(mu_);
  return kept_.size();
}

std::size_t HistoryWalks::held_bytes() {
  std::lock_guard lock(mu_);
  std::size_t held = 0;
  for (const auto& k : kept_) held += k.walk->held_bytes();
  return held;
}

void HistoryWalks::share_lines(std::string_view repo_id, const std::shared_ptr<const ListingLines>& lines) {
  // About as many stretches as listings paged at once, each at its own depth.
  constexpr std::size_t kShared = 24;
  std::lock_guard lock(mu_);
  shared_.push_front({std::string(repo_id), lines});
  std::size_t of_repo = 0;
  for (auto it = shared_.begin(); it != shared_.end();) {
    if (it->lines.expired() || (it->repo_id == repo_id && ++of_repo > kShared)) {
      it = shared_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::shared_ptr<const ListingLines>> HistoryWalks::shared_lines(std::string_view repo_id) {
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<const ListingLines>> out;
  for (const auto& s : shared_)
    if (s.repo_id == repo_id)
      if (auto lines = s.lines.lock()) out.push_back(std::move(lines));
  return out;
}

std::list<HistoryWalks::LinesRead>::iterator HistoryWalks::begin_read(std::string_view repo_id,
                                                                      std::vector<std::string> ids) {
  LinesRead read{std::string(repo_id), std::move(ids), {}};
  read.index.reserve(read.ids.size());
  for (const std::string& id : read.ids) read.index.insert(id);
  std::unique_lock lock(mu_);
  read_ended_.wait(lock, [&] {
    for (const auto& r : reading_) {
      if (r.repo_id != repo_id) continue;
      for (std::string_view id : read.ids)
        if (r.index.contains(id)) return false;
    }
    return true;
  });
  reading_.push_back(std::move(read));
  return std::prev(reading_.end());
}

void HistoryWalks::end_read(std::list<LinesRead>::iterator read) {
  {
    std::lock_guard lock(mu_);
    reading_.erase(read);
  }
  read_ended_.notify_all();
}

// The HEAD of every worktree, this one's first: the listing of all references holds each of them
// (as git's --all does), and a commit in another worktree moves only that worktree's HEAD file.
std::vector<std::string> worktree_heads(git_repository* repo) {
  namespace fs = std::filesystem;
  const fs::path own = git_repository_path(repo), common = git_repository_commondir(repo);
  std::vector<std::string> out{read_file(own / "HEAD").value_or("-")};
  if (own.lexically_normal() != common.lexically_normal()) out.push_back(read_file(common / "HEAD").value_or("-"));
  std::error_code ec;
  std::vector<fs::path> linked;
  for (fs::directory_iterator it(common / "worktrees", ec), end; !ec && it != end; it.increment(ec))
    linked.push_back(it->path());
  std::sort(linked.begin(), linked.end());
  for (const fs::path& dir : linked) {
    out.push_back(dir.filename().string());
    out.push_back(read_file(dir / "HEAD").value_or("-"));
  }
  return out;
}

std::string listing_snapshot(git_repository* repo) {
  refstore::NamespaceStamp stamp = refstore::namespace_stamp(repo, {"refs/"});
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
  for (const std::string& head : worktree_heads(repo)) add(head);
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_DigestFinal_ex(md_ctx.get(), digest, &len);
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest), 8));
}

}  // namespace ostrel::git_core::history
