// Events becoming published batches: kinds, the live ignore and git-metadata filters, relative
// paths, coalescing, ordering, and repository switches.
#include "state/indexer_state.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "service/snapshot_service.h"
#include "state/event_loop.h"
#include "support/fixture.h"

namespace ostrel::indexer::state {
namespace {

using namespace ostrel::indexer::testing;
using watch::Category;
using watch::Event;
using watch::SubKind;

// Builds an event by hand, so that a test can record exact sequences without a watcher.
Event ev(Category c, SubKind s, std::vector<fs::path> paths) { return Event{c, s, std::move(paths)}; }

// The category alone does not settle the kind: a create with kOther and a modify with kAny both
// become kOther, and a close is told apart from an open by its sub kind. The events carry no
// paths, so the kind has to follow from these two values.
TEST(SnapshotKind, FollowsTheEventCategories) {
  struct Case {
    Category c;
    SubKind s;
    SnapshotKind k;
  } cases[] = {
      {Category::kCreate, SubKind::kFile, SnapshotKind::kCreate},
      {Category::kCreate, SubKind::kOther, SnapshotKind::kOther},
      {Category::kModify, SubKind::kData, SnapshotKind::kModify},
      {Category::kModify, SubKind::kMetadata, SnapshotKind::kModify},
      {Category::kModify, SubKind::kName, SnapshotKind::kRename},
      {Category::kModify, SubKind::kAny, SnapshotKind::kOther},
      {Category::kRemove, SubKind::kFolder, SnapshotKind::kRemove},
      {Category::kAccess, SubKind::kClose, SnapshotKind::kClose},
      {Category::kAccess, SubKind::kOpen, SnapshotKind::kOther},
      {Category::kOther, SubKind::kAny, SnapshotKind::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(kind_of(ev(c.c, c.s, {})), c.k);
}

TEST(IndexerState, FiltersGitMetadataAndRootIgnoreRules) {
  TempDir tmp;
  fs::path root = tmp.path;
  write_file(root / ".gitignore", "*.log\ntarget/\n");
  // The folder has to exist: "target/" matches folders only, and the event recorded for it does
  // not say that it is one.
  fs::create_directories(root / "target");
  IndexerState st("r1", root);
  st.seed_initial_snapshot();
  // Below .git a path is published when it bears on refs, index, logs or config, while objects and
  // the commit message draft are dropped. "target" is dropped by the rule, yet "target/out.bin"
  // passes, since the rule does not match that path itself. The root .gitignore is held back
  // elsewhere in these tests, but one in a subfolder is published.
  struct Case {
    const char* rel;
    bool published;
  } cases[] = {
      {".git/index", true},
      {".git/HEAD", true},
      {".git/logs/HEAD", true},
      {".git/ORIG_HEAD", true},
      {".git/config", true},
      {".git/refs/heads/main", true},
      {".git/packed-refs", true},
      {".git/objects/ab/cdef", false},
      {".git/COMMIT_EDITMSG", false},
      {".gitattributes", false},
      {".github/workflows/ci.yml", false},
      {"src/a.c", true},
      {"debug.log", false},
      {"target", false},
      {"target/out.bin", true},
      {"sub/.gitignore", true},
  };
  for (const auto& c : cases) st.record(root, ev(Category::kModify, SubKind::kData, {root / c.rel}));
  auto snap = st.flush();
  ASSERT_TRUE(snap);
  std::vector<std::string> got;
  for (const auto& e : snap->entries) got.push_back(e.path);
  std::vector<std::string> want;
  for (const auto& c : cases)
    if (c.published) want.push_back(c.rel);
  // Byte order puts capitals before small letters, so ".git/HEAD" comes before ".git/config".
  EXPECT_EQ(got, sorted(want));  // sorted by bytes
}

// A file that the root rules match but the index tracks is still tracked: git status shows its
// changes, so the batches must carry them, also for a file added to the index later.
TEST(IndexerState, PublishesChangesOfTrackedFilesThatRulesMatch) {
  TempDir tmp;
  fs::path root = tmp.path / "repo";
  fs::create_directories(root);
  git(root, {"init", "-q"});
  write_file(root / ".gitignore", "*.log\n/vendor/*\n");
  for (const char* f : {"a.txt", "keep.log", "vendor/lib.c", "stray.log", "vendor/stray.c", "late.log"})
    write_file(root / f, "1\n");
  git(root, {"add", ".gitignore", "a.txt"});
  git(root, {"add", "-f", "keep.log", "vendor/lib.c"});
  git(root, {"commit", "-qm", "one"});
  IndexerState st("r1", root);
  st.seed_initial_snapshot();
  // Changes the file on disk as well as recording the event, because git status, the oracle, looks
  // at the content.
  auto modify = [&](const char* rel) {
    write_file(root / rel, "2\n");
    st.record(root, ev(Category::kModify, SubKind::kData, {root / rel}));
  };
  // Flushing takes the pending changes, so each call returns just what was recorded since the one
  // before; no batch gives an empty list.
  auto published = [&] {
    std::vector<std::string> got;
    if (auto snap = st.flush())
      for (const auto& e : snap->entries) got.push_back(e.path);
    return got;
  };
  // What git status shows as changed, as the oracle.
  auto changed = [&] {
    std::vector<std::string> out;
    // A porcelain line is two status letters, a space and the path, so " M a.txt" becomes "a.txt"
    // after three characters. With --untracked-files=all git names each untracked file instead of
    // folding them into their folder.
    for (auto& l : lines(git(root, {"status", "--porcelain", "--untracked-files=all"}))) out.push_back(l.substr(3));
    return sorted(out);
  };
  for (const char* f : {"a.txt", "keep.log", "vendor/lib.c", "stray.log", "vendor/stray.c"}) modify(f);
  // Both sides should be a.txt, keep.log and vendor/lib.c; the two stray files are ignored and
  // untracked.
  EXPECT_EQ(published(), changed());

  // Commits the first round so that git status starts empty again. late.log then enters the index
  // after the seeding, and no event for .git/index is recorded, so the state must notice the new
  // index when it judges the file.
  git(root, {"commit", "-qam", "two"});
  git(root, {"add", "-f", "late.log"});
  git(root, {"commit", "-qm", "three"});
  for (const char* f : {"late.log", "stray.log"}) modify(f);
  EXPECT_EQ(published(), changed());
  // Spells out the result, as the comparison above would also hold if both lists were empty.
  EXPECT_EQ(changed(), std::vector<std::string>{"late.log"});
}

// Paths the root rules cannot judge alone still reach the batches: a file that its folder's own
// rules take back in, and a name that is not UTF-8 (its folder stands for it).
TEST(IndexerState, PublishesWhatGitShowsBeyondTheRootRules) {
  TempDir tmp;
  fs::path root = tmp.path / "repo";
  fs::create_directories(root);
  git(root, {"init", "-q"});
  write_file(root / ".gitignore", "*.log\n");
  write_file(root / "sub/.gitignore", "!keep.log\n");
  git(root, {"add", "-A"});
  git(root, {"commit", "-qm", "rules"});
  IndexerState st("r1", root);
  st.seed_initial_snapshot();
  const std::string raw = std::string("raw/") + char(0xff) + ".txt";
  // "*.log" in the root matches the first three names. Only stray.log can be dropped on that
  // alone: it lies directly in the root, while the two below sub may be taken back by the rules
  // there.
  for (const std::string& rel :
       {std::string("sub/keep.log"), std::string("sub/other.log"), std::string("stray.log"), raw}) {
    write_file(root / rel, "1\n");
    st.record(root, ev(Category::kCreate, SubKind::kFile, {root / rel}));
  }
  std::vector<std::string> got;
  if (auto snap = st.flush())
    for (const auto& e : snap->entries) got.push_back(e.path);
  // git shows sub/keep.log and the raw name; "sub/other.log" is published too, as git judges it.
  EXPECT_EQ(got, (std::vector<std::string>{"raw", "sub/keep.log", "sub/other.log"}));
  auto shown = lines(git(root, {"status", "--porcelain", "--untracked-files=all"}));
  // git shows two paths where the batch has three: a batch may name a path that git then finds
  // ignored, but must not miss one that git shows.
  EXPECT_EQ(shown.size(), 2u);
}

TEST(IndexerState, CoalescesReloadsRulesAndKeepsOnlyTheLastBatch) {
  TempDir tmp;
  fs::path root = tmp.path;
  write_file(root / "a.txt", "a");
  IndexerState st("r1", root);
  st.seed_initial_snapshot();
  ASSERT_TRUE(st.latest());
  // Seeding publishes the listing by itself, with each file as a create, and leaves nothing
  // pending for the flush below.
  EXPECT_EQ(st.latest()->entries, (std::vector<SnapshotEntry>{{"a.txt", SnapshotKind::kCreate}}));
  EXPECT_FALSE(st.flush());  // nothing pending: nothing published

  // The two events for b.txt merge into one entry that keeps the later kind, kModify. The root
  // itself becomes the empty path, and a path outside the root stays absolute.
  st.record(root, ev(Category::kCreate, SubKind::kFile, {root / "b.txt"}));
  st.record(root, ev(Category::kModify, SubKind::kData, {root / "b.txt"}));
  st.record(root, ev(Category::kModify, SubKind::kData, {root}));
  st.record(root, ev(Category::kCreate, SubKind::kFile, {"/elsewhere/wt/x.c"}));
  // Subscribed before the flush, so that the batch is sent while this receiver is listening.
  auto receiver = st.updates().subscribe();
  auto snap = st.flush();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->entries, (std::vector<SnapshotEntry>{{"", SnapshotKind::kModify},
                                                       {"/elsewhere/wt/x.c", SnapshotKind::kCreate},
                                                       {"b.txt", SnapshotKind::kModify}}));
  EXPECT_EQ(st.latest()->entries, snap->entries);
  SnapshotPersisted got;
  EXPECT_EQ(receiver.receive_for(std::chrono::milliseconds(10), &got), Updates::Status::kValue);

  // An edit of the root .gitignore takes effect for the next event.
  write_file(root / ".gitignore", "*.tmp\n");
  // Recording this event is what brings in the new rules, so it has to come before the one for
  // x.tmp.
  st.record(root, ev(Category::kModify, SubKind::kData, {root / ".gitignore"}));
  st.record(root, ev(Category::kCreate, SubKind::kFile, {root / "x.tmp"}));
  EXPECT_FALSE(st.flush());  // .gitignore itself is git metadata, x.tmp is ignored now
}

TEST(IndexerState, SlowReceiversAreToldTheyLagged) {
  TempDir tmp;
  IndexerState st("r1", tmp.path);
  auto receiver = st.updates().subscribe();
  for (int i = 0; i < 20; ++i) {
    st.record(tmp.path, ev(Category::kCreate, SubKind::kFile, {tmp.path / std::to_string(i)}));
    // Flushing inside the loop makes 20 separate batches; one flush after it would merge them into
    // a single batch and nothing would lag.
    st.flush();
  }
  SnapshotPersisted got;
  // Of batches 0 to 19 the last 16 are kept, so 0 to 3 are lost. The loss is reported once, and
  // the next receive goes on with batch 4.
  EXPECT_EQ(receiver.receive_for(std::chrono::milliseconds(10), &got), Updates::Status::kLagged);
  EXPECT_EQ(receiver.receive_for(std::chrono::milliseconds(10), &got), Updates::Status::kValue);
  EXPECT_EQ(got.entries[0].path, "4");  // the oldest of the 16 kept
}

TEST(SharedState, SwitchReplacesStateAndEndsOldSubscribers) {
  TempDir tmp;
  write_file(tmp.path / "one/a.txt", "a");
  write_file(tmp.path / "two/b.txt", "b");
  auto commands = std::make_shared<watch::CommandQueue>();
  SharedState shared(commands, std::chrono::milliseconds(0));  // no watcher answers here
  EXPECT_FALSE(shared.latest());                               // no active repository yet
  ASSERT_TRUE(shared.switch_repo("one", tmp.path / "one").ok());
  EXPECT_EQ(shared.latest()->entries, (std::vector<SnapshotEntry>{{"a.txt", SnapshotKind::kCreate}}));
  auto [latest, receiver] = shared.latest_and_subscribe();
  ASSERT_TRUE(receiver);

  // The same id with another root changes nothing; a hint that is no folder fails.
  EXPECT_TRUE(shared.switch_repo("one", tmp.path / "two").ok());
  EXPECT_EQ(shared.active()->second, tmp.path / "one");
  EXPECT_FALSE(shared.switch_repo("two", tmp.path / "missing").ok());
  EXPECT_FALSE(shared.switch_repo("two", tmp.path / "one/a.txt").ok());
  EXPECT_EQ(shared.active()->first, "one");

  // Left unflushed on purpose, so that the switch below meets a pending change.
  shared.record(tmp.path / "one", ev(Category::kCreate, SubKind::kFile, {tmp.path / "one/new.txt"}));
  ASSERT_TRUE(shared.switch_repo("two", tmp.path / "two").ok());
  EXPECT_FALSE(shared.flush());  // the old repository's pending change is dropped
  EXPECT_EQ(shared.latest()->repo_id, "two");
  EXPECT_EQ(shared.latest()->entries, (std::vector<SnapshotEntry>{{"b.txt", SnapshotKind::kCreate}}));
  SnapshotPersisted got;
  // Closing the old channel is how a subscriber learns that its repository is no longer followed.
  EXPECT_EQ(receiver->receive_for(std::chrono::milliseconds(10), &got), Updates::Status::kClosed);

  // The watcher was told: watch one; unwatch one, watch two.
  std::vector<std::pair<watch::CommandKind, fs::path>> sent;
  while (auto c = commands->receive_until(std::chrono::steady_clock::now())) sent.emplace_back(c->kind, c->path);
  EXPECT_EQ(sent,
            (std::vector<std::pair<watch::CommandKind, fs::path>>{{watch::CommandKind::kWatch, tmp.path / "one"},
                                                                  {watch::CommandKind::kUnwatch, tmp.path / "one"},
                                                                  {watch::CommandKind::kWatch, tmp.path / "two"}}));
}

// Quick switches with a real watcher: a file written as soon as a switch returns is published,
// however busy the watcher still is with the folders of the repository before.
TEST(SharedState, FilesWrittenRightAfterASwitchArePublished) {
  TempDir tmp;
  // Makes two folders per round, 6000 in all, so that the watcher has plenty to do when the second
  // switch comes.
  for (int i = 0; i < 3000; ++i) fs::create_directories(tmp.path / "big" / std::to_string(i) / "x");
  for (int i = 0; i < 50; ++i) fs::create_directories(tmp.path / "small" / std::to_string(i));
  auto events = std::make_shared<watch::EventQueue>(1024);
  watch::Watcher watcher(events, {});
  SharedState shared(watcher.commands());
  // Declared after the state, the watcher and the queue, so its destructor stops and joins the
  // thread while those are still alive.
  std::jthread loop(
      [&](std::stop_token st) { run_event_loop(shared, tmp.path, *events, st, std::chrono::milliseconds(20)); });
  ASSERT_TRUE(shared.switch_repo("big", tmp.path / "big").ok());
  ASSERT_TRUE(shared.switch_repo("small", tmp.path / "small").ok());
  // Subscribed before the first write; a batch published earlier than that would be missed and its
  // files would count as lost.
  auto [latest, receiver] = shared.latest_and_subscribe();
  ASSERT_TRUE(receiver);
  std::set<std::string> missing;
  for (int i = 0; i < 50; ++i) {
    std::string rel = std::to_string(i) + "/new.txt";
    write_file(tmp.path / "small" / rel, "n");
    missing.insert(rel);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!missing.empty() && std::chrono::steady_clock::now() < deadline) {
    SnapshotPersisted got;
    // A timeout is no failure here, since the files may arrive over several batches; the 60 second
    // deadline bounds the whole wait.
    if (receiver->receive_for(std::chrono::milliseconds(200), &got) != Updates::Status::kValue) continue;
    for (const auto& e : got.entries) missing.erase(e.path);
  }
  // The message is evaluated only when the check fails, so begin() is not dereferenced on an empty
  // set.
  EXPECT_TRUE(missing.empty()) << missing.size() << " of 50 files were never published, e.g. " << *missing.begin();
}

// The loop at rest waits on the queue alone: an event is still batched and published, and a stop
// request ends the wait at once instead of at a polling deadline.
TEST(EventLoop, AtRestAnEventIsPublishedAndAStopEndsTheWait) {
  TempDir tmp;
  write_file(tmp.path / "a.txt", "a");
  SharedState shared(std::make_shared<watch::CommandQueue>(), std::chrono::milliseconds(0));
  shared.start("repo", tmp.path);
  // The receiver has to exist before the event is sent, or its batch could go out unseen.
  auto [latest, receiver] = shared.latest_and_subscribe();
  ASSERT_TRUE(receiver);
  watch::EventQueue events(16);
  std::jthread loop(
      [&](std::stop_token st) { run_event_loop(shared, tmp.path, events, st, std::chrono::milliseconds(20)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the loop is waiting with nothing gathered
  ASSERT_TRUE(events.send(ev(Category::kModify, SubKind::kData, {tmp.path / "a.txt"})));
  SnapshotPersisted got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool published = false;
  while (!published && std::chrono::steady_clock::now() < deadline) {
    // Waits in steps of 100 ms and passes over empty batches, so front() below has an entry to
    // read.
    published =
        receiver->receive_for(std::chrono::milliseconds(100), &got) == Updates::Status::kValue && !got.entries.empty();
  }
  ASSERT_TRUE(published);
  EXPECT_EQ(got.entries.front().path, "a.txt");
  const auto asked = std::chrono::steady_clock::now();
  // No event is sent along with the request, so the stop itself has to wake the loop. Joining here
  // instead of in the destructor lets the time be measured.
  loop.request_stop();
  loop.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
}

TEST(SharedState, PathsAreRelativeToTheActiveRootBeforeTheStartRoot) {
  TempDir tmp;
  write_file(tmp.path / "src/r/a.txt", "a");
  SharedState shared(std::make_shared<watch::CommandQueue>(), std::chrono::milliseconds(0));
  shared.start("outer", tmp.path);
  ASSERT_TRUE(shared.switch_repo("inner", tmp.path / "src/r").ok());
  // Both roots contain this file. The active root is tried first and gives "a.txt"; the start root
  // would give "src/r/a.txt".
  shared.record(tmp.path, ev(Category::kModify, SubKind::kData, {tmp.path / "src/r/a.txt"}));
  // This one lies outside the active root, so it falls back to the start root and becomes
  // "top.txt" instead of staying absolute.
  shared.record(tmp.path, ev(Category::kModify, SubKind::kData, {tmp.path / "top.txt"}));
  auto snap = shared.flush();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->entries,
            (std::vector<SnapshotEntry>{{"a.txt", SnapshotKind::kModify}, {"top.txt", SnapshotKind::kModify}}));
}

TEST(SnapshotItems, ChunksOfAtMostOneThousand) {
  for (std::size_t n : {0, 999, 1000, 1001, 2500}) {
    SnapshotPersisted s{"r", {}, 7};
    for (std::size_t i = 0; i < n; ++i) s.entries.push_back({std::to_string(i), SnapshotKind::kRename});
    auto items = service::snapshot_items(s);
    // Rounds up: 1000 changes fit one item, 1001 need two and 2500 need three. An empty snapshot
    // still gives one item, so a client hears that the listing is empty.
    std::size_t want_items = n == 0 ? 1 : (n + 999) / 1000;
    ASSERT_EQ(items.size(), want_items) << n;
    std::size_t total = 0;
    for (const auto& it : items) {
      EXPECT_EQ(it.snapshot().repo_id(), "r");
      EXPECT_EQ(it.snapshot().generated_at(), 7u);
      EXPECT_LE(it.snapshot().changes_size(), 1000);
      for (const auto& c : it.snapshot().changes()) {
        // The counter runs on across items, so the second item must begin with "1000"; a lost,
        // repeated or reordered change would show here.
        EXPECT_EQ(c.path(), std::to_string(total++));
        EXPECT_EQ(c.kind(), gitclient::v1::SNAPSHOT_CHANGE_KIND_RENAMED);
      }
    }
    EXPECT_EQ(total, n);
  }
}

}  // namespace
}  // namespace ostrel::indexer::state
