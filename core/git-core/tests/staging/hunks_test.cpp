// Hunk and single-change staging, unstaging and discarding, checked against git's own
// interactive commands (add -p, reset -p, checkout -p) run on a twin copy of the same repository.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>

#include "ostrel/common/atomic_file.h"
#include "service/repository_service.h"
#include "context/context.h"
#include "staging/hunks.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::staging {
namespace {

namespace v1 = gitclient::v1;
using testing::git;
using testing::run;
using testing::TempDir;
using testing::write;

// The service's own git children and libgit2 see no user or system configuration.
const auto kHunksEnv = testing::GitEnvironment().own_home().add();

// 40 numbered lines, the last without a line feed.
std::string base_text() {
  std::string s;
  for (int i = 1; i <= 40; ++i) {
    char buf[16];
    // Zero padding makes every line unique when searched with its line feed. Unpadded, a search
    // for "line2" would also stop at "line20".
    std::snprintf(buf, sizeof buf, "line%02d", i);
    s += buf;
    if (i < 40) s += "\n";
  }
  return s;
}

// Three hunks of two changes each; the last hunk touches the final line that has no line feed.
std::string edited_text() {
  std::string s = base_text();
  // Each search text must be present in the string: a failed find returns npos, and replace then
  // throws std::out_of_range instead of quietly leaving the text unedited.
  auto replace = [&](const std::string& from, const std::string& to) { s.replace(s.find(from), from.size(), to); };
  replace("line02\n", "LINE02\n");
  replace("line04\n", "LINE04\n");
  // Deleting line18 and adding extra20 cancel out, so the later lines keep their numbers. The
  // three headers are -1,7 +1,7, then -15,9 +15,9, then -35,6 +35,6. Thirteen and seventeen
  // unchanged lines part the groups, more than the six that three lines of context on each side
  // would join.
  replace("line18\n", "");
  replace("line20\n", "LINE20\nextra20\n");
  replace("line38\n", "LINE38\n");
  // Searched without a line feed, since line40 is the last line and has none.
  replace("line40", "LINE40");
  return s;
}

// Everything the operations may change: index entries, both diffs, worktree bytes.
std::string repo_state(const std::filesystem::path& repo) {
  // Tests compare a repository carrying unusual diff settings with one that has none, so the
  // output format is pinned here. Otherwise equal states could print differently.
  // diff.suppressBlankEmpty has no option in this list, so a blank context line would still print
  // according to the repository's own setting.
  const std::vector<std::string> fixed{
      "--no-color", "--no-ext-diff",          "--no-textconv",         "--src-prefix=a/",       "--dst-prefix=b/",
      "-U3",        "--diff-algorithm=myers", "--no-indent-heuristic", "--inter-hunk-context=0"};
  std::vector<std::string> cached{"diff", "--cached"}, worktree{"diff"};
  cached.insert(cached.end(), fixed.begin(), fixed.end());
  worktree.insert(worktree.end(), fixed.begin(), fixed.end());
  // The labels keep the sections apart, so text missing from one cannot be made up by text in the
  // next. Only f.txt is read from disk, and a missing file counts as empty.
  return "index:\n" + git(repo, {"ls-files", "-s"}) + "cached:\n" + git(repo, cached) + "worktree:\n" +
         git(repo, worktree) + "f.txt:\n" + read_file(repo / "f.txt").value_or("");
}

// The two start lines of a hunk header, passed to the service as a guard that names the hunk the
// user saw. The tests use {0, 0} for no guard and then expect the index alone to pick the hunk.
struct HunkStart {
  std::uint32_t old_start, new_start;
};
// The hunks as the interface shows them: cut as the diff engine cuts them (Myers, no indent
// heuristic, no joining of nearby hunks), whatever the repository's diff settings say.
std::vector<HunkStart> hunk_starts(const std::filesystem::path& repo, const std::string& path) {
  // Without --cached this compares the working tree with the index, so it gives guards for
  // discarding and staging, not for unstaging.
  std::string diff = git(repo, {"diff", "--no-color", "-U3", "--diff-algorithm=myers", "--no-indent-heuristic",
                                "--inter-hunk-context=0", "--", path});
  std::vector<HunkStart> out;
  // The counts are optional because git leaves out a count of 1. The anchor keeps file content
  // from matching, as content lines in a diff start with a space, a plus or a minus. "@@ -15,9
  // +17,9 @@" gives {15, 17}.
  std::regex re(R"(^@@ -(\d+)(?:,\d+)? \+(\d+))");
  std::istringstream in(diff);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, re))
      out.push_back({static_cast<std::uint32_t>(std::stoul(m[1])), static_cast<std::uint32_t>(std::stoul(m[2]))});
  }
  return out;
}

