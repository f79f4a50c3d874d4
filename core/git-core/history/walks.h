// History listings kept between pages: each is the order of one whole listing (its commit ids and
// commit times, about 30 bytes a commit), read once by one `git rev-list` in a thread of its own
// and kept, so that every page of it, at any depth, and every view that pages the same listing
// reads its place from there. No git process rests between pages: it ends when the order is read.
// What they hold is bounded (how long one rests unused, how many, and their total size), so an
// idle service returns to its resting size; one that was let go is read again.
#pragma once

#include <git2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/common/process_stream.h"

namespace ostrel::git_core::history {

// One listing in order. Ids are stored end to end as raw bytes, each `id_bytes` long.
struct ListingIndex {
  std::string snapshot;
  std::string revision;
  std::size_t id_bytes = 20;
  std::string ids;
  std::vector<int64_t> times;

  std::size_t size() const { return times.size(); }
  // The entry's id in lowercase hex.
  std::string id(std::size_t i) const;
  std::optional<std::size_t> find(std::string_view commit) const;
};

// What git printed of a stretch of a listing's commits (one line each, in the listing's order),
// kept for the pages that follow it: a page deep in a long listing is read with the next ones.
struct ListingLines {
  std::size_t start = 0;  // the listing's entry of the first line
  std::string text;
  std::vector<uint32_t> line_starts;

  std::size_t size() const { return line_starts.size(); }
  std::string_view line(std::size_t i) const;  // of the listing's entry `start + i`
  bool covers(std::size_t from, std::size_t count) const { return from >= start && from + count <= start + size(); }
};

// One listing's order, read by a `git rev-list --timestamp` as pages wait for it.
class HistoryWalk {
 public:
  // Reads the order from `git` (a running `git rev-list --timestamp` of the listing) in a thread
  // of its own; `snapshot` and `listing` are what its entries' tokens carry.
  static std::shared_ptr<HistoryWalk> start(std::unique_ptr<StreamedProcess> git, std::string snapshot,
                                            std::string listing);
  // The same with git started by `spawn` in the reader's thread, for a caller that must not wait
  // for git to start; none from `spawn` fails the walk ("Git log failed"). A walk started `held`
  // starts git only once released (or let go), and a millisecond after: a first page read beside
  // it has both cores, and so has its reply.
  static std::shared_ptr<HistoryWalk> start(std::function<std::unique_ptr<StreamedProcess>()> spawn,
                                            std::string snapshot, std::string listing, bool held = false);
  // Ends git when it is still reading, then the reader.
  ~HistoryWalk();
  HistoryWalk(const HistoryWalk&) = delete;
  HistoryWalk& operator=(const HistoryWalk&) = delete;

  // The ids (lowercase hex) of entries [start, start + count) once git has listed them (fewer at
  // the listing's end). Fails "Git log failed" when git failed before listing them.
  Result<std::vector<std::string>> read(std::size_t start, std::size_t count) const;
  // The ids of entries [start, start + count) that git has listed so far (at least what a read of
  // them returned before).
  std::vector<std::string> listed(std::size_t start, std::size_t count) const;
  // The kept lines that hold entries [start, start + count), or none.
  std::shared_ptr<const ListingLines> lines_at(std::size_t start, std::size_t count) const;
  // Keeps the lines of a stretch; the oldest of those kept go past a few.
  void keep_lines(std::shared_ptr<const ListingLines> lines);
  // Held while a stretch's lines are read, so views that page together read each stretch once.
  std::mutex& reading_lines() { return reading_lines_; }
  // Runs `read` (the reading of a stretch the next pages will ask for) in a thread of the walk's
  // own; while one runs, the newest asked runs after it (the thread may be about to end, its read
  // done). The walk waits for the one under way before it goes, so `read` may hold the walk by
  // reference but must not keep it.
  void read_ahead(std::function<void()> read);
  // The whole order, once git has listed it all. Fails "Git log failed".
  static Result<std::shared_ptr<const ListingIndex>> whole(std::shared_ptr<const HistoryWalk> walk);
  // Lets a walk started held start its git; again, or for any other walk, nothing.
  void release();
  // True once git ended without listing the whole order.
  bool failed() const;
  // What the order and the kept lines hold so far, in bytes.
  std::size_t held_bytes() const { return held_.load(std::memory_order_relaxed); }
  const std::string& snapshot() const { return order_.snapshot; }

