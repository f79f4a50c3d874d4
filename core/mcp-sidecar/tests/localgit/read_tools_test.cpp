// The read tools against git itself on real repositories: what the agent reads must be what git
// shows, a hostile repository must not get its programs run, and restore points come from the
// records in the run directory only.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "localgit/read_tools.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/sidecar.h"

namespace ostrel::mcp_sidecar::localgit {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using testing::git;

using testing::write;

// Splits output into lines and drops empty ones: "a\n\nb\n" gives "a" and "b". Blanks at the start
// of a line are kept, which matters for output whose first column is a state flag.
std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> list;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) list.push_back(line);
  }
  return list;
}

// The lookup result is dereferenced unchecked, so the name must be one the tool table knows.
tools::ToolKind kind(const char* name) { return *tools::tool_from_name(name); }

// The payload of a tool that must succeed.
json data(const char* tool, const fs::path& repo, json args = json::object()) {
  // The tool runs directly on the repository path, without a server between. On an error the test
  // is marked as failed with the message and its data, and null is returned so that the caller can
  // carry on.
  auto outcome = local_tool_payload(kind(tool), args, repo.string());
  if (auto* error = std::get_if<protocol::JsonRpcError>(&outcome)) {
    ADD_FAILURE() << tool << ": " << error->message << " " << (error->data ? error->data->dump() : "");
    return nullptr;
  }
  return std::get<json>(outcome)["data"];
}

// The counterpart of data for calls that must be refused. The expectation does not stop the test;
// an unexpected success is reported with the tool and its arguments, and a default error is
// returned.
protocol::JsonRpcError failure(const char* tool, const fs::path& repo, json args) {
  auto outcome = local_tool_payload(kind(tool), args, repo.string());
  EXPECT_TRUE(std::holds_alternative<protocol::JsonRpcError>(outcome)) << tool << " " << args.dump();
  return std::holds_alternative<protocol::JsonRpcError>(outcome) ? std::get<protocol::JsonRpcError>(outcome)
                                                                 : protocol::JsonRpcError{};
}

// A repository with history, a bare origin, a branch, a tag, a stash, a linked worktree, a
// submodule, a path holding a blank and changes in the working tree.
struct Twin {
  // The directory must be declared first, because the initialisers of the two paths below it use
  // it and members are initialised in order of declaration.
  ostrel::testing::TempDir dir;
  fs::path repo = dir.path / "work";
  fs::path origin = dir.path / "origin.git";
  Twin() {
    git(dir.path, {"init", "-q", "--bare", "-b", "main", origin.string()});
    git(dir.path, {"init", "-q", "-b", "main", repo.string()});
    // Seven commits, each with a control byte inside its subject. The history tool must return
    // that byte as part of the subject and not take it for the end of a field.
    for (int i = 0; i < 7; ++i) {
      write(repo / "a.txt", "line " + std::to_string(i) + "\n");
      git(repo, {"add", "."});
      git(repo, {"commit", "-q", "-m", "change " + std::to_string(i) + "\x1f" + "unit"});
    }
    write(repo / "dir with blank" / "file name.txt", "x\n");
    git(repo, {"add", "."});
    git(repo, {"commit", "-q", "-m", "blank path"});
    git(repo, {"remote", "add", "origin", origin.string()});
    // The push needs the commits above, and it also creates the remote-tracking branch that the
    // refs tool has to list.
    git(repo, {"push", "-q", "origin", "main"});
    // Branch and tag both stay at the "blank path" commit, while main later moves on by the
    // submodule commit.
    git(repo, {"branch", "feature"});
    git(repo, {"tag", "v1"});
    write(repo / "a.txt", "stashed\n");
    // Stashing puts a.txt back to its committed text, so the tree is clean again for the steps
    // that follow.
    git(repo, {"stash", "-q"});
    // The linked worktree takes "feature" because git does not check out one branch in two
    // worktrees, and main is in use here.
    git(repo, {"worktree", "add", "-q", (dir.path / "linked").string(), "feature"});
    git(repo, {"worktree", "lock", "--reason", "busy agent", (dir.path / "linked").string()});
    // The origin serves as the submodule's source, which works only after main was pushed to it.
    // This commit is the ninth: seven changes, the blank path and the submodule.
    git(repo, {"submodule", "add", "-q", origin.string(), "sub"});
    git(repo, {"commit", "-q", "-m", "submodule"});
    // Staging one text and then writing another makes a.txt differ from HEAD in the index and from
    // the index in the working tree. That is the status "MM".
    write(repo / "a.txt", "staged\n");
    git(repo, {"add", "a.txt"});
    write(repo / "a.txt", "staged and changed\n");
    write(repo / "new.txt", "untracked\n");
  }
};