// Answers for git's interactive prompt: skip to hunk `hunk`, split it and skip to change
// `change` when one is given, take it, quit.
std::string answers(std::uint32_t hunk, std::optional<std::uint32_t> change) {
  // Hunk 1, change 1 gives n, s, n, y, q, one to a line. The final q leaves later hunks alone,
  // while the one accepted is still applied.
  std::string a;
  for (std::uint32_t i = 0; i < hunk; ++i) a += "n\n";
  if (change) {
    // If the hunk holds a single change, git refuses to split it and asks again, so the y that
    // follows still takes it. Change 0 of such a hunk therefore works; a higher change index needs
    // a hunk that really splits.
    a += "s\n";
    for (std::uint32_t i = 0; i < *change; ++i) a += "n\n";
  }
  return a + "y\nq\n";
}

// Calls the service methods directly, without a network. A repository must be opened here first,
// because requests name it by the returned id and not by its path.
struct Service : testing::ServiceFixture {
  std::string open(const std::filesystem::path& repo) { return repo::register_repo(ctx, repo); }
};

// A template because the request messages are separate generated types that merely share these
// setters. Guard and change index are left for the caller to fill in.
template <class Req>
Req hunk_request(const std::string& id, const std::string& path, std::uint32_t hunk) {
  Req r;
  r.mutable_repo_id()->set_value(id);
  r.set_path(path);
  r.set_hunk_index(hunk);
  return r;
}

// Maps an operation to its own request type and service method, so that tests can loop over
// operations. The change index is sent only for the three single-change operations; hunk
// operations ignore it.
grpc::Status call(Service& s, const std::string& id, HunkOp op, const std::string& path, std::uint32_t hunk,
                  std::uint32_t change, HunkStart guard) {
  switch (op) {
    case HunkOp::stage_hunk: {
      auto r = hunk_request<v1::StageHunkRequest>(id, path, hunk);
      r.set_old_start(guard.old_start);
      r.set_new_start(guard.new_start);
      v1::StageHunkResponse resp;
      return s.svc.GitStageHunk(nullptr, &r, &resp);
    }
    case HunkOp::unstage_hunk: {
      auto r = hunk_request<v1::UnstageHunkRequest>(id, path, hunk);
      r.set_old_start(guard.old_start);
      r.set_new_start(guard.new_start);
      v1::UnstageHunkResponse resp;
      return s.svc.GitUnstageHunk(nullptr, &r, &resp);
    }
    case HunkOp::discard_hunk: {
      auto r = hunk_request<v1::DiscardHunkRequest>(id, path, hunk);
      r.set_old_start(guard.old_start);
      r.set_new_start(guard.new_start);
      v1::DiscardHunkResponse resp;
      return s.svc.GitDiscardHunk(nullptr, &r, &resp);
    }
    case HunkOp::stage_change: {
      auto r = hunk_request<v1::StageChangeRequest>(id, path, hunk);
      r.set_change_index(change);
      r.set_old_start(guard.old_start);
      r.set_new_start(guard.new_start);
      v1::StageChangeResponse resp;
      return s.svc.GitStageChange(nullptr, &r, &resp);
    }
    case HunkOp::unstage_change: {
      auto r = hunk_request<v1::UnstageChangeRequest>(id, path, hunk);
      r.set_change_index(change);
      r.set_old_start(guard.old_start);
      r.set_new_start(guard.new_start);
      v1::UnstageChangeResponse resp;
      return s.svc.GitUnstageChange(nullptr, &r, &resp);
    }
    case HunkOp::discard_change: {
      auto r = hunk_request<v1::DiscardChangeRequest>(id, path, hunk);
      r.set_change_index(change);
      r.set_old_start(guard.old_start);
      r.set_new_start(guard.new_start);
      v1::DiscardChangeResponse resp;
      return s.svc.GitDiscardChange(nullptr, &r, &resp);
    }
  }
  // Reached only for a value that is none of the enumerators above. The switch has no default
  // label, so a compiler that checks enum switches can point out an operation added without a
  // case.
  return grpc::Status::CANCELLED;
}

