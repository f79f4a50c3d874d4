// The commit list read through git (rev-list and cat-file) against libgit2's walk and parser, the
// reading it replaces, on histories of plain and odd commit objects, and against git's own order.
#include "commits/commit_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commits/raw_commit.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"
#include "tests/support/git_cli.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/commit_text.h"
#include "ostrel/git/handles.h"

namespace ostrel::search::commits {
namespace {

namespace fs = std::filesystem;
using ostrel::testing::TempDir;

std::string git(const fs::path& dir, std::vector<std::string> args, std::optional<std::string> input = {},
                const std::map<std::string, std::string>& extra = {}) {
  return testing::run_git({}, dir, std::move(args), std::move(input), extra);
}

// Strips newlines and spaces from the end only, enough to turn the output of a git command that
// prints one id into the bare id.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// libgit2's walk and reading of each commit, as the commit list was made before git read it.
std::vector<CommitMatch> libgit2_list(git_repository* repo, const git_oid* head) {
  std::vector<CommitMatch> out;
  git_revwalk* raw = nullptr;
  EXPECT_EQ(git_revwalk_new(&raw, repo), 0);
  git::RevwalkPtr walk(raw);
  // Only `head` is pushed and no sorting is set, so the list has the walker's default order, which
  // is what the tests compare.
  EXPECT_EQ(git_revwalk_push(walk.get(), head), 0);
  git_oid id;
  while (git_revwalk_next(&id, walk.get()) == 0) {
    git_commit* c = nullptr;
    EXPECT_EQ(git_commit_lookup(&c, repo, &id), 0);
    git::CommitPtr commit(c);
    std::string summary = git::commit_summary_utf8(commit.get());
    const git_signature* author = git_commit_author(commit.get());
    // A commit whose author cannot be parsed has a null signature, so a null name is passed on
    // instead of reading through it.
    std::string name = git::commit_text_utf8(commit.get(), author ? author->name : nullptr);
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, &id);
    // Text that is still not valid UTF-8 after conversion counts as empty. The time is the
    // committer's, not the author's: for kAuthor it is 1700000100, not 1700000000.
    out.push_back(
        {hex, is_valid_utf8(summary) ? summary : "", is_valid_utf8(name) ? name : "", git_commit_time(commit.get())});
  }
  return out;
}

// Keeps the repository handle together with the commit id that HEAD resolved to when it was
// opened.
struct Opened {
  git::RepoPtr repo;
  git_oid head;
};

Opened open(const fs::path& dir) {
  git::ensure_libgit2();
  auto repo = git::open_repository(dir);
  // Throws because a gtest ASSERT can only be used in a function returning void, and going on
  // would dereference a missing repository.
  if (!repo) throw std::runtime_error("cannot open " + dir.string());
  Opened o{std::move(*repo), {}};
  EXPECT_EQ(git_reference_name_to_id(&o.head, o.repo.get(), "HEAD"), 0);
  return o;
}

// Copies the index out row by row in its own order, so it can be compared with a plain list.
std::vector<CommitMatch> listed(const CommitIndex& index) {
  std::vector<CommitMatch> out;
  for (std::size_t i = 0; i < index.size(); ++i) out.push_back(index.at(i));
  return out;
}

void expect_same(const std::vector<CommitMatch>& got, const std::vector<CommitMatch>& want) {
  // A difference in length ends this helper at once, which keeps the loop below from indexing past
  // the shorter list. It ends only the helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("commit " + std::to_string(i) + " " + want[i].sha);
    EXPECT_EQ(got[i].sha, want[i].sha);
    EXPECT_EQ(got[i].summary, want[i].summary);
    EXPECT_EQ(got[i].author, want[i].author);
    EXPECT_EQ(got[i].time, want[i].time);
  }
}

