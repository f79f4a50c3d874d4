// The radar entry of real repositories in each attention state, checked against git itself
// (rev-list counts, a write-tree merge), and a hostile repository whose configuration names
// programs that a read must never run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "localgit/radar_entry.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/sidecar.h"

namespace ostrel::mcp_sidecar {
namespace {

using localgit::fleet_radar_entry;
using nlohmann::json;
using testing::run_command;

namespace fs = std::filesystem;

// Runs git in the given directory with identity and defaults set by "-c", which must stand before
// the subcommand. They hold for this one call and leave the repository's configuration as it was.
std::string git(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"git", "-c", "user.name=Test", "-c", "user.email=test@example.com", "-c",
                             "init.defaultBranch=main", "-c", "advice.detachedHead=false"});
  return run_command(args, dir);
}

void write(const fs::path& file, const std::string& text) { EXPECT_TRUE(write_file_atomic(file, text).ok()); }

// Staging with "-A" takes in new files as well as edits, so callers only write files first.
void commit_all(const fs::path& repo, const std::string& message) {
  git(repo, {"add", "-A"});
  git(repo, {"commit", "-q", "-m", message});
}

// A bare origin over file://, a clone to inspect and a second clone standing for the other side.
struct Remote {
  // The order matters. The base commit reaches the origin before "mine" is cloned, so that clone
  // starts with main checked out, tracking origin/main, and level with it. Pushing "HEAD:main"
  // fixes the branch name on the origin whatever the local one is.
  explicit Remote(const fs::path& root) : origin(root / "origin.git"), mine(root / "mine"), theirs(root / "theirs") {
    git(root, {"init", "-q", "--bare", origin.string()});
    git(root, {"clone", "-q", "file://" + origin.string(), theirs.string()});
    write(theirs / "a.txt", "one\ntwo\nthree\n");
    write(theirs / "b.txt", "top\nmiddle\nbottom\n");
    commit_all(theirs, "base");
    git(theirs, {"push", "-q", "origin", "HEAD:main"});
    git(root, {"clone", "-q", "file://" + origin.string(), mine.string()});
  }
  // The fetch moves only origin/main in "mine"; its own branch and working tree stay put, so each
  // call leaves "mine" one more commit behind.
  void push_theirs(const std::string& file, const std::string& text) {
    write(theirs / file, text);
    commit_all(theirs, "theirs " + file);
    git(theirs, {"push", "-q", "origin", "HEAD:main"});
    git(mine, {"fetch", "-q", "origin"});
  }
  // Nothing is pushed, so each call puts "mine" one more commit ahead.
  void commit_mine(const std::string& file, const std::string& text) {
    write(mine / file, text);
    commit_all(mine, "mine " + file);
  }
  fs::path origin, mine, theirs;
};

// With no id and no label given, the entry has a null repoId and takes its label from the
// directory name.
json entry_of(const fs::path& path) { return fleet_radar_entry({path, std::nullopt, std::nullopt}); }

TEST(RadarEntry, ClassifiesEachStateAsGitSeesIt) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the state they
    // change comes in as the Remote.
    void (*arrange)(Remote&);
    const char* status;
    int priority;
  };
  const std::vector<Case> cases = {
      {"clean", [](Remote&) {}, "clean", 0},
      {"ahead", [](Remote& r) { r.commit_mine("c.txt", "c\n"); }, "ahead", 60},
      {"behind", [](Remote& r) { r.push_theirs("d.txt", "d\n"); }, "behind", 70},
      {"local changes beat ahead",
       [](Remote& r) {
         // One local commit alone would be "ahead" at 60; the uncommitted edit written next raises
         // the entry to "local_changes" at 80.
         r.commit_mine("c.txt", "c\n");
         write(r.mine / "a.txt", "changed\n");
       },
       "local_changes", 80},
      {"divergent without conflict",
       [](Remote& r) {
         // Two local commits and one fetched commit make ahead 2 and behind 1, which git prints as
         // "2\t1\n" below. The uncommitted edit shows that "divergent" at 90 also wins over local
         // changes at 80.
         r.commit_mine("c.txt", "c\n");
         r.commit_mine("e.txt", "e\n");
         r.push_theirs("d.txt", "d\n");
         write(r.mine / "a.txt", "dirty\n");
       },
       "divergent", 90},
      {"no upstream",
       [](Remote& r) {
         // A branch started from the local HEAD tracks nothing, so hasUpstream is false and the
         // comparison with rev-list is skipped for this case.
         git(r.mine, {"checkout", "-q", "-b", "topic"});
       },
       "no_upstream", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory and clones, so commits and edits from one case cannot
    // change the state of the next.
    ostrel::testing::TempDir dir;
    Remote remote(dir.path);
    c.arrange(remote);
    const json entry = entry_of(remote.mine);
    // The same count is expected for a directory that is no repository: fields without a value are
    // present, not left out.
    EXPECT_EQ(entry.size(), 25u);
    EXPECT_EQ(entry["status"], c.status);
    EXPECT_EQ(entry["priority"], c.priority);
    EXPECT_EQ(entry["error"], "");
    EXPECT_EQ(entry["label"], "mine");
    EXPECT_EQ(entry["repoId"], nullptr);
    // rev-parse prints a newline after the 40-digit hash; the cut removes it.
    EXPECT_EQ(entry["head"], git(remote.mine, {"rev-parse", "HEAD"}).substr(0, 40));
    EXPECT_EQ(entry["potentialConflictCount"], 0);
    EXPECT_EQ(entry["potentialConflictTarget"], nullptr);
    if (entry["hasUpstream"] == true) {
      // With "HEAD...@{u}" the left count is commits only in HEAD, hence ahead, and the right
      // count is commits only in the upstream, hence behind.
      const std::string counts = git(remote.mine, {"rev-list", "--left-right", "--count", "HEAD...@{u}"});
      EXPECT_EQ(counts,
                std::to_string(entry["ahead"].get<int>()) + "\t" + std::to_string(entry["behind"].get<int>()) + "\n");
      EXPECT_EQ(entry["upstream"], "origin/main");
    }
  }
}