// Unstaging works on the diff between HEAD and the index, so tests must stage the edit first and
// read hunks with --cached.
bool is_unstage(HunkOp op) { return op == HunkOp::unstage_hunk || op == HunkOp::unstage_change; }
bool is_discard(HunkOp op) { return op == HunkOp::discard_hunk || op == HunkOp::discard_change; }
bool is_change(HunkOp op) {
  return op == HunkOp::stage_change || op == HunkOp::unstage_change || op == HunkOp::discard_change;
}
const char* op_name(HunkOp op) {
  const char* names[] = {"stage_hunk",   "unstage_hunk",   "discard_hunk",
                         "stage_change", "unstage_change", "discard_change"};
  // The names are indexed by the enumerator's numeric value, so they must stay in the order in
  // which HunkOp declares its members, and a new operation needs its name here.
  return names[static_cast<int>(op)];
}

// The oracle: the same selection through git's interactive command on the twin.
void oracle(const std::filesystem::path& twin, HunkOp op, const std::string& path, std::uint32_t hunk,
            std::optional<std::uint32_t> change) {
  // Each command offers the hunks that the operation acts on: reset those between HEAD and the
  // index, checkout and add those between the index and the working tree. The same hunk index
  // therefore means the same hunk on both sides.
  const char* cmd = is_unstage(op) ? "reset" : is_discard(op) ? "checkout" : "add";
  // Literal pathspecs make git take brackets and stars in a name as plain characters, so the
  // prompts concern that one file and the scripted answers stay in step with them.
  git(twin, {"--literal-pathspecs", cmd, "-p", "--", path}, answers(hunk, change));
}

// Each test starts with one commit and three unstaged hunks in ours_. The twin does not exist yet:
// a test finishes its preparation, copies the repository, then runs git's command on the twin and
// the service on ours_ and compares the two states.
class HunkOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    ours_ = tmp_.path / "ours";
    twin_ = tmp_.path / "twin";
    testing::init_repo(ours_);
    testing::commit_file(ours_, "f.txt", base_text(), "base");
    write(ours_ / "f.txt", edited_text());
  }
  // The target must not exist when this runs. If it did, cp would put the copy inside it as
  // twin/ours, so loops remove the old twin first. The -a option keeps file modes, which the index
  // comparison depends on.
  void make_twin() { ASSERT_EQ(run({"cp", "-a", ours_.string(), twin_.string()}).status, 0); }

  // Declared before service_, so the service is destroyed first, while the directory object still
  // exists.
  TempDir tmp_;
  std::filesystem::path ours_, twin_;
  Service service_;
};

TEST_F(HunkOracle, EveryHunkAndChangeMatchesGitInteractive) {
  struct Case {
    HunkOp op;
    std::uint32_t hunk, change;
  };
  // Nine hunk cases (three operations on three hunks) and twelve change cases (three operations,
  // three hunks, two changes each), 21 in all.
  std::vector<Case> cases;
  for (HunkOp op : {HunkOp::stage_hunk, HunkOp::unstage_hunk, HunkOp::discard_hunk})
    for (std::uint32_t h = 0; h < 3; ++h) cases.push_back({op, h, 0});
  for (HunkOp op : {HunkOp::stage_change, HunkOp::unstage_change, HunkOp::discard_change})
    for (std::uint32_t h = 0; h < 3; ++h)
      for (std::uint32_t c = 0; c < 2; ++c) cases.push_back({op, h, c});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(op_name(c.op)) + " hunk " + std::to_string(c.hunk) + " change " +
                 std::to_string(c.change));
    // Unstaging starts from everything staged, the others from nothing staged.
    if (is_unstage(c.op)) {
      // With everything staged, the diff from HEAD to the index has the same three hunks that the
      // working tree diff has in the other cases.
      git(ours_, {"add", "f.txt"});
    } else {
      // Undoes what the previous case staged. The working tree is not touched by this form of
      // reset.
      git(ours_, {"reset", "-q"});
    }
    // The twin was changed by the previous case's oracle, so it is copied afresh once ours_ is
    // back in its starting state.
    std::filesystem::remove_all(twin_);
    make_twin();
    std::string id = service_.open(ours_);
    // Read before the oracle runs, because discarding removes the hunk from the twin. After hunk 2
    // is discarded only two are left, and at(2) would throw.
    HunkStart guard = is_discard(c.op) ? hunk_starts(twin_, "f.txt").at(c.hunk) : HunkStart{0, 0};

    oracle(twin_, c.op, "f.txt", c.hunk, is_change(c.op) ? std::optional<std::uint32_t>(c.change) : std::nullopt);
    grpc::Status s = call(service_, id, c.op, "f.txt", c.hunk, c.change, guard);
    ASSERT_TRUE(s.ok()) << s.error_message();
    EXPECT_EQ(repo_state(ours_), repo_state(twin_));
    // Back to the edited worktree for the next case.
    write(ours_ / "f.txt", edited_text());
  }
}