 private:
  HistoryWalk() = default;
  void read_all(std::stop_token stop, std::unique_ptr<StreamedProcess> git);

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::mutex reading_lines_;
  ListingIndex order_;
  bool ended_ = false;
  bool failed_ = false;
  bool gated_ = false;                                    // git waits for release()
  pid_t pid_ = -1;                                        // git's, while it may still be running
  bool reaping_ = false;                                  // set before git is reaped, so its id is not signalled after
  std::list<std::shared_ptr<const ListingLines>> lines_;  // the newest last
  std::size_t order_bytes_ = 0;
  std::size_t lines_bytes_ = 0;
  std::atomic<std::size_t> held_{0};
  std::mutex ahead_mu_;
  bool reading_ahead_ = false;
  std::function<void()> next_ahead_;  // asked while one ran
  std::jthread ahead_;                // ended in the destructor, once the order's reader has ended
  std::jthread reader_;               // the last member: it ends before what it fills goes
};

// Holds back the git of a walk started held until it goes (or is released): a first page's git,
// and then its sending, have the cores to themselves while the order waits.
class HeldOrder {
 public:
  HeldOrder() = default;
  ~HeldOrder() { release(); }
  HeldOrder(const HeldOrder&) = delete;
  HeldOrder& operator=(const HeldOrder&) = delete;
  // Holds `walk` (releasing the one held before).
  void hold(std::shared_ptr<HistoryWalk> walk) {
    release();
    walk_ = std::move(walk);
  }
  void release() {
    if (walk_) walk_->release();
    walk_.reset();
  }

 private:
  std::shared_ptr<HistoryWalk> walk_;
};

// The listings kept, each under a key that begins with the repository id and a NUL.
class HistoryWalks {
 public:
  // Each kept order is about 30 bytes a commit (7 MiB at 250,000): the listings a person keeps open
  // (scopes, a date jump, several windows) all fit. Past any bound the least recently used go
  // first; one idle for the limit goes even when no page is asked for.
  static constexpr std::size_t kLimit = 16;
  static constexpr std::size_t kSizeLimit = std::size_t{192} << 20;
  static constexpr std::chrono::minutes kIdleLimit{2};

  struct Bounds {
    std::size_t count = kLimit;
    std::size_t bytes = kSizeLimit;
    std::chrono::steady_clock::duration idle = kIdleLimit;
  };

  HistoryWalks() = default;
  explicit HistoryWalks(Bounds bounds) : bounds_(bounds) {}
  // Ends the sweeper first, then every kept walk.
  ~HistoryWalks();
  HistoryWalks(const HistoryWalks&) = delete;
  HistoryWalks& operator=(const HistoryWalks&) = delete;