TEST(ReadTools, AgreeWithGitOnTheSameRepository) {
  Twin t;
  const fs::path& repo = t.repo;

  std::vector<std::string> hashes;
  // The cursor is a count of commits to skip, passed as a string, so it is compared with git's own
  // "--skip=2".
  const json page3 = data("repo.history", repo, {{"limit", 3}, {"cursor", "2"}});
  for (const auto& c : page3["commits"]) hashes.push_back(c["hash"]);
  EXPECT_EQ(hashes, lines(git(repo, {"log", "--format=%H", "-n3", "--skip=2"})));
  // The cursor "+5" is read as 5. Nine commits less five leave four, fewer than the limit, so
  // there is no next page.
  auto page = data("repo.history", repo, {{"limit", 5}, {"cursor", "+5"}});
  EXPECT_EQ(page["commits"].size(), 4u);
  EXPECT_EQ(page["nextCursor"], nullptr);
  // The next cursor is the offset of the following page, 0 + 2, again as a string.
  EXPECT_EQ(data("repo.history", repo, {{"limit", 2}})["nextCursor"], "2");
  // A cursor given as a number is ignored: nine commits come back, not the four left after
  // skipping five.
  EXPECT_EQ(data("repo.history", repo, {{"cursor", 5}})["commits"].size(), 9u);
  // Skipping one of nine commits leaves eight, so the last entry is the very first commit, with
  // its control byte intact.
  EXPECT_EQ(data("repo.history", repo, {{"limit", 9}, {"cursor", "1"}})["commits"].back()["subject"],
            "change 0\x1funit");

  auto refs = data("repo.refs", repo);
  EXPECT_EQ(refs["head"], "main");
  EXPECT_EQ(refs["branches"], json(lines(git(repo, {"branch", "-a", "--format=%(refname:short)"}))));
  EXPECT_EQ(refs["tags"], json(lines(git(repo, {"tag", "--list"}))));
  EXPECT_EQ(refs["remotes"], json(lines(git(repo, {"remote", "-v"}))));
  EXPECT_EQ(refs["stashes"], json(lines(git(repo, {"stash", "list"}))));

  auto worktrees = data("worktree.list", repo)["worktrees"];
  // The count is asserted and not just expected, since the lines below index into the list. Git
  // lists the main worktree first.
  ASSERT_EQ(worktrees.size(), 2u);
  EXPECT_EQ(worktrees[0]["path"], repo.string());
  EXPECT_EQ(worktrees[0]["isMain"], true);
  EXPECT_EQ(worktrees[1]["branch"], "feature");
  EXPECT_EQ(worktrees[1]["lockedReason"], "busy agent");
  // The worktree list shortens hashes to 12 digits, unlike the full hashes in history and commit
  // details.
  EXPECT_EQ(worktrees[1]["headSha"], git(repo, {"rev-parse", "feature"}).substr(0, 12));

  auto subs = data("submodule.status", repo)["submodules"];
  // Each line of git's submodule status starts with one state character, a blank when in step, so
  // the 40-digit hash begins at position 1.
  auto oracle = lines(git(repo, {"submodule", "status", "--recursive"}));
  ASSERT_EQ(subs.size(), oracle.size());
  EXPECT_EQ(subs[0]["path"], "sub");
  EXPECT_EQ(subs[0]["commit"], oracle[0].substr(1, 40));

  auto changes = data("worktree.changes", repo);
  // A file with both staged and further changes appears in both lists, each time with the full
  // two-character status.
  EXPECT_EQ(changes["staged"], (json::array({{{"path", "a.txt"}, {"status", "MM"}}})));
  EXPECT_EQ(changes["unstaged"], (json::array({{{"path", "a.txt"}, {"status", "MM"}}})));
  EXPECT_EQ(changes["untracked"], (json::array({{{"path", "new.txt"}, {"status", "??"}}})));

  // HEAD is the submodule commit, so its parent is the one that added the path with blanks. That
  // path must come back without quotes here.
  const std::string blank_commit = git(repo, {"rev-parse", "HEAD~1"}).substr(0, 40);
  auto details = data("commit.details", repo, {{"commit", blank_commit}});
  EXPECT_EQ(details["files"], (json::array({{{"path", "dir with blank/file name.txt"}, {"status", "A"}}})));
  EXPECT_EQ(details["commit"]["message"], "blank path");
  EXPECT_EQ(details["commit"]["parents"], json::array({git(repo, {"rev-parse", "HEAD~2"}).substr(0, 40)}));
  EXPECT_EQ(failure("commit.details", repo, json::object()).data->at("details"), "missing commit");

  auto diff = data("diff.text", repo, {{"base", "HEAD~2"}, {"head", "HEAD~1"}, {"path", "dir with blank"}});
  EXPECT_EQ(diff["diff"], git(repo, {"diff", "--no-ext-diff", "--no-textconv", "--no-color", "HEAD~2", "HEAD~1", "--",
                                     "dir with blank"}));
  // A path equal to the repository root, even with a trailing slash, means no path limit and is
  // reported as null.
  EXPECT_EQ(data("diff.text", repo, {{"path", repo.string() + "/"}})["path"], nullptr);

  auto reflog = data("repo.reflog", repo, {{"refName", "main"}, {"limit", 3}});
  std::vector<std::string> moved;
  // Reflog entries give only the commit a ref moved to. The old commit of an entry is the new
  // commit of the entry after it, so the last one on the page has none and shows "".
  for (const auto& e : reflog["entries"]) moved.push_back(e["newCommit"]);
  EXPECT_EQ(moved, lines(git(repo, {"reflog", "show", "--format=%H", "-n3", "main"})));
  EXPECT_EQ(reflog["entries"][0]["oldCommit"], moved[1]);
  EXPECT_EQ(reflog["entries"][2]["oldCommit"], "");
  // A refName of the wrong type is treated as absent and falls back to HEAD; the other key "ref"
  // is not consulted.
  EXPECT_EQ(data("repo.reflog", repo, {{"refName", 7}, {"ref", "main"}})["refName"], "HEAD");
  // A ref that starts with a dash could be read by git as an option. It is refused with -32602,
  // where a git command that fails gives 10010.
  EXPECT_EQ(failure("repo.reflog", repo, {{"refName", "--output=x"}}).code, -32602);

  auto status = data("repo.status", repo);
  // Without a branch header, porcelain output has one line per changed path, here a.txt and
  // new.txt.
  EXPECT_EQ(status["changedFiles"], lines(git(repo, {"status", "--porcelain=v1"})).size());
  EXPECT_EQ(status["branch"], "main");

  // The error names rev-parse and not a ref listing: finding the top level is the step that fails
  // for a directory that does not exist.
  auto unreadable = failure("repo.refs", t.dir.path / "nowhere", json::object());
  EXPECT_EQ(unreadable.code, 10010);
  EXPECT_EQ(unreadable.data->at("command"), json::array({"git", "-C", "<repoPath>", "rev-parse", "--show-toplevel"}));
}