TEST_F(HunkOracle, UnstagingAnAddedFileMatchesResetPatch) {
  write(ours_ / "n.txt", "one\ntwo\n");
  git(ours_, {"add", "n.txt"});
  make_twin();
  std::string id = service_.open(ours_);
  oracle(twin_, HunkOp::unstage_hunk, "n.txt", 0, std::nullopt);
  ASSERT_TRUE(call(service_, id, HunkOp::unstage_hunk, "n.txt", 0, 0, {}).ok());
  EXPECT_EQ(repo_state(ours_), repo_state(twin_));
  // HEAD has no n.txt, so taking back its only hunk must remove the index entry altogether, not
  // leave one with empty content.
  EXPECT_EQ(git(ours_, {"ls-files", "n.txt"}), "");
}

// Files whose stored form is not their working form, or whose entry carries more than bytes:
// line-ending conversion (core.autocrlf, eol=crlf, CRLF stored under text=auto), modes (an
// executable file, an executable bit git is told to ignore), a name git quotes, an intent-to-add
// entry. Each operation on hunk 0 must leave the repository as git's interactive command does.
TEST_F(HunkOracle, OddFilesMatchGitInteractive) {
  // Changing the first and last of ten lines leaves eight unchanged between them, more than the
  // six that context would join. That gives two hunks of one change each, so an operation on hunk
  // 0 must leave the TEN line alone.
  const std::string lf = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n";
  const std::string lf_edited = "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nTEN\n";
  auto crlf = [](std::string t) {
    // After the insertion the line feed sits at at + 1, so the search resumes two further on. A
    // step of one would find the same line feed again and never end. In "one\ntwo\n" the first is
    // found at 3, moves to 4, and the search goes on from 5.
    for (std::size_t at = 0; (at = t.find('\n', at)) != std::string::npos; at += 2) t.insert(at, "\r");
    return t;
  };
  struct Case {
    const char* name;
    std::string path;
    std::function<void(const std::filesystem::path&)> setup;
  };
  const std::vector<Case> cases = {
      {"autocrlf working copy", "a.txt",
       [&](const std::filesystem::path& r) {
         // The stored text has plain line feeds and the working copy CRLF. With the conversion on,
         // only the two edited lines differ; compared as raw bytes, all ten would.
         testing::commit_file(r, "a.txt", lf);
         git(r, {"config", "core.autocrlf", "true"});
         write(r / "a.txt", crlf(lf_edited));
       }},
      {"eol=crlf attribute", "e.txt",
       [&](const std::filesystem::path& r) {
         // The attribute is committed first so that it already applies when e.txt is added.
         testing::commit_file(r, ".gitattributes", "e.txt eol=crlf\n");
         testing::commit_file(r, "e.txt", lf);
         write(r / "e.txt", crlf(lf_edited));
       }},
      {"CRLF stored under text=auto", "s.txt",
       [&](const std::filesystem::path& r) {
         // The order matters: added before the attribute exists, the file is stored with its
         // carriage returns. Added under text=auto it would be stored with plain line feeds, and
         // the case would test nothing special.
         testing::commit_file(r, "s.txt", crlf(lf));
         testing::commit_file(r, ".gitattributes", "*.txt text=auto\n");
         write(r / "s.txt", crlf(lf_edited));
       }},
      {"executable file", "run.sh",
       [&](const std::filesystem::path& r) {
         write(r / "run.sh", lf);
         // Set before git add, so the entry is recorded with mode 100755, which staging a hunk
         // must keep.
         std::filesystem::permissions(r / "run.sh", std::filesystem::perms::owner_exec,
                                      std::filesystem::perm_options::add);
         git(r, {"add", "run.sh"});
         git(r, {"commit", "-q", "-m", "exec"});
         write(r / "run.sh", lf_edited);
       }},
      {"executable bit ignored", "m.sh",
       [&](const std::filesystem::path& r) {
         testing::commit_file(r, "m.sh", lf);
         // The bit is set on disk only after git is told to ignore modes, so the entry must stay
         // 100644 although the file has become executable.
         git(r, {"config", "core.fileMode", "false"});
         write(r / "m.sh", lf_edited);
         std::filesystem::permissions(r / "m.sh", std::filesystem::perms::owner_exec,
                                      std::filesystem::perm_options::add);
       }},
      {"quoted name", "sp ace \"q\" \xc3\xa9.txt",
       [&](const std::filesystem::path& r) {
         // Double quotes and non-ASCII bytes make git write the path in diff headers as a quoted
         // string with escapes, not as it stands on disk.
         testing::commit_file(r, "sp ace \"q\" \xc3\xa9.txt", lf);
         write(r / "sp ace \"q\" \xc3\xa9.txt", lf_edited);
       }},
      {"intent to add", "n.txt",
       [&](const std::filesystem::path& r) {
         write(r / "n.txt", lf);
         // The entry marks the path as known but holds no content, so the whole file shows up as
         // one added hunk.
         git(r, {"add", "-N", "n.txt"});
       }},
  };
  // Used instead of repo_state because the file differs from case to case. Plain diff options are
  // enough here: the twin is copied after the setup, so both repositories have the same
  // configuration.
  auto state = [](const std::filesystem::path& repo, const std::string& path) {
    return "index:\n" + git(repo, {"ls-files", "-s"}) + "cached:\n" + git(repo, {"diff", "--cached", "--no-color"}) +
           "worktree:\n" + git(repo, {"diff", "--no-color"}) + "file:\n" + read_file(repo / path).value_or("");
  };
  for (const Case& c : cases) {
    for (HunkOp op : {HunkOp::stage_hunk, HunkOp::stage_change, HunkOp::discard_hunk}) {
      SCOPED_TRACE(std::string(c.name) + " " + op_name(op));
      // The setups commit files and change configuration, so each operation gets new repositories
      // in place of the fixture's.
      TempDir dir;
      const std::filesystem::path ours = dir.path / "ours", twin = dir.path / "twin";
      testing::init_repo(ours);
      // Gives each case a HEAD commit, including the intent-to-add one, whose setup commits
      // nothing.
      testing::commit_file(ours, "base.txt", "base\n");
      c.setup(ours);
      ASSERT_EQ(run({"cp", "-a", ours.string(), twin.string()}).status, 0);
      Service service;
      const std::string id = service.open(ours);
      const HunkStart guard = is_discard(op) ? hunk_starts(twin, c.path).at(0) : HunkStart{0, 0};
      const std::string before = state(twin, c.path);
      oracle(twin, op, c.path, 0, is_change(op) ? std::optional<std::uint32_t>(0) : std::nullopt);
      // If git had turned the answers down, two untouched repositories would compare equal and the
      // check below would pass without testing anything.
      EXPECT_NE(state(twin, c.path), before) << "git changed nothing";
      const grpc::Status st = call(service, id, op, c.path, 0, 0, guard);
      ASSERT_TRUE(st.ok()) << st.error_message();
      EXPECT_EQ(state(ours, c.path), state(twin, c.path));
    }
  }
}