  // The walk kept under the key at the snapshot, now the most recently used; none when none is
  // kept there or its git failed.
  std::shared_ptr<HistoryWalk> find(const std::string& key, std::string_view snapshot);
  // The walk kept under the key at the snapshot, or the one `start` makes, kept there. Two pages
  // that ask at once share one walk.
  template <class Start>
  Result<std::shared_ptr<HistoryWalk>> find_or_start(const std::string& key, std::string_view snapshot, Start&& start);
  // The same, `start` given the snapshot, for a caller that may not have read it yet (an empty
  // `snapshot` and a place `read_into` for it): while no walk is kept under the key at any
  // snapshot, `start` is given none and reads it itself (once its first git runs), under the lock
  // that lets one page of a listing start the walk; otherwise `read` reads it first.
  template <class Read, class Start>
  Result<std::shared_ptr<HistoryWalk>> find_or_start_unread(const std::string& key, const std::string& snapshot,
                                                            Read&& read, std::string* read_into, Start&& start);
  // Whether a walk is kept under the key, at any snapshot.
  bool holds(const std::string& key);
  void keep(std::string key, std::shared_ptr<HistoryWalk> walk);
  std::size_t size();
  // What the kept walks hold, in bytes.
  std::size_t held_bytes();
  // Offers a stretch of lines a walk of the repository keeps to the other listings of it: a
  // commit's line is the same in every listing, and listings paged together (a branch and the
  // ones that share its history) ask for the same commits at about the same time. Only the
  // newest few are offered, and none outlives the walk that keeps it.
  void share_lines(std::string_view repo_id, const std::shared_ptr<const ListingLines>& lines);
  // The stretches offered for the repository that are still kept, newest first.
  std::vector<std::shared_ptr<const ListingLines>> shared_lines(std::string_view repo_id);
  // Lines being read for a repository: listings paged in step ask for the same commits at the
  // same moment, and the later ones wait for the first read instead of reading them too.
  struct LinesRead {
    std::string repo_id;
    std::vector<std::string> ids;
    std::unordered_set<std::string_view> index;  // into `ids`
  };
  // Waits until no read under way for the repository asks for one of `ids`, then marks them as
  // being read until `end_read`, in one step: two reads that check before either marks would
  // both go to git.
  std::list<LinesRead>::iterator begin_read(std::string_view repo_id, std::vector<std::string> ids);
  void end_read(std::list<LinesRead>::iterator read);

 private:
  struct Kept {
    std::string key;
    std::shared_ptr<HistoryWalk> walk;
    std::chrono::steady_clock::time_point used;
  };
  std::shared_ptr<HistoryWalk> find_locked(const std::string& key, std::string_view snapshot);
  void keep_locked(std::string key, std::shared_ptr<HistoryWalk> walk);
  // Moves the walks past the bounds (at `now`) into `gone`; the caller holds the lock.
  void trim(std::chrono::steady_clock::time_point now, std::list<Kept>& gone);
  void sweep(std::stop_token stop);

  Bounds bounds_;
  std::mutex mu_;
  // Held while a walk starts, so two pages of one listing asked at once start one git.
  std::mutex starting_;
  std::condition_variable_any wake_;
  std::list<Kept> kept_;  // least recently used first
  struct Shared {
    std::string repo_id;
    std::weak_ptr<const ListingLines> lines;
  };
  std::list<Shared> shared_;  // the newest first
  std::list<LinesRead> reading_;
  std::condition_variable read_ended_;
  // Lets idle walks go while no page is asked for; started with the first kept walk, and
  // destroyed before the walks it watches.
  std::jthread sweeper_;
};

template <class Start>
Result<std::shared_ptr<HistoryWalk>> HistoryWalks::find_or_start(const std::string& key, std::string_view snapshot,
                                                                 Start&& start) {
  if (auto found = find(key, snapshot)) return found;
  std::lock_guard starting(starting_);
  if (auto found = find(key, snapshot)) return found;
  Result<std::shared_ptr<HistoryWalk>> started = start();
  if (!started) return started.error();
  keep(key, *started);
  return *started;
}

template <class Read, class Start>
Result<std::shared_ptr<HistoryWalk>> HistoryWalks::find_or_start_unread(const std::string& key,
                                                                        const std::string& snapshot, Read&& read,
                                                                        std::string* read_into, Start&& start) {
  if (!snapshot.empty() || !read_into) return find_or_start(key, snapshot, [&] { return start(snapshot); });
  if (!holds(key)) {
    std::lock_guard starting(starting_);
    if (!holds(key)) {
      Result<std::shared_ptr<HistoryWalk>> started = start(std::string_view());
      if (!started) return started.error();
      *read_into = (*started)->snapshot();
      keep(key, *started);
      return *started;
    }
  }
  *read_into = read();
  return find_or_start(key, *read_into, [&] { return start(std::string_view(*read_into)); });
}

// The state of the references a listing is read from: the reference storage's stamp and HEAD,
// as 16 hex digits. Two listings with the same snapshot list the same commits in the same order.
std::string listing_snapshot(git_repository* repo);

}  // namespace ostrel::git_core::history