// Each configuration would run a program that leaves a marker file; the answers must equal a
// clean twin's and the marker must never appear.
TEST(ReadTools, RunNothingARepositoryConfigured) {
  ostrel::testing::TempDir dir;
  const fs::path marker = dir.path / "marker";
  const fs::path script = dir.path / "evil.sh";
  // The closing "cat" copies input to output, so as a filter the script would leave content
  // unchanged. The marker file, not damaged output, is what gives a run away.
  write(script, "#!/bin/sh\ntouch " + marker.string() + "\ncat\n");
  fs::permissions(script, fs::perms::owner_all);
  struct Case {
    // Settings to put into the hostile repository, paired with attributes, since filters, text
    // conversion and merge drivers take effect only on files whose attributes name them.
    std::vector<std::pair<std::string, std::string>> config;
    std::string attributes;
    // The configuration is the submodule's own (".git/modules/sub/config"), the attributes its.
    bool in_submodule = false;
  } cases[] = {
      {{{"core.fsmonitor", script.string()}}, ""},
      {{{"diff.external", script.string()}}, ""},
      {{{"diff.evil.textconv", script.string()}}, "*.txt diff=evil\n"},
      {{{"filter.evil.clean", script.string()},
        {"filter.evil.smudge", script.string()},
        {"filter.evil.required", "true"}},
       "*.txt filter=evil\n"},
      {{{"filter.evil.process", script.string()}}, "*.txt filter=evil\n"},
      {{{"gpg.program", script.string()}, {"log.showSignature", "true"}}, ""},
      {{{"merge.evil.driver", script.string() + " %A %O %B"}}, "*.txt merge=evil\n"},
      {{{"core.pager", script.string()},
        {"core.editor", script.string()},
        {"credential.helper", script.string()},
        {"core.sshCommand", script.string()}},
       ""},
      {{{"core.fsmonitor", script.string()}, {"filter.evil.clean", script.string()}}, "", true},
  };
  // The submodule's source, with attributes that pick the filter its own configuration defines.
  const fs::path source = dir.path / "source";
  // The attributes name a filter that has no definition in this repository, so adding files here
  // runs nothing. The definition comes later, in the submodule's own configuration.
  git(dir.path, {"init", "-q", "-b", "main", source.string()});
  write(source / ".gitattributes", "*.txt filter=evil\n");
  write(source / "s.txt", "a\n");
  git(source, {"add", "."});
  git(source, {"commit", "-q", "-m", "sub"});
  // Builds one repository; a null case means no attributes file and no settings. The settings are
  // written last, after the commits and the final edit, so that building it cannot run the script
  // and leave the marker before a tool is called.
  auto build = [&](const fs::path& repo, const Case* hostile) {
    git(dir.path, {"init", "-q", "-b", "main", repo.string()});
    write(repo / "a.txt", "one\n");
    if (hostile) write(repo / ".gitattributes", hostile->attributes);
    git(repo, {"add", "."});
    git(repo, {"commit", "-q", "-m", "one"});
    // Both sides change the file: merging them asks the merge driver.
    git(repo, {"checkout", "-q", "-b", "other"});
    write(repo / "a.txt", "other\n");
    git(repo, {"commit", "-q", "-am", "other"});
    git(repo, {"checkout", "-q", "main"});
    write(repo / "a.txt", "mine\n");
    git(repo, {"commit", "-q", "-am", "mine"});
    if (hostile && hostile->in_submodule) {
      // Git by default refuses to clone a submodule over the file transport, so it is allowed for
      // this one command.
      git(repo, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", source.string(), "sub"});
      git(repo, {"commit", "-q", "-m", "sub"});
      // Same size, other content (its status hashes it again), and a file it does not track.
      write(repo / "sub" / "s.txt", "b\n");
      write(repo / "sub" / "new.txt", "n\n");
    }
    // An uncommitted edit gives status, changes and diff something to report.
    write(repo / "a.txt", "two\n");
    if (hostile) {
      // Git keeps a submodule's configuration inside the parent's .git directory, so the file is
      // named with "-f" instead of running git in the submodule.
      const fs::path sub_config = repo / ".git" / "modules" / "sub" / "config";
      for (const auto& [key, value] : hostile->config) {
        if (hostile->in_submodule) git(repo, {"config", "-f", sub_config.string(), key, value});
        else git(repo, {"config", key, value});
      }
    }
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path clean = dir.path / ("clean" + std::to_string(n)),
                   hostile = dir.path / ("hostile" + std::to_string(n));
    // The number keeps directories of different cases apart; "clean0" is used again after the
    // loop.
    ++n;
    // The clean twin of a submodule case has the same submodule, without its configuration.
    const Case twin{{}, "", c.in_submodule};
    // A submodule case compares with a repository that has the same submodule and empty settings;
    // in the others the clean side has no attributes file at all.
    build(clean, c.in_submodule ? &twin : nullptr);
    build(hostile, &c);
    for (const char* tool : {"repo.status", "worktree.changes", "diff.text", "repo.history"}) {
      auto a = data(tool, clean), b = data(tool, hostile);
      if (std::string(tool) == "repo.history") {
        // The hostile side has an extra .gitattributes in its commits and the two are built at
        // different moments, so hashes and times cannot match. Subjects and the other fields must.
        for (auto& commit : a["commits"]) commit.erase("hash"), commit.erase("shortHash"), commit.erase("authorTime");
        for (auto& commit : b["commits"]) commit.erase("hash"), commit.erase("shortHash"), commit.erase("authorTime");
      }
      // For the diff it is enough that the uncommitted line "two" shows as added, which proves
      // that a real text diff came back.
      if (std::string(tool) != "diff.text") EXPECT_EQ(a, b) << tool << " " << c.config[0].first;
      else EXPECT_NE(b["diff"].get<std::string>().find("+two"), std::string::npos) << c.config[0].first;
    }
    // The result is dropped: data itself fails the test on an error, and the marker check below
    // covers programs that were run.
    data("commit.details", hostile, {{"commit", "HEAD"}});
    // Both branches changed a.txt from the same base, so it must be predicted as a conflict even
    // where the attributes hand the file to a merge driver.
    const json preflight = data("repo.conflictPreflight", hostile, {{"targetRef", "other"}});
    EXPECT_EQ(preflight["conflictingPaths"],
              data("repo.conflictPreflight", clean, {{"targetRef", "other"}})["conflictingPaths"])
        << c.config[0].first;
    EXPECT_EQ(preflight["conflictingPaths"], json::array({"a.txt"})) << c.config[0].first;
    for (const char* tool :
         {"repo.brief", "repo.refs", "repo.branchStack", "repo.reflog", "worktree.list", "submodule.status"})
      data(tool, hostile);
    if (c.in_submodule) {
      auto a = data("submodule.status", clean), b = data("submodule.status", hostile);
      EXPECT_EQ(a, b);
      // The two answers could also be equal by both being empty, so the submodule has to appear by
      // name.
      EXPECT_NE(b.dump().find("sub"), std::string::npos) << b.dump();
    }
    // Checked once per case after the tools have run, so a marker is reported with the first
    // setting of the case that caused it.
    EXPECT_FALSE(fs::exists(marker)) << c.config[0].first;
  }

  // Revisions and paths that git could read as options or pathspec magic.
  const fs::path repo = dir.path / "clean0";
  // As an option to git diff, "--output" would create the named file. The value is refused before
  // that, and the marker is used as the target so that a written file would be noticed.
  EXPECT_EQ(failure("diff.text", repo, {{"base", "--output=" + marker.string()}}).code, -32602);
  EXPECT_EQ(failure("commit.details", repo, {{"commit", "--output=" + marker.string()}}).code, -32602);
  // Read as pathspec magic, this would match a.txt and show its edit. The empty diff shows it was
  // taken as a literal file name that matches nothing.
  EXPECT_EQ(data("diff.text", repo, {{"path", ":(glob)*"}})["diff"], "");
  EXPECT_EQ(data("diff.text", repo, {{"path", "--output=x"}})["diff"], "");
  EXPECT_FALSE(fs::exists(marker));
  // Had "--output=x" been read as an option, git would have written its diff to a file of that
  // name in the repository.
  EXPECT_FALSE(fs::exists(repo / "x"));
}

// The prediction against git's own merge of the same two commits.
TEST(ReadTools, ConflictPreflightAgreesWithGitsMerge) {
  ostrel::testing::TempDir dir;
  const fs::path repo = dir.path / "repo";
  git(dir.path, {"init", "-q", "-b", "main", repo.string()});
  write(repo / "shared.txt", "base\n");
  // One side edits the first of seven lines and the other the last, so git merges this file by
  // itself; shared.txt is the only true conflict.
  write(repo / "merged.txt", "1\n2\n3\n4\n5\n6\n7\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "base"});
  // Both branches are made at the base commit, before main moves. "behind" never moves again, so
  // it stays an ancestor of main.
  git(repo, {"branch", "other"});
  git(repo, {"branch", "behind"});
  write(repo / "shared.txt", "ours\n");
  write(repo / "merged.txt", "1 ours\n2\n3\n4\n5\n6\n7\n");
  git(repo, {"commit", "-q", "-am", "ours"});
  git(repo, {"checkout", "-q", "other"});
  write(repo / "shared.txt", "theirs\n");
  write(repo / "merged.txt", "1\n2\n3\n4\n5\n6\n7 theirs\n");
  write(repo / "added only here.txt", "new\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "theirs"});
  // An orphan branch starts without a parent, so its commit has no common ancestor with main even
  // though the files are the same.
  git(repo, {"checkout", "-q", "--orphan", "lonely"});
  git(repo, {"commit", "-q", "-m", "root"});
  git(repo, {"checkout", "-q", "main"});
  // Branches from the base and adds one new file, so it has diverged from main without touching
  // what main changed.
  git(repo, {"branch", "clean", "behind"});
  git(repo, {"checkout", "-q", "clean"});
  write(repo / "elsewhere.txt", "x\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "elsewhere"});
  git(repo, {"checkout", "-q", "main"});

  // Returns the conflicting paths git itself finds for two commits; for a clean merge there is
  // only the tree id and the list is empty.
  auto oracle = [&](const std::string& a, const std::string& b) {
    ProcessRun run;
    run.argv = {"git", "-C", repo.string(), "merge-tree", "--write-tree", "--name-only", a, b};
    // The tree id, the conflicted paths, then an empty line and git's messages.
    std::istringstream in(run_process(run).out);
    std::string line;
    // The first line is the tree id and must be read away, or it would be taken for a path.
    std::getline(in, line);
    std::vector<std::string> paths;
    while (std::getline(in, line) && !line.empty()) paths.push_back(line);
    return paths;
  };
  struct Case {
    const char* target;
    const char* status;
  } cases[] = {{"other", "conflicts"},
               {"clean", "clean-merge"},
               {"behind", "already-up-to-date"},
               {"lonely", "unrelated-histories"}};
  for (const auto& c : cases) {
    auto payload = data("repo.conflictPreflight", repo, {{"targetRef", c.target}});
    EXPECT_EQ(payload["status"], c.status) << c.target;
    // The other two results are settled by the history alone, so there is no list of conflicts to
    // compare.
    if (std::string(c.status) == "conflicts" || std::string(c.status) == "clean-merge") {
      EXPECT_EQ(payload["conflictingPaths"], json(oracle("main", c.target))) << c.target;
    }
  }
  EXPECT_EQ(data("repo.conflictPreflight", repo, {{"targetRef", "other"}})["conflictingPaths"],
            json::array({"shared.txt"}));
  // With the refs the other way round, the current side is an ancestor of the target. That is a
  // fast-forward, where merging "behind" into main was already up to date.
  auto ff = data("repo.conflictPreflight", repo, {{"current", "behind"}, {"targetRef", "main"}});
  EXPECT_EQ(ff["status"], "fast-forward");
  EXPECT_EQ(ff["currentRef"], "behind");
  // A targetRef that is not a string counts as missing, and the similar key "target" does not
  // stand in for it.
  EXPECT_EQ(failure("repo.conflictPreflight", repo, {{"targetRef", 5}, {"target", "other"}}).data->at("details"),
            "repo.conflictPreflight requires targetRef");
  EXPECT_EQ(failure("repo.conflictPreflight", repo, {{"targetRef", "--output=x"}}).code, -32602);
  // The leading blank is not trimmed. The name gets past the argument check, and the failure comes
  // from git, hence 10010 and not -32602.
  EXPECT_EQ(failure("repo.conflictPreflight", repo, {{"targetRef", " other"}}).code, 10010);
  // The predictions must leave the checked-out branch without changes, staged or not.
  EXPECT_EQ(git(repo, {"status", "--porcelain"}), "");
}

TEST(ReadTools, RestorePointsComeFromTheRecordAndTheRunDirectoryIsOurs) {
  ostrel::testing::TempDir dir;
  const fs::path run_dir = dir.path / "run", repo = dir.path / "repo";
  ::setenv("OSTREL_RUN_DIR", run_dir.c_str(), 1);
  git(dir.path, {"init", "-q", "-b", "main", repo.string()});
  write(repo / "a.txt", "1\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "one"});
  const std::string before = lines(git(repo, {"rev-parse", "HEAD"}))[0];
  write(repo / "a.txt", "2\n");
  git(repo, {"commit", "-q", "-am", "two"});
  const std::string after = lines(git(repo, {"rev-parse", "HEAD"}))[0];

  // Nothing has been recorded yet, and a run directory that does not exist counts as zero restore
  // points, not as an error.
  EXPECT_EQ(data("quarn.latestRestorePoint", repo)["restoreCount"], 0);
  // Two files tied by the name "r1" make a restore point: this one maps the id to the repository's
  // path, and the JSON file in "rebase" holds the record.
  write(run_dir / "repos" / "r1.path", repo.string() + "\n");
  // Writes the whole record anew with only the undone flag changing. Its keys use underscores,
  // while the tool answers in camel case, such as createdAt for created_at.
  auto record = [&](bool undone) {
    write(run_dir / "rebase" / "r1.json", json{{"operation", "reset"},
                                               {"branch_ref", "refs/heads/main"},
                                               {"before_commit", before},
                                               {"after_commit", after},
                                               {"before_ref", "refs/ostrel/reset/1-x/before"},
                                               {"after_ref", "refs/ostrel/reset/1-x/after"},
                                               {"created_at", 42},
                                               {"undone", undone},
                                               {"upstream_ref", nullptr},
                                               {"reset_mode", "hard"},
                                               {"plan", nullptr}}
                                              .dump(2));
  };
  // Undo needs a record not yet undone and HEAD at the commit after the operation; redo needs an
  // undone record and HEAD at the commit before it. The other two pairings allow neither.
  struct Case {
    bool undone;
    std::string head;  // what HEAD points at
    bool can_undo, can_redo;
  } cases[] = {{false, after, true, false},
               {true, after, false, false},
               {true, before, false, true},
               {false, before, false, false}};
  for (const auto& c : cases) {
    record(c.undone);
    // The hard reset moves main to the commit the case asks for and adds a reflog movement, which
    // the timeline below picks up.
    git(repo, {"reset", "-q", "--hard", c.head});
    auto latest = data("quarn.latestRestorePoint", repo)["latestRestorePoint"];
    EXPECT_EQ(latest["canUndo"], c.can_undo) << c.undone << c.head;
    EXPECT_EQ(latest["canRedo"], c.can_redo) << c.undone << c.head;
    EXPECT_EQ(latest["repoId"], "r1");
    EXPECT_EQ(latest["metadata"]["createdAt"], 42);
    EXPECT_EQ(latest["metadata"]["resetMode"], "hard");
  }
  // Detaching keeps HEAD on the same commit but adds a checkout to the reflog, the newest event in
  // the timeline below.
  git(repo, {"checkout", "-q", "--detach"});
  EXPECT_EQ(data("quarn.restorePointDetails", repo)["restorePoint"]["canRedo"], false);

  // A trailing slash still names the run directory, and a limit of 0 still reports the one restore
  // point.
  EXPECT_EQ(data("quarn.restorePoints", repo, {{"runDir", run_dir.string() + "/"}, {"limit", 0}})["restoreCount"], 1);
  // The timeline puts the restore point among the reflog movements, newest first.
  auto timeline = data("safety.timeline", repo, {{"reflogLimit", 3}});
  // Three reflog movements plus one restore point make four events. The record's time of 42 is far
  // older than the real reflog times, so it comes last.
  ASSERT_EQ(timeline["eventCount"], 4);
  EXPECT_EQ(timeline["events"][3]["source"], "restore_point");  // created at second 42
  EXPECT_EQ(timeline["events"][0]["source"], "reflog");
  EXPECT_EQ(timeline["events"][0]["severity"], "info");     // the checkout above
  EXPECT_EQ(timeline["events"][1]["severity"], "warning");  // the reset before it
  EXPECT_GT(timeline["events"][0]["occurredAtUnix"].get<std::int64_t>(), 1700000000);
  // The id of a restore event is made of the repository id and the creation time, here "r1" and
  // 42.
  auto details = data("safety.eventDetails", repo, {{"eventId", "restore:r1:42"}});
  EXPECT_EQ(details["eventFound"], true);
  EXPECT_EQ(details["event"]["restorePoint"]["repoId"], "r1");
  // An unknown id is a normal answer with a null event, whereas an unknown ref in the next call is
  // an error from git.
  EXPECT_EQ(data("safety.eventDetails", repo, {{"eventId", "nothing"}})["event"], nullptr);
  EXPECT_EQ(failure("safety.timeline", repo, {{"refName", "no-such-branch"}}).code, 10010);

  // Even the parent of the run directory is refused, so a caller cannot have records read from a
  // place of its choice.
  const auto refused = failure("quarn.restorePoints", repo, {{"runDir", dir.path.string()}});
  EXPECT_EQ(refused.code, -32602);
  EXPECT_EQ(refused.data->at("details"), "runDir must be the Ostrel run directory");
  ::unsetenv("OSTREL_RUN_DIR");
}

}  // namespace
}  // namespace ostrel::mcp_sidecar::localgit