// The user's diff settings must not change what we parse: each row is set on our copy only,
// the twin keeps git's defaults, and both must end in the same state.
TEST_F(HunkOracle, UserDiffConfigurationChangesNothing) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> config;
    // A textconv command runs only for paths that an attribute assigns to its driver, so that row
    // needs an attributes file as well as the setting.
    bool textconv_attributes;
  } rows[] = {
      {"noprefix", {{"diff.noprefix", "true"}}, false},
      {"mnemonic prefix", {{"diff.mnemonicPrefix", "true"}}, false},
      {"colour always", {{"color.diff", "always"}, {"color.ui", "always"}}, false},
      {"external diff", {{"diff.external", "false"}}, false},
      {"no context", {{"diff.context", "0"}}, false},
      {"textconv", {{"diff.upper.textconv", "tr a-z A-Z"}}, true},
      {"blank context suppressed", {{"diff.suppressBlankEmpty", "true"}}, false},
  };
  // A blank context line next to the first change exercises the suppressed-blank setting.
  std::string base = base_text(), text = edited_text();
  // The 7 is the length of "line03\n". Both texts lose the same line, so the blank is context
  // between the two changes of hunk 0 and not a change itself.
  base.replace(base.find("line03\n"), 7, "\n");
  text.replace(text.find("line03\n"), 7, "\n");
  testing::commit_file(ours_, "f.txt", base, "blank line");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    git(ours_, {"reset", "-q"});
    write(ours_ / "f.txt", text);
    std::filesystem::remove_all(twin_);
    make_twin();
    // Set only after the copy was made, which is what keeps the twin on the defaults.
    for (const auto& [k, v] : row.config) git(ours_, {"config", k, v});
    if (row.textconv_attributes) write(ours_ / ".git" / "info" / "attributes", "*.txt diff=upper\n");
    std::string id = service_.open(ours_);

    HunkStart guard = hunk_starts(twin_, "f.txt").at(0);
    oracle(twin_, HunkOp::stage_change, "f.txt", 1, 1);
    oracle(twin_, HunkOp::discard_hunk, "f.txt", 0, std::nullopt);
    grpc::Status s = call(service_, id, HunkOp::stage_change, "f.txt", 1, 1, {});
    ASSERT_TRUE(s.ok()) << s.error_message();
    s = call(service_, id, HunkOp::discard_hunk, "f.txt", 0, 0, guard);
    ASSERT_TRUE(s.ok()) << s.error_message();
    // Discarding hunk 0 also takes the blank line out of the remaining diffs. That matters in the
    // suppressed-blank row, whose setting is still active in ours_ at this point.
    EXPECT_EQ(repo_state(ours_), repo_state(twin_));

    // The next row copies its twin from ours_, so a setting or attribute left behind would reach
    // the twin too and no longer be tested against the defaults.
    for (const auto& [k, v] : row.config) git(ours_, {"config", "--unset-all", k});
    std::filesystem::remove(ours_ / ".git" / "info" / "attributes");
  }
}