// Writes `body` (headers after tree and parent, blank line, message) as a commit object on top
// of `parent` and returns its id.
std::string raw_commit(const fs::path& repo, const std::string& tree, const std::string& parent,
                       const std::string& body) {
  // The tree line must come first and the parent line second, as in any commit object. An empty
  // `parent` writes no line and so makes a root commit.
  std::string object = "tree " + tree + "\n";
  if (!parent.empty()) object += "parent " + parent + "\n";
  object += body;
  // With --literally git stores the object without checking its format, which malformed headers
  // such as a missing time need. The printed id loses its newline, so it can serve as the next
  // parent.
  return trimmed(git(repo, {"hash-object", "-t", "commit", "-w", "--literally", "--stdin"}, object));
}

// Author and committer differ in name, time and zone, so a reader that takes a field from the
// wrong line is caught. The text ends after the committer's newline: a case can add further
// headers, or a blank line and its message.
const char* kAuthor = "author A U Thor <a@e> 1700000000 +0100\ncommitter C O Mitter <c@e> 1700000100 -0230\n";

// Commit objects as tools and old versions of git have written them.
const std::vector<std::pair<std::string, std::string>> kOddCommits = {
    {"plain", std::string(kAuthor) + "\nsubject\n\nbody\n"},
    {"no message at all", std::string(kAuthor)},
    {"empty message", std::string(kAuthor) + "\n"},
    {"leading blank lines", std::string(kAuthor) + "\n\n\n  indented subject\n"},
    {"subject over lines", std::string(kAuthor) + "\nfirst line  \n\t second\tline\r\nthird\n\nbody\n"},
    {"paragraph ends at a line of blanks", std::string(kAuthor) + "\nsubject\n \t \nbody\n"},
    {"trailing white space, no newline", std::string(kAuthor) + "\nsubject \t "},
    {"crlf", std::string(kAuthor) + "\r\nsubject\r\n\r\nbody\r\n"},
    {"nul in message", std::string(kAuthor) + "\nbefore" + std::string(1, '\0') + "after\n"},
    {"latin-1 declared", std::string("author J\xf6rg <j@e> 1700000000 +0000\ncommitter J <j@e> 1700000000 +0000\n"
                                     "encoding ISO-8859-1\n\ncaf\xe9 cr\xe8me\n")},
    {"utf-8 declared", std::string(kAuthor) + "encoding UTF-8\n\nZo\xc3\xab\n"},
    {"not utf-8, none declared", std::string("author J\xf6rg <j@e> 1700000000 +0000\ncommitter J <j@e> 1 +0000\n"
                                             "\ncaf\xe9\n")},
    {"unknown encoding", std::string(kAuthor) + "encoding no-such-thing\n\nsubject\n"},
    {"name with spaces around", "author   Spacy Name \t <s@e> 1700000000 +0000\ncommitter C <c@e> 5 +0000\n\nx\n"},
    {"empty name", "author <e@e> 1700000000 +0000\ncommitter <c@e> 6 +0000\n\nx\n"},
    {"brackets in the name", "author A <b> C <d@e> 1700000000 +0000\ncommitter C <c@e> 7 +0000\n\nx\n"},
    {"two authors", "author First <f@e> 1 +0000\nauthor Second <s@e> 2 +0000\ncommitter C <c@e> 8 +0000\n\nx\n"},
    {"odd zone", "author A <a@e> 1700000000 +05\ncommitter C <c@e> 9 0000\n\nx\n"},
    {"no time", "author A <a@e>\ncommitter C <c@e>\n\nx\n"},
    {"huge time", "author A <a@e> 99999999999 +0000\ncommitter C <c@e> 99999999999 +0000\n\nx\n"},
    {"signed", std::string(kAuthor) + "gpgsig -----BEGIN PGP SIGNATURE-----\n \n abc\n encoding x\n"
                                      " -----END PGP SIGNATURE-----\n\nsigned subject\n"},
    {"mergetag and unknown headers", std::string(kAuthor) + "mergetag object 1\n type commit\nx-tool: y\n\nm\n"},
};