TEST(RadarEntry, PredictsOnlyTheRealConflictAndWritesNothing) {
  ostrel::testing::TempDir dir;
  Remote remote(dir.path);
  // Theirs: one real conflict in a.txt, a cleanly mergeable edit of b.txt, a new file.
  write(remote.theirs / "a.txt", "one\nTHEIRS\nthree\n");
  // This side edits the first line of b.txt and "mine" edits the last, with an unchanged line
  // between them. Both sides touch the file, yet it must not be reported as a conflict.
  write(remote.theirs / "b.txt", "TOP\nmiddle\nbottom\n");
  write(remote.theirs / "only-theirs.txt", "t\n");
  // The three files go into one commit, so the steps of push_theirs are written out here instead
  // of calling it once per file.
  commit_all(remote.theirs, "theirs");
  git(remote.theirs, {"push", "-q", "origin", "HEAD:main"});
  git(remote.mine, {"fetch", "-q", "origin"});
  write(remote.mine / "a.txt", "one\nMINE\nthree\n");
  write(remote.mine / "b.txt", "top\nmiddle\nBOTTOM\n");
  write(remote.mine / "only mine.txt", "m\n");
  commit_all(remote.mine, "mine");

  // A merge that writes its result would add tree or blob objects to the repository. Counting them
  // before and after the entry is read shows that the prediction stored none.
  const std::string objects_before = git(remote.mine, {"count-objects", "-v"});
  // An empty label is a given label: it stays "" in the entry, where a missing one would become
  // "mine".
  const json entry = fleet_radar_entry({remote.mine, std::string("id-1"), std::string("")});
  EXPECT_EQ(git(remote.mine, {"count-objects", "-v"}), objects_before);
  EXPECT_EQ(entry["status"], "potential_conflict");
  EXPECT_EQ(entry["summary"], "Read-only preflight predicts 1 conflicting file before merging origin/main.");
  EXPECT_EQ(entry["potentialConflictPaths"], json::array({"a.txt"}));
  EXPECT_EQ(entry["potentialConflictTarget"], "origin/main");
  EXPECT_EQ(entry["repoId"], "id-1");
  EXPECT_EQ(entry["label"], "");

  // Oracle: git's own merge of the same two commits names the same path.
  ProcessRun oracle{{"git", "merge-tree", "--write-tree", "--name-only", "--no-messages", "HEAD", "@{u}"},
                    remote.mine,
                    std::nullopt,
                    std::nullopt};
  // This has to come after the object counts are compared, because "--write-tree" itself stores
  // objects in the repository.
  auto merged = run_process(oracle);
  // git merge-tree exits with 1 when the merge has conflicts and 0 when it is clean.
  EXPECT_EQ(merged.exit_code, 1);
  // The first output line is the id of the merged tree, so the conflicting paths begin after the
  // first newline.
  EXPECT_EQ(merged.out.substr(merged.out.find('\n') + 1), "a.txt\n");

  // Then the merge stops on that conflict: a paused operation outranks everything.
  ProcessRun merge{{"git", "-c", "user.name=T", "-c", "user.email=t@e", "merge", "-q", "@{u}"},
                   remote.mine,
                   std::nullopt,
                   std::nullopt};
  // The merge is expected to fail. It leaves its unfinished state in the repository, and that
  // state is what the next entry has to report, as "conflict" instead of "potential_conflict".
  EXPECT_NE(run_process(merge).exit_code, 0);
  const json paused = entry_of(remote.mine);
  EXPECT_EQ(paused["status"], "conflict");
  EXPECT_EQ(paused["conflictOperation"], "merge");
  EXPECT_EQ(paused["conflictActive"], true);
}