// The hunks the user saw are the engine's. Our copy carries settings that cut hunks otherwise
// (histogram, the indent heuristic, joining hunks five lines apart); the twin cuts them as the
// engine does, and git add -p there is the oracle for staging what was shown.
TEST_F(HunkOracle, HunksAreCutAsTheEngineCutsThem) {
  // Eight fill lines and the "if" line keep at least nine unchanged lines between the two edits.
  // That is more than the 6 which context alone joins, yet within the 6 + 5 = 11 joined when
  // diff.interHunkContext is 5.
  std::string fill;
  for (int i = 1; i <= 8; ++i) fill += "fill" + std::to_string(i) + "\n";
  // Myers without the indent heuristic and with it place this insertion differently.
  const std::string base = "return;\n\n}\nreturn;\nreturn;\n    x();\nif (a) {\n" + fill + "end\n";
  const std::string edited =
      "return;\n\n}\nreturn;\nreturn;\n    y();\nreturn;\n    x();\nreturn;\n    x();\nif (a) {\n" + fill + "END\n";
  testing::commit_file(ours_, "f.txt", base, "slidable");
  struct Row {
    HunkOp op;
    std::uint32_t hunk, change;
  } rows[] = {{HunkOp::stage_hunk, 0, 0},
              {HunkOp::stage_hunk, 1, 0},
              {HunkOp::stage_change, 1, 0},
              {HunkOp::unstage_hunk, 1, 0},
              {HunkOp::unstage_change, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(op_name(row.op)) + " hunk " + std::to_string(row.hunk));
    write(ours_ / "f.txt", edited);
    if (is_unstage(row.op)) {
      git(ours_, {"add", "f.txt"});
    } else {
      git(ours_, {"reset", "-q"});
    }
    std::filesystem::remove_all(twin_);
    make_twin();
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"diff.algorithm", "histogram"}, {"diff.indentHeuristic", "true"}, {"diff.interHunkContext", "5"}})
      git(ours_, {"config", k, v});
    // The oracle passes no diff options to the interactive command, so the twin gets the engine's
    // way of cutting through its configuration.
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"diff.algorithm", "myers"}, {"diff.indentHeuristic", "false"}, {"diff.interHunkContext", "0"}})
      git(twin_, {"config", k, v});
    std::string id = service_.open(ours_);
    std::vector<std::string> diff_args{
        "diff", "--no-color", "-U3", "--diff-algorithm=myers", "--no-indent-heuristic", "--inter-hunk-context=0"};
    // hunk_starts reads only the working tree diff, while the unstage rows need the staged one, so
    // the headers are collected here.
    if (is_unstage(row.op)) diff_args.push_back("--cached");
    std::vector<HunkStart> shown;
    {
      std::regex re(R"(^@@ -(\d+)(?:,\d+)? \+(\d+))");
      std::istringstream in(git(twin_, diff_args));
      for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, re))
          shown.push_back({static_cast<std::uint32_t>(std::stoul(m[1])), static_cast<std::uint32_t>(std::stoul(m[2]))});
      }
    }
    ASSERT_EQ(shown.size(), 2u);
    // What git itself cuts under our copy's settings differs from what the user saw.
    std::vector<std::string> user_args{"diff", "--no-color", "-U3"};
    if (is_unstage(row.op)) user_args.push_back("--cached");
    EXPECT_EQ(git(ours_, user_args).find("@@ -" + std::to_string(shown[1].old_start)), std::string::npos);

    oracle(twin_, row.op, "f.txt", row.hunk,
           is_change(row.op) ? std::optional<std::uint32_t>(row.change) : std::nullopt);
    grpc::Status s = call(service_, id, row.op, "f.txt", row.hunk, row.change, shown.at(row.hunk));
    ASSERT_TRUE(s.ok()) << s.error_message();
    EXPECT_EQ(repo_state(ours_), repo_state(twin_));
    for (const char* k : {"diff.algorithm", "diff.indentHeuristic", "diff.interHunkContext"})
      git(ours_, {"config", "--unset-all", k});
  }
}