TEST(CommitIndex, ReadsEveryOddCommitAsLibgit2Does) {
  TempDir tmp;
  fs::path repo = tmp.path / "r";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  // mktree with empty input writes the empty tree, which all the commits here can share.
  std::string tree = trimmed(git(repo, {"mktree"}, std::string()));
  std::string tip;
  // Each commit takes the one before it as parent, so the last tip reaches the whole table in a
  // single walk.
  for (const auto& [name, body] : kOddCommits) tip = raw_commit(repo, tree, tip, body);
  // open() resolves HEAD, so this relies on main being the branch that HEAD names.
  git(repo, {"update-ref", "refs/heads/main", tip});
  auto o = open(repo);
  auto built = CommitIndex::build(o.repo.get(), &o.head);
  ASSERT_TRUE(built.ok()) << built.error().message;
  auto want = libgit2_list(o.repo.get(), &o.head);
  // Guards the reference list itself: if libgit2's walk had stopped early, comparing two equally
  // short lists would prove little.
  ASSERT_EQ(want.size(), kOddCommits.size());
  expect_same(listed(*built), want);
  // Each one also on its own, so a fallback for one cannot hide behind another.
  for (const auto& [name, body] : kOddCommits) {
    SCOPED_TRACE(name);
    // No parent is given, so the history under test is this one commit.
    std::string id = raw_commit(repo, tree, "", body);
    git_oid oid;
    ASSERT_EQ(git_oid_fromstr(&oid, id.c_str()), 0);
    // The id is passed directly, so no reference has to point at the commit.
    auto one = CommitIndex::build(o.repo.get(), &oid);
    ASSERT_TRUE(one.ok()) << one.error().message;
    expect_same(listed(*one), libgit2_list(o.repo.get(), &oid));
  }
}

TEST(CommitIndex, SummariesAreLibgit2s) {
  TempDir tmp;
  fs::path repo = tmp.path / "r";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  std::string tree = trimmed(git(repo, {"mktree"}, std::string()));
  // Gives HEAD a commit to resolve to, which open() expects; the commit itself is not examined.
  git(repo, {"commit", "-q", "--allow-empty", "-m", "x"});
  auto o = open(repo);
  for (const std::string message : {"",
                                    "\n",
                                    "a",
                                    " a",
                                    "a ",
                                    "a\n",
                                    "a\nb",
                                    "a \n b",
                                    "a\t\tb",
                                    "a\n\nb",
                                    "a\n \nb",
                                    "a\n\t\n",
                                    "\n\na\nb\n\nc",
                                    "a\r\nb",
                                    "a\rb",
                                    "a\vb\fc",
                                    " \t",
                                    "\t lead\n  and more  \n",
                                    "x\n\n",
                                    "x \n\n",
                                    "\xc3\xa9t\xc3\xa9\nsuite"}) {
    SCOPED_TRACE(message);
    std::string id = raw_commit(repo, tree, "", std::string(kAuthor) + "\n" + message);
    git_oid oid;
    ASSERT_EQ(git_oid_fromstr(&oid, id.c_str()), 0);
    git_commit* c = nullptr;
    ASSERT_EQ(git_commit_lookup(&c, o.repo.get(), &oid), 0);
    git::CommitPtr commit(c);
    // The summary is the first paragraph with its line breaks folded: "a\nb" gives "a b", while
    // "a\n\nb" gives "a". The raw message goes in on one side and the stored commit on the other,
    // so both must trim and fold alike.
    EXPECT_EQ(commit_summary_of(message), git_commit_summary(commit.get()));
    // A plain commit is read without libgit2, with its parser's fields.
    auto plain = read_plain_commit(git(repo, {"cat-file", "commit", id}));
    if (message.find('\0') == std::string::npos) {
      // An empty result would mean the plain reader had declined an ordinary commit, and the
      // fields below could not be read.
      ASSERT_TRUE(plain.has_value());
      EXPECT_EQ(plain->author, git_commit_author(commit.get())->name);
      // Both sides must give the committer's time, 1700000100 in kAuthor.
      EXPECT_EQ(plain->time, git_commit_time(commit.get()));
    }
  }
}

