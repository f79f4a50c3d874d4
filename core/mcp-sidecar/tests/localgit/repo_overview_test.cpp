// The overview tools against git on real repositories: the brief, the subtree scope and the
// branch stack must report what git itself reports for the same repository.
#include <gtest/gtest.h>

#include <fstream>

#include "localgit/read_tools.h"
#include "localgit/repo_overview.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/sidecar.h"

namespace ostrel::mcp_sidecar::localgit {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using testing::git;

// Runs git through the shared helper and strips the newline or carriage return at the end, so the
// output can be compared directly with a JSON string. Spaces and tabs stay, which the "2\t2"
// comparison of rev-list counts relies on.
std::string trimmed_git(const fs::path& repo, std::vector<std::string> args) {
  std::string out = git(repo, std::move(args));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

using testing::write;

// Writes, stages and commits one file. The commit takes the whole index, so anything a test staged
// earlier goes in too. The author goes in through -c user.name for this one command, which lets a
// test give commits different authors without touching the repository's configuration.
void commit(const fs::path& repo, const std::string& file, const std::string& text, const std::string& subject,
            const std::string& author = "Tester") {
  write(repo / file, text);
  git(repo, {"add", "--", file});
  git(repo, {"-c", "user.name=" + author, "commit", "-q", "-m", subject});
}

// Runs a tool in process and returns the "data" member of its payload. The name must be a known
// tool, because the lookup is dereferenced unchecked. A tool error is recorded as a test failure
// and yields a null json, so the test runs on; callers that index deep into the reply first assert
// that it is an object.
json call(const char* tool, const fs::path& repo, json args = json::object()) {
  auto outcome = local_tool_payload(*tools::tool_from_name(tool), args, repo.string());
  if (auto* error = std::get_if<protocol::JsonRpcError>(&outcome)) {
    ADD_FAILURE() << tool << ": " << error->message;
    return nullptr;
  }
  return std::get<json>(outcome)["data"];
}

// work clones origin; origin then gains two commits and work one of its own (1 ahead, 2 behind).
struct Diverged {
  // Must stay the first member: the paths below are initialised from dir.path, and members are
  // initialised in declaration order.
  ostrel::testing::TempDir dir;
  fs::path origin = dir.path / "origin.git", seed = dir.path / "seed", work = dir.path / "work";
  Diverged() {
    git(dir.path, {"init", "-q", "-b", "main", seed.string()});
    commit(seed, "a.txt", "a\n", "feat(core): first");
    // The origin is bare because git by default refuses a push to the branch that is checked out
    // in a non-bare repository, and seed pushes main here later.
    git(dir.path, {"clone", "-q", "--bare", seed.string(), origin.string()});
    // work has to be cloned before seed commits again; a later clone would already hold "second"
    // and "third" and would not be behind.
    git(dir.path, {"clone", "-q", origin.string(), work.string()});
    commit(seed, "b.txt", "b\n", "fix: second");
    commit(seed, "c.txt", "c\n", "third, plain");
    git(seed, {"push", "-q", origin.string(), "main"});
    // Moves origin/main in work but leaves the local main where it was. Without this fetch work
    // would not know of the two new commits and would count 0 behind.
    git(work, {"fetch", "-q"});
    commit(work, "w.txt", "w\n", "Local work");
  }
};

TEST(RepoBrief, AgreesWithGitOnADivergedDirtyRepository) {
  Diverged d;
  // A submodule at another commit than recorded, two stashes, and each kind of change.
  git(d.work, {"submodule", "add", "-q", d.origin.string(), "sub"});
  // submodule add has already staged .gitmodules and the sub entry, so no git add is needed. This
  // is the second commit that origin lacks, after "Local work".
  git(d.work, {"commit", "-q", "-m", "chore: add sub"});
  // The commit just made records origin's tip, "third, plain"; stepping sub back to "fix: second"
  // makes it differ from that record, which git status also shows as an unstaged change of sub.
  git(d.work / "sub", {"checkout", "-q", "HEAD~1"});
  for (int i = 0; i < 2; ++i) {
    // Each pass has to dirty a tracked file again, since git stash restores a.txt and makes no
    // entry when there is nothing to save.
    write(d.work / "a.txt", "stash " + std::to_string(i) + "\n");
    git(d.work, {"stash", "-q"});
  }
  write(d.work / "staged.txt", "s\n");
  git(d.work, {"add", "staged.txt"});
  write(d.work / "a.txt", "edited\n");
  write(d.work / "new.txt", "n\n");

  json brief = call("repo.brief", d.work);
  ASSERT_TRUE(brief.is_object());
  const json& head = brief["head"];
  EXPECT_EQ(head["branch"], "main");
  EXPECT_EQ(head["upstream"], "origin/main");
  EXPECT_EQ(head["detached"], false);
  EXPECT_EQ(head["sha"], trimmed_git(d.work, {"rev-parse", "--short", "HEAD"}));
  // Checks the fixture before the tool: the left count is what HEAD alone has (Local work, chore:
  // add sub), the right what the upstream alone has (second, third).
  EXPECT_EQ(trimmed_git(d.work, {"rev-list", "--left-right", "--count", "HEAD...@{u}"}), "2\t2");
  EXPECT_EQ(head["ahead"], 2);
  EXPECT_EQ(head["behind"], 2);
  // staged.txt is the staged path, a.txt and the moved submodule are the two unstaged ones, and
  // new.txt is the untracked one.
  EXPECT_EQ(brief["workingTree"],
            json({{"clean", false}, {"conflicted", 0}, {"staged", 1}, {"unstaged", 2}, {"untracked", 1}}))
      << git(d.work, {"status", "--porcelain=v1"});
  EXPECT_EQ(brief["stashes"], 2);
  EXPECT_EQ(brief["submodules"]["total"], 1);
  EXPECT_EQ(brief["submodules"]["drifted"], 1);
  ASSERT_EQ(brief["submodules"]["attention"].size(), 1u);
  EXPECT_EQ(brief["submodules"]["attention"][0]["path"], "sub");
  EXPECT_EQ(brief["operationInProgress"], nullptr);
  // Newest first, as git log lists them; 2 of 4 subjects are conventional.
  ASSERT_EQ(brief["recentCommits"].size(), 3u + 0u + 1u - 1u + 0u);
  EXPECT_EQ(brief["recentCommits"][0]["subject"], "chore: add sub");
  EXPECT_EQ(brief["recentCommits"][0]["sha"], trimmed_git(d.work, {"rev-parse", "--short", "HEAD"}));
  // The history of work is "feat(core): first", "Local work" and "chore: add sub"; two of these
  // three fit the convention, and 2/3 is reported rounded to two decimals.
  EXPECT_EQ(brief["conventions"]["conventionalCommitRatio"], 0.67);
  EXPECT_EQ(brief["conventions"]["defaultBranch"], "main");
  EXPECT_EQ(
      brief["hints"],
      json(
          {"Branch is 2 commit(s) behind its upstream; run repo.conflictPreflight before recommending a merge or rebase.",
           "1 submodule(s) need attention; call submodule.status for details."}));
}

TEST(RepoBrief, UnbornDetachedAndStoppedMerge) {
  ostrel::testing::TempDir dir;
  fs::path empty = dir.path / "empty";
  git(dir.path, {"init", "-q", "-b", "main", empty.string()});
  // HEAD names main before the first commit, but no such ref exists yet. So the branch name is
  // known while the sha and the default branch are null, and with no commits to divide by the
  // ratio is null rather than 0.
  json unborn = call("repo.brief", empty);
  EXPECT_EQ(unborn["head"]["branch"], "main");
  EXPECT_EQ(unborn["head"]["sha"], nullptr);
  EXPECT_EQ(unborn["recentCommits"], json::array());
  EXPECT_EQ(unborn["conventions"]["conventionalCommitRatio"], nullptr);
  EXPECT_EQ(unborn["conventions"]["defaultBranch"], nullptr);
  EXPECT_EQ(unborn["workingTree"]["clean"], true);

  // A merge stopped on a conflict, then HEAD detached: the hints keep their order and stop at three.
  fs::path repo = dir.path / "r";
  git(dir.path, {"init", "-q", "-b", "main", repo.string()});
  commit(repo, "x.txt", "base\n", "base");
  git(repo, {"checkout", "-q", "-b", "side"});
  // side and main both rewrite the single line of x.txt from the same base, so the merge below
  // cannot resolve by itself.
  commit(repo, "x.txt", "side\n", "side");
  git(repo, {"checkout", "-q", "main"});
  commit(repo, "x.txt", "main\n", "main");
  EXPECT_THROW(git(repo, {"merge", "-q", "side"}), std::exception);  // stops on the conflict
  json merging = call("repo.brief", repo);
  EXPECT_EQ(merging["operationInProgress"], "merge");
  EXPECT_EQ(merging["workingTree"]["conflicted"], 1);
  // An unmerged path counts as conflicted and not as staged as well.
  EXPECT_EQ(merging["workingTree"]["staged"], 0);
  EXPECT_EQ(merging["hints"][0], "Working tree has 1 conflicted path(s); resolve them before proposing operations.");
  EXPECT_EQ(merging["hints"][1], "A merge is in progress; finish or abort it before proposing new operations.");
  // Aborting clears both the conflict and the merge state, so that the detached HEAD is the one
  // thing left to hint at. HEAD~1 is then the "base" commit.
  git(repo, {"merge", "--abort"});
  git(repo, {"checkout", "-q", "--detach", "HEAD~1"});
  json detached = call("repo.brief", repo);
  EXPECT_EQ(detached["head"]["detached"], true);
  EXPECT_EQ(detached["head"]["branch"], nullptr);
  EXPECT_EQ(detached["hints"], json({"HEAD is detached; create a branch before proposing history changes."}));
}

TEST(RepoBrief, RecentCommitCountArgument) {
  ostrel::testing::TempDir dir;
  fs::path repo = dir.path / "r";
  git(dir.path, {"init", "-q", "-b", "main", repo.string()});
  // 22 commits are more than the largest count the tool returns, so a result of 20 shows the cap
  // and not the end of the history. Empty commits spare the test from writing files.
  for (int i = 0; i < 22; ++i) git(repo, {"commit", "-q", "--allow-empty", "-m", "c" + std::to_string(i)});
  // Integers from zero up are brought into 1 to 20, so 0 gives 1 and 50 gives 20. A string, a
  // negative number or a fraction falls back to the default of 10; -3 is not raised to 1.
  const std::pair<json, std::size_t> cases[] = {{0, 1},   {3, 3},    {50, 20},     {"7", 10},
                                                {-3, 10}, {2.5, 10}, {nullptr, 10}};
  for (const auto& [value, expected] : cases) {
    // A null case stands for leaving the argument out, not for sending a null.
    json args = value.is_null() ? json::object() : json{{"recentCommits", value}};
    EXPECT_EQ(call("repo.brief", repo, args)["recentCommits"].size(), expected) << value.dump();
  }
}

TEST(RepoBrief, ConventionalSubjects) {
  // The type is 1 to 12 lowercase letters: the 12-letter one passes, the 13-letter one fails, as
  // do a capital and a digit. The scope may be empty but must be closed, and the text after the
  // colon must not be blank.
  const std::pair<const char*, bool> cases[] = {
      {"feat(api)!: add x", true}, {"fix: y", true},          {"chore(): z", true},   {"Feat: x", false},
      {"feat x", false},           {"feat:   ", false},       {"feat(api: x", false}, {"abcdefghijklm: x", false},
      {"feat2: x", false},         {"abcdefghijkl: x", true}, {"(scope): x", false},  {"feat(: x", false}};
  for (const auto& [subject, expected] : cases) EXPECT_EQ(is_conventional_subject(subject), expected) << subject;
}

TEST(RepoScope, ChangesCommitsChurnAndOwnersOfOneSubtree) {
  ostrel::testing::TempDir dir;
  fs::path repo = dir.path / "r";
  git(dir.path, {"init", "-q", "-b", "main", repo.string()});
  commit(repo, "packages/api/a.txt", "a\n", "api one", "Ann");
  commit(repo, "packages/api/b.txt", "b\n", "api two", "Ann");
  commit(repo, "packages/web/w.txt", "w\n", "web", "Bob");
  commit(repo, "packages/api/c.txt", "c\n", "api three", "Cid");
  write(
      repo / ".github" / "CODEOWNERS",
      "* team-all\n/packages/ team-pkg\n# packages/api team-comment\npackages/api/** team-api\npackages/ap team-x\n*.js team-js\npackages/api\n");
  // Present to show that .github/CODEOWNERS takes precedence over one in the root. Both files are
  // uncommitted but lie outside the scope, so they do not add to its change count.
  write(repo / "CODEOWNERS", "* never-read\n");
  write(repo / "packages" / "api" / "a.txt", "changed\n");
  write(repo / "packages" / "api" / "new.txt", "n\n");
  write(repo / "packages" / "web" / "w.txt", "outside the scope\n");

  // The blanks and outer slashes are trimmed before use, hence the plain "packages/api" in the
  // reply.
  json scope = call("repo.scope", repo, {{"path", " /packages/api/ "}});
  ASSERT_TRUE(scope.is_object());
  EXPECT_EQ(scope["scope"], "packages/api");
  EXPECT_EQ(scope["workingTree"]["changed"], 2) << git(repo, {"status", "--porcelain=v1", "--", "packages/api"});
  EXPECT_EQ(scope["workingTree"]["entries"], json({{{"path", "packages/api/a.txt"}, {"status", "M"}},
                                                   {{"path", "packages/api/new.txt"}, {"status", "??"}}}));
  EXPECT_EQ(scope["workingTree"]["truncated"], false);
  ASSERT_EQ(scope["recentCommits"].size(), 3u);
  EXPECT_EQ(scope["recentCommits"][0]["subject"], "api three");
  // Ann's two commits and Cid's one touch the subtree; Bob's touches packages/web and is left out.
  // 90 days is the window when churnDays is not given.
  EXPECT_EQ(scope["churn"], json({{"authors", 2}, {"commits", 3}, {"days", 90}}));
  EXPECT_EQ(scope["owners"], json({{"matchedPattern", "packages/api/**"},
                                   {"matching", "simplified-prefix (last match wins)"},
                                   {"owners", {"team-api"}},
                                   {"source", ".github/CODEOWNERS"}}));
  EXPECT_EQ(scope["hints"],
            json({"2 path(s) under packages/api have uncommitted changes; inspect them before proposing operations.",
                  "Changes under packages/api are owned by team-api per CODEOWNERS; mention them in proposals."}));

  // 25 changes are cut to 20 entries; a window of 0 days counts as one.
  for (int i = 0; i < 23; ++i) write(repo / "packages" / "api" / ("n" + std::to_string(i) + ".txt"), "x\n");
  json many = call("repo.scope", repo, {{"path", "packages/api"}, {"churnDays", 0}});
  EXPECT_EQ(many["workingTree"]["changed"], 25);
  EXPECT_EQ(many["workingTree"]["entries"].size(), 20u);
  EXPECT_EQ(many["workingTree"]["truncated"], true);
  EXPECT_EQ(many["churn"]["days"], 1);

  // Without any CODEOWNERS file there are no owners.
  fs::remove_all(repo / ".github");
  fs::remove(repo / "CODEOWNERS");
  EXPECT_EQ(call("repo.scope", repo, {{"path", "packages/web"}})["owners"], nullptr);
}

// A committed CODEOWNERS that links out of the repository is never read, so a file elsewhere on
// the machine (here a canary secret) cannot come back in the hints; one linking inside is read.
TEST(RepoScope, CodeOwnersLinkingOutOfTheRepositoryIsNotRead) {
  ostrel::testing::TempDir dir;
  fs::path repo = dir.path / "r";
  git(dir.path, {"init", "-q", "-b", "main", repo.string()});
  write(dir.path / "secret", "* aws_secret_access_key = canary\n");
  commit(repo, "packages/api/a.txt", "a\n", "api");
  fs::create_directories(repo / ".github");
  fs::create_symlink(dir.path / "secret", repo / ".github" / "CODEOWNERS");
  fs::create_symlink("../../secret", repo / "CODEOWNERS");
  git(repo, {"add", "-A"});
  git(repo, {"commit", "-q", "-m", "owners"});
  json scope = call("repo.scope", repo, {{"path", "packages/api"}});
  EXPECT_EQ(scope["owners"], nullptr);
  // Searches the whole reply and not just the owners, because owner names are also worked into the
  // hint texts.
  EXPECT_EQ(scope.dump().find("canary"), std::string::npos) << scope.dump();

  // This link's target is relative to docs/ and stays inside the repository. The two refused links
  // are still in place, so this also shows that a refused candidate does not end the search.
  write(repo / "docs" / "owners.txt", "* team-docs\n");
  fs::create_symlink("owners.txt", repo / "docs" / "CODEOWNERS");
  EXPECT_EQ(call("repo.scope", repo, {{"path", "packages/api"}})["owners"]["owners"], json({"team-docs"}));
}

TEST(RepoScope, PathArgumentRefusals) {
  ostrel::testing::TempDir dir;
  fs::path repo = dir.path / "r";
  git(dir.path, {"init", "-q", "-b", "main", repo.string()});
  // A directory whose name merely starts with two dots is legal; the refusal applies to a path
  // component that is exactly "..".
  commit(repo, "..config/x", "x\n", "odd name");
  struct Case {
    json path;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {{nullptr, "path is required"},
                        {5, "path is required"},
                        {"   ", "path is required"},
                        {"a/../b", "path must be repository-relative without '..'"},
                        {"..", "path must be repository-relative without '..'"},
                        {"..config", nullptr}};
  for (const auto& c : cases) {
    json args = c.path.is_null() ? json::object() : json{{"path", c.path}};
    auto outcome = local_tool_payload(*tools::tool_from_name("repo.scope"), args, repo.string());
    // Accepted cases leave the loop here, since there is no error to take from the outcome.
    if (!c.message) {
      EXPECT_TRUE(std::holds_alternative<json>(outcome)) << c.path.dump();
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<protocol::JsonRpcError>(outcome)) << c.path.dump();
    const auto& error = std::get<protocol::JsonRpcError>(outcome);
    // The JSON-RPC code for invalid params.
    EXPECT_EQ(error.code, -32602);
    EXPECT_EQ(error.message, c.message);
  }
  auto missing = std::get<protocol::JsonRpcError>(
      local_tool_payload(*tools::tool_from_name("repo.scope"), json::object(), repo.string()));
  ASSERT_TRUE(missing.data);
  EXPECT_EQ((*missing.data)["hint"], "Pass a repository-relative subtree, e.g. {\"path\": \"packages/api\"}.");
}

TEST(RepoBranchStack, BaseUpstreamRelatedBranchesAndRisk) {
  Diverged d;
  // On main: the local main is skipped, origin/main is the base; main diverged from its upstream.
  json on_main = call("repo.branchStack", d.work);
  ASSERT_TRUE(on_main.is_object());
  EXPECT_EQ(on_main["current"]["ref"], "refs/heads/main");
  EXPECT_EQ(on_main["current"]["commit"], trimmed_git(d.work, {"rev-parse", "HEAD"}));
  EXPECT_EQ(on_main["current"]["ahead"], 1);
  EXPECT_EQ(on_main["current"]["behind"], 2);
  EXPECT_EQ(on_main["upstream"]["ref"], "origin/main");
  EXPECT_EQ(on_main["base"]["ref"], "refs/remotes/origin/main");
  EXPECT_EQ(on_main["base"]["label"], "origin/main");
  // The same numbers as against the upstream, because here the base and the upstream are the same
  // ref.
  EXPECT_EQ(on_main["base"]["distance"], json({{"aheadFromBase", 1}, {"behindBase", 2}}));
  EXPECT_EQ(on_main["risk"], "high");
  EXPECT_EQ(on_main["summary"], "main diverged from origin/main");
  EXPECT_EQ(on_main["networkFetchPerformed"], false);

  // On feature (from main, one commit ahead, no upstream): main is the base; one branch tracks
  // feature, one sits at feature's commit, one tracks the base, one is unrelated.
  git(d.work, {"checkout", "-q", "-b", "feature"});
  commit(d.work, "f.txt", "f\n", "feature work");
  // at-tip has no commits of its own, 0 ahead and 0 behind, yet is reported as descending from
  // feature: an equal commit counts as a descendant.
  git(d.work, {"branch", "at-tip"});
  git(d.work, {"branch", "follower", "main"});
  git(d.work, {"branch", "--set-upstream-to=feature", "follower"});
  git(d.work, {"branch", "sibling", "main"});
  git(d.work, {"branch", "--set-upstream-to=main", "sibling"});
  // Starting from a remote branch, git by default makes origin/main the upstream of loner. That is
  // neither feature nor the base, the local main, so loner must not appear among the related
  // branches.
  git(d.work, {"branch", "loner", "origin/main"});
  json stack = call("repo.branchStack", d.work);
  EXPECT_EQ(stack["base"]["ref"], "refs/heads/main");
  EXPECT_EQ(stack["upstream"], nullptr);
  // Keyed by label, so the comparison ignores the order of the list and still fails on an extra or
  // a missing branch.
  json relations = json::object();
  for (const auto& r : stack["related"]) relations[r["label"].get<std::string>()] = r["relation"];
  EXPECT_EQ(relations,
            json({{"at-tip", "descends-from-current"}, {"follower", "tracks-current"}, {"sibling", "shares-base"}}));
  for (const auto& r : stack["related"]) {
    // The left count is what the related branch alone has, the right what feature alone has. For
    // follower, which sits at main, git prints 0 and 1: nothing ahead, one behind.
    auto counts = trimmed_git(
        d.work, {"rev-list", "--left-right", "--count", r["ref"].get<std::string>() + "...refs/heads/feature"});
    EXPECT_EQ(counts,
              std::to_string(r["aheadOfCurrent"].get<int>()) + "\t" + std::to_string(r["behindCurrent"].get<int>()));
  }
  EXPECT_EQ(stack["risk"], "medium");
  EXPECT_EQ(stack["summary"], "feature has no detected upstream drift");
  // A limit of 0 is raised to 1: three branches are related, one comes back.
  EXPECT_EQ(call("repo.branchStack", d.work, {{"maxRelated", 0}})["related"].size(), 1u);
  // A given list replaces the default candidates: main exists but is not used. Blank, non-string
  // and unknown entries are passed over, which leaves no base and no error.
  EXPECT_EQ(call("repo.branchStack", d.work, {{"baseCandidates", {" ", 5, "nothing-here"}}})["base"], nullptr);

  // Upstream summaries: one local commit, then two behind.
  git(d.work, {"push", "-q", "-u", "origin", "feature"});
  commit(d.work, "g.txt", "g\n", "one more");
  EXPECT_EQ(call("repo.branchStack", d.work)["summary"], "feature has 1 local commit over origin/feature");
  // Drops "one more" and "feature work". origin/feature still holds "feature work", so feature is
  // one behind and none ahead.
  git(d.work, {"reset", "-q", "--hard", "HEAD~2"});
  json behind = call("repo.branchStack", d.work);
  EXPECT_EQ(behind["summary"], "feature is 1 commit behind origin/feature");
  EXPECT_EQ(behind["risk"], "medium");

  // A repository without commits fails on HEAD.
  fs::path empty = d.dir.path / "empty";
  git(d.dir.path, {"init", "-q", "-b", "main", empty.string()});
  // Unlike repo.brief, which answers for a repository without commits, this tool returns an error.
  auto failed = local_tool_payload(*tools::tool_from_name("repo.branchStack"), json::object(), empty.string());
  EXPECT_TRUE(std::holds_alternative<protocol::JsonRpcError>(failed));
}

}  // namespace
}  // namespace ostrel::mcp_sidecar::localgit