TEST_F(HunkOracle, GlobLookingPathIsOneFile) {
  // Read as a pattern, [id] stands for one character, i or d, so the first path would also match
  // the second file.
  const std::string bracket = "pages/[id].tsx", plain = "pages/i.tsx";
  testing::commit_file(ours_, bracket, base_text(), "bracket");
  testing::commit_file(ours_, plain, base_text(), "plain");
  write(ours_ / bracket, edited_text());
  write(ours_ / plain, edited_text());
  make_twin();
  std::string id = service_.open(ours_);
  // The last hunk: as a pattern the path would also pull the other file's diff in behind it.
  oracle(twin_, HunkOp::stage_hunk, bracket, 2, std::nullopt);
  grpc::Status s = call(service_, id, HunkOp::stage_hunk, bracket, 2, 0, {});
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(repo_state(ours_), repo_state(twin_));
  // f.txt and pages/i.tsx have unstaged edits too, so the list would show it if either had been
  // staged along with the requested file.
  EXPECT_EQ(git(ours_, {"diff", "--cached", "--name-only"}), bracket + "\n");
}

// A guard read before the file changed fails and touches neither the index nor the file, even
// though a hunk with the same index still exists.
TEST_F(HunkOracle, StaleGuardFailsAndChangesNothing) {
  std::string id = service_.open(ours_);
  const std::vector<HunkStart> seen = hunk_starts(ours_, "f.txt");
  ASSERT_EQ(seen.size(), 3u);
  // Two lines on top turn the later headers into -15 +17 and -35 +37, while the guards in seen
  // still say 15, 15 and 35, 35.
  write(ours_ / "f.txt", "inserted\nabove\n" + edited_text());
  const std::string before = repo_state(ours_);
  for (HunkOp op : {HunkOp::stage_hunk, HunkOp::stage_change, HunkOp::discard_hunk, HunkOp::discard_change}) {
    for (std::uint32_t h = 1; h < 3; ++h) {
      grpc::Status s = call(service_, id, op, "f.txt", h, 0, seen[h]);
      EXPECT_EQ(s.error_code(), grpc::StatusCode::FAILED_PRECONDITION) << op_name(op) << " " << h;
    }
  }
  EXPECT_EQ(repo_state(ours_), before);

  // A guard that matches a header selects that hunk whatever the index says.
  const std::vector<HunkStart> now = hunk_starts(ours_, "f.txt");
  make_twin();
  oracle(twin_, HunkOp::discard_hunk, "f.txt", 2, std::nullopt);
  // The index says 0 but the guard is {35, 37}, so the last hunk must be discarded, the one the
  // oracle was given by its index.
  ASSERT_TRUE(call(service_, id, HunkOp::discard_hunk, "f.txt", 0, 0, now[2]).ok());
  EXPECT_EQ(repo_state(ours_), repo_state(twin_));
}