// Merges, equal times and clocks that went backwards: the order is where git and libgit2 could
// part. Large enough that several readers share the history.
TEST(CommitIndex, OrderIsTheWalkersOnBranchyHistories) {
  TempDir tmp;
  fs::path repo = tmp.path / "r";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  std::ostringstream s;
  const int n = 20000;
  // Each pass writes one commit to the stream and marks it with its number, so later ones can name
  // it as a parent. Numbers 96, 97 and 98 share the quotient 32 and would all get 1600001920, but
  // 97 is a multiple of 97 and falls a day back, to 1599915520.
  for (int i = 1; i <= n; ++i) {
    // Times repeat in runs and step back now and then; every seventh commit merges a side line.
    long t = 1600000000 + (i / 3) * 60 - (i % 97 == 0 ? 86400 : 0);
    std::string branch = i % 7 == 3 ? "refs/heads/side" : "refs/heads/main";
    // The message uses the delimited form of data, which ends at the EOM line, so its bytes need
    // no counting even where non-ASCII text is added. Every fifth author and every eleventh
    // subject holds such text.
    s << "commit " << branch << "\nmark :" << i << "\nauthor W " << (i % 5 == 0 ? "Zo\xc3\xab" : "Ann") << " <w@e> "
      << t << " +0000\ncommitter W <w@e> " << t << " +0000\ndata <<EOM\nchange " << i
      << (i % 11 == 0 ? " Caf\xc3\xa9 \xe2\x80\x94 \xc4\xb0stanbul" : "") << "\n\nbody " << i << "\nEOM\n";
    // The first commit names no parent and becomes the root.
    if (i == 1) {
    } else if (branch == "refs/heads/side") {
      s << "from :" << (i - 1) << "\n";
    } else if (i % 7 == 4) {
      s << "from :" << (i - 2) << "\nmerge :" << (i - 1) << "\n";
    } else {
      s << "from :" << (i % 7 == 5 ? i - 2 : i - 1) << "\n";
    }
    // Here the data command gives an exact byte count, which must equal the digits written: 123
    // needs "data 3". The 50 file names are used in turn, so commits 50 and 100 both write f0.
    s << "M 644 inline f" << (i % 50) << "\ndata " << std::to_string(i).size() << "\n" << i << "\n";
  }
  git(repo, {"fast-import", "--quiet"}, s.str());
  // fast-import writes objects and references but leaves the working tree and index alone; the
  // checkout brings them in line with main.
  git(repo, {"checkout", "-q", "main"});
  // The second round runs on the same history after a commit-graph is written, so reading through
  // that file must not change the rows or their order. The repository is opened anew in each
  // round, after the file is in place.
  for (bool graph : {false, true}) {
    SCOPED_TRACE(graph ? "with a commit-graph" : "without");
    if (graph) git(repo, {"commit-graph", "write", "--reachable"});
    auto o = open(repo);
    auto built = CommitIndex::build(o.repo.get(), &o.head);
    ASSERT_TRUE(built.ok()) << built.error().message;
    auto got = listed(*built);
    expect_same(got, libgit2_list(o.repo.get(), &o.head));
    // And git log lists them so too.
    std::istringstream log(git(repo, {"log", "--format=%H %ct"}));
    std::size_t i = 0;
    // Each log line yields two words, the id and the committer's time, matching the two fields
    // checked below.
    for (std::string sha, time; log >> sha >> time; ++i) {
      // Stops before reading past the end of the index if git lists more commits than it holds.
      ASSERT_LT(i, got.size());
      EXPECT_EQ(got[i].sha, sha);
      EXPECT_EQ(std::to_string(got[i].time), time);
    }
    // Catches the opposite case, where git's log ends first and the loop alone would pass.
    EXPECT_EQ(i, got.size());
  }
}