// A failed read still gives a complete entry, with the error text set and the git values null or
// empty. Its priority of 10 places it above a clean repository at 0 and below "no_upstream" at 40.
// The label is the last part of the path; "/" has none and falls back to "repository".
TEST(RadarEntry, NotARepository) {
  ostrel::testing::TempDir dir;
  fs::create_directory(dir.path / "api");
  const json entry = entry_of(dir.path / "api");
  EXPECT_EQ(entry.size(), 25u);
  EXPECT_EQ(entry["status"], "unknown");
  EXPECT_EQ(entry["priority"], 10);
  EXPECT_EQ(entry["error"], "Local git fallback failed");
  EXPECT_EQ(entry["label"], "api");
  EXPECT_EQ(entry["head"], nullptr);
  EXPECT_EQ(entry["potentialConflictPaths"], json::array());
  EXPECT_EQ(entry_of("/")["label"], "repository");
}

// The same repository is read twice, once with settings that name a program and once as a plain
// copy. The entries must be equal, the program must leave no marker and the index must keep its
// bytes.
TEST(RadarEntry, HostileConfigurationRunsNothingAndChangesNothing) {
  ostrel::testing::TempDir dir;
  Remote remote(dir.path);
  remote.commit_mine("c.txt", "c\n");
  // A commit carrying a signature header, so a signature check would call gpg.program.
  const std::string tree = git(remote.mine, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
  const std::string parent = git(remote.mine, {"rev-parse", "HEAD"}).substr(0, 40);
  // The raw commit reuses the tree of HEAD, so index and files still match after the branch moves
  // to it. Continuation lines of the signature header begin with a blank, and the empty line ends
  // the headers. The fixed time 1700000000 is checked at the end as lastCommitTimestamp.
  const std::string object =
      "tree " + tree + "\nparent " + parent +
      "\nauthor T <t@e> 1700000000 +0000\ncommitter T <t@e> 1700000000 +0000\ngpgsig -----BEGIN PGP "
      "SIGNATURE-----\n \n AAAA\n -----END PGP SIGNATURE-----\n\nsigned\n";
  const std::string signed_commit =
      run_command({"git", "hash-object", "-t", "commit", "-w", "--stdin"}, remote.mine, object).substr(0, 40);
  // This moves the branch that HEAD points at without touching index or files, which puts the
  // clone two commits ahead.
  git(remote.mine, {"update-ref", "HEAD", signed_commit});
  // The new modification time no longer matches the one cached in the index. A status that
  // refreshes the index would rewrite it, so the comparison of its bytes below has something to
  // catch.
  run_command({"touch", "-d", "2030-01-01", (remote.mine / "a.txt").string()});
  const fs::path twin = dir.path / "twin";
  // The copy must be made before the settings are added, and "-a" keeps the file times, so the two
  // differ only in configuration.
  run_command({"cp", "-a", remote.mine.string(), twin.string()});

  const fs::path marker = dir.path / "ran";
  const fs::path script = dir.path / "hook.sh";
  write(script, "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n");
  fs::permissions(script, fs::perms::owner_all);
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"core.fsmonitor", script.string()},
                                                                                   {"gpg.program", script.string()},
                                                                                   {"log.showSignature", "true"},
                                                                                   {"color.ui", "always"},
                                                                                   {"column.ui", "always"}}) {
    git(remote.mine, {"config", key, value});
  }
  // The index is read after the configuration calls and just before the entry, so only the entry's
  // own git commands can account for a change.
  const auto index_before = read_file(remote.mine / ".git" / "index");
  json hostile = entry_of(remote.mine);
  json clean = entry_of(twin);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(read_file(remote.mine / ".git" / "index"), index_before);
  for (json* e : {&hostile, &clean}) {
    // Path, label and elapsed time differ between two directories by nature; the remaining fields
    // must match exactly.
    for (const char* key : {"repoPath", "label", "elapsedMs"}) e->erase(key);
  }
  EXPECT_EQ(hostile, clean);
  EXPECT_EQ(hostile["lastCommitTimestamp"], 1700000000);
  EXPECT_EQ(hostile["status"], "ahead");
}

}  // namespace
}  // namespace ostrel::mcp_sidecar