TEST_F(HunkOracle, RequestErrors) {
  std::string id = service_.open(ours_);
  // The length is given because the text begins with a NUL, at which a plain C string would end.
  // The NUL also makes git treat the file as binary, so its diff has no text hunks.
  write(ours_ / "b.bin", std::string("\0\1\2", 3));
  git(ours_, {"add", "b.bin"});
  git(ours_, {"commit", "-qm", "bin"});
  write(ours_ / "b.bin", std::string("\0\1\3", 3));
  // The file exists, so the refusal has to come from where it lies and not from its absence.
  write(tmp_.path / "outside.txt", "x\n");

  // The out-of-range rows use the first index past the end: f.txt has hunks 0 to 2, and hunk 0 has
  // changes 0 and 1. The unstage row finds no diff because nothing is staged.
  struct Case {
    std::string id;
    HunkOp op;
    std::string path;
    std::uint32_t hunk, change;
    grpc::StatusCode code;
    std::string message;
  } cases[] = {
      {"", HunkOp::stage_hunk, "f.txt", 0, 0, grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required"},
      {"nope", HunkOp::stage_hunk, "f.txt", 0, 0, grpc::StatusCode::NOT_FOUND, "repo not open"},
      {id, HunkOp::stage_hunk, "", 0, 0, grpc::StatusCode::INVALID_ARGUMENT, "path is required"},
      {id, HunkOp::stage_hunk, (tmp_.path / "outside.txt").string(), 0, 0, grpc::StatusCode::INVALID_ARGUMENT,
       "path is outside of the repository"},
      {id, HunkOp::unstage_hunk, "f.txt", 0, 0, grpc::StatusCode::FAILED_PRECONDITION,
       "No diff is available for the requested path."},
      {id, HunkOp::stage_change, "b.bin", 0, 0, grpc::StatusCode::FAILED_PRECONDITION,
       "The selected path does not have text hunks available for partial staging."},
      {id, HunkOp::stage_hunk, "f.txt", 3, 0, grpc::StatusCode::INVALID_ARGUMENT, "hunk_index is out of range"},
      {id, HunkOp::stage_change, "f.txt", 0, 2, grpc::StatusCode::INVALID_ARGUMENT, "change_index is out of range"},
  };
  const std::string before = repo_state(ours_);
  for (const Case& c : cases) {
    grpc::Status s;
    // The helper always creates the repo_id field, even for an empty id, so a request without the
    // field has to be built by hand.
    if (c.id.empty()) {
      v1::StageHunkRequest r;  // no repo_id at all
      v1::StageHunkResponse resp;
      s = service_.svc.GitStageHunk(nullptr, &r, &resp);
    } else {
      s = call(service_, c.id, c.op, c.path, c.hunk, c.change, {});
    }
    EXPECT_EQ(s.error_code(), c.code) << c.message;
    EXPECT_EQ(s.error_message(), c.message);
  }
  // One check after all the rows is enough to show that no refused request changed the index or
  // f.txt.
  EXPECT_EQ(repo_state(ours_), before);

  // An absolute path inside the tree is used in its relative form.
  make_twin();
  oracle(twin_, HunkOp::stage_hunk, "f.txt", 0, std::nullopt);
  ASSERT_TRUE(call(service_, id, HunkOp::stage_hunk, (ours_ / "f.txt").string(), 0, 0, {}).ok());
  EXPECT_EQ(repo_state(ours_), repo_state(twin_));
}

}  // namespace
}  // namespace ostrel::git_core::staging