// Replace refs (ignored, as they always were), a shallow clone (listed to its boundary, as git
// log lists it) and a broken history, whose failure must read as it always did.
TEST(CommitIndex, ReplaceRefsAndBrokenHistoriesAnswerAsBefore) {
  TempDir tmp;
  fs::path repo = tmp.path / "r";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  for (int i = 0; i < 4; ++i) git(repo, {"commit", "-q", "--allow-empty", "-m", "c" + std::to_string(i)});
  // The commits are c0 to c3 with HEAD at c3, so HEAD~2 is c1.
  std::string second = trimmed(git(repo, {"rev-parse", "HEAD~2"}));
  git(repo, {"commit", "-q", "--allow-empty", "-m", "stand-in"});
  std::string stand_in = trimmed(git(repo, {"rev-parse", "HEAD"}));
  git(repo, {"reset", "-q", "--hard", "HEAD~1"});
  git(repo, {"replace", second, stand_in});
  {
    auto o = open(repo);
    auto built = CommitIndex::build(o.repo.get(), &o.head);
    ASSERT_TRUE(built.ok()) << built.error().message;
    expect_same(listed(*built), libgit2_list(o.repo.get(), &o.head));
    EXPECT_EQ(built->size(), 4u);
  }
  // A shallow clone: the list ends at the boundary, as git log's does.
  {
    fs::path shallow = tmp.path / "shallow";
    // Git ignores --depth when it clones from a plain local path; the file URL makes it use a real
    // transport, so the clone is cut to c3 and c2.
    git(tmp.path, {"clone", "-q", "--no-local", "--depth", "2", "file://" + repo.string(), shallow.string()});
    auto o = open(shallow);
    auto built = CommitIndex::build(o.repo.get(), &o.head);
    ASSERT_TRUE(built.ok()) << built.error().message;
    std::vector<std::string> shas;
    for (const auto& row : listed(*built)) shas.push_back(row.sha);
    std::vector<std::string> expected;
    std::istringstream log(git(shallow, {"log", "--format=%H"}));
    for (std::string sha; log >> sha;) expected.push_back(sha);
    // Compared with git log rather than with libgit2's walk, since git's own listing sets what is
    // expected at the boundary.
    EXPECT_EQ(shas, expected);
    EXPECT_EQ(shas.size(), 2u);
  }
  // A commit whose object is gone: the walk fails with libgit2's message, as it did.
  git(repo, {"replace", "-d", second});
  // A loose object lies in a folder named by the first two hex digits of its id, in a file named
  // by the rest.
  fs::path loose = repo / ".git" / "objects" / second.substr(0, 2) / second.substr(2);
  // Makes sure the object is loose and not packed; otherwise removing the file would break nothing
  // and the build below would succeed.
  ASSERT_TRUE(fs::exists(loose));
  fs::remove(loose);
  // Opened only after the removal, so this handle cannot hold the lost commit in its object cache.
  auto o = open(repo);
  auto built = CommitIndex::build(o.repo.get(), &o.head);
  ASSERT_FALSE(built.ok());
  // Looking only at position 0 makes this a prefix test: the code must open the message.
  EXPECT_EQ(built.error().message.rfind("SEARCH.REVWALK: ", 0), 0u) << built.error().message;
  git_revwalk* raw = nullptr;
  ASSERT_EQ(git_revwalk_new(&raw, o.repo.get()), 0);
  git::RevwalkPtr walk(raw);
  ASSERT_EQ(git_revwalk_push(walk.get(), &o.head), 0);
  git_oid id;
  int rc = 0;
  // Walks until the first code other than 0 and keeps it in `rc`, because the error text is looked
  // up with that code just below.
  while ((rc = git_revwalk_next(&id, walk.get())) == 0) {}
  // Searches within the message rather than comparing the whole, as the code and the path stand
  // before libgit2's own text.
  EXPECT_NE(built.error().message.find(git::last_libgit2_error(rc).message), std::string::npos)
      << built.error().message;
}

}  // namespace
}  // namespace ostrel::search::commits
