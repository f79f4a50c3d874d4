// Commit details and changed files, against git's own numstat and name-status of the same commits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "history/commit_files.h"
#include "base/libgit2.h"
#include "ostrel/base/utf8.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::history {
namespace {

namespace v1 = gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::TempDir;
using testing::trimmed;
using testing::write;

const auto kCommitFilesEnv = testing::GitEnvironment().own_home().add();

// "<kind> <path> +<add> -<del> [binary]" per file, as git reports a commit against `base`.
std::vector<std::string> git_view(const std::filesystem::path& repo, const std::string& base, const std::string& sha) {
  std::vector<std::string> range =
      base.empty() ? std::vector<std::string>{"--root", sha} : std::vector<std::string>{base, sha};
  auto args = [&](const char* mode) {
    std::vector<std::string> a{"diff-tree", "-r", "--no-renames", "--no-commit-id", mode};
    a.insert(a.end(), range.begin(), range.end());
    return a;
  };
  std::istringstream numstat(git(repo, args("--numstat"))), status(git(repo, args("--name-status")));
  std::vector<std::string> out;
  for (std::string n, st; std::getline(numstat, n) && std::getline(status, st);) {
    std::istringstream ns(n);
    std::string add, del, path;
    std::getline(ns, add, '\t');
    std::getline(ns, del, '\t');
    std::getline(ns, path);
    const bool binary = add == "-";
    const char k = st.front();
    const int kind = k == 'A' ? 1 : k == 'D' ? 3 : 2;
    out.push_back(std::to_string(kind) + " " + path + " +" + (binary ? "0" : add) + " -" + (binary ? "0" : del) +
                  (binary ? " binary" : ""));
  }
  return out;
}

std::vector<std::string> our_view(const std::vector<v1::FileChange>& files) {
  std::vector<std::string> out;
  for (const auto& f : files)
    out.push_back(std::to_string(f.change()) + " " + f.path().display_hint() + " +" + std::to_string(f.additions()) +
                  " -" + std::to_string(f.deletions()) + (f.binary() ? " binary" : ""));
  return out;
}

class CommitFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    init_context(ctx_, run_dir_.path);
    repo_ = tmp_.path / "repo";
    testing::init_repo(repo_);
    write(repo_ / "bin.dat", std::string("\0\1\2\3", 4));
    write(repo_ / "a.txt", "1\n2\n3\n");
    write(repo_ / "b.txt", "b\n");
    git(repo_, {"add", "-A"});
    git(repo_, {"commit", "-qm", "root"});
    root_ = head();
  }
  std::string head() { return trimmed(git(repo_, {"rev-parse", "HEAD"})); }
  CommitDetails details(const std::string& sha, std::optional<std::string> base = std::nullopt) {
    Libgit2Error e;
    auto d = collect_commit_details(ctx_, repo_, sha, base, &e);
    EXPECT_TRUE(d.has_value()) << e.message;
    return d ? *d : CommitDetails{};
  }

  TempDir run_dir_, tmp_;
  ServiceContext ctx_;
  std::filesystem::path repo_;
  std::string root_;
};

TEST_F(CommitFiles, MatchesGitOnRootChangeRenameBinaryAndMerge) {
  write(repo_ / "a.txt", "1\nTWO\n3\n4\n");
  write(repo_ / "bin.dat", std::string("\0\1\2\4", 4));
  std::filesystem::remove(repo_ / "b.txt");
  write(repo_ / "c.txt", "c\nc\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "change"});
  const std::string change = head();
  git(repo_, {"mv", "c.txt", "renamed.txt"});
  git(repo_, {"commit", "-qm", "rename"});
  const std::string rename = head();
  git(repo_, {"checkout", "-qb", "side", root_});
  commit_file(repo_, "side.txt", "s\n", "side");
  git(repo_, {"checkout", "-q", "main"});
  git(repo_, {"merge", "-q", "--no-edit", "side"});
  const std::string merge = head();

  struct Case {
    const char* name;
    std::string sha, git_base;
  } cases[] = {
      {"root", root_, ""},
      {"change", change, change + "~1"},
      {"rename", rename, rename + "~1"},
      {"merge (first parent)", merge, merge + "^1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitDetails d = details(c.sha);
    EXPECT_EQ(our_view(d.files), git_view(repo_, c.git_base, c.sha));
    EXPECT_FALSE(d.files.empty());
    for (const auto& f : d.files) {
      EXPECT_TRUE(f.tracked());
      EXPECT_FALSE(f.has_from_path());
    }
  }
  CommitDetails d = details(change);
  EXPECT_EQ(d.message, "change\n");
  EXPECT_EQ(d.author, "Test Author");
  EXPECT_EQ(d.committer, "Test Committer");
  EXPECT_EQ(std::to_string(d.timestamp), trimmed(git(repo_, {"show", "-s", "--format=%ct", change})));

  // A chosen base replaces the parent; a blank one does not count.
  EXPECT_EQ(our_view(details(rename, root_).files), git_view(repo_, root_, rename));
  EXPECT_EQ(our_view(details(rename, "  ").files), git_view(repo_, rename + "~1", rename));
}

// Only the folders a commit touched are compared, yet the list is the one a diff of the whole
// trees gives, in its order, and git's: edits deep in shared folders, a folder removed and one
// added, a file that became a folder and a folder that became a file, a mode change, names that
// sort around a folder's name, and names a pattern would read as wildcards.
TEST_F(CommitFiles, TouchedFoldersOnlyGiveTheWholeTreeDiff) {
  for (const char* f : {"deep/x/y/z.txt", "deep/x/y/keep.txt", "deep/x/other.txt", "deep/sib/s.txt", "gone/g1.txt",
                        "gone/sub/g2.txt", "becomes_dir", "dir_becomes/file.txt", "n.txt", "n-1", "n/inside.txt",
                        "star*/q[1].txt", "star-plain/q1.txt", "mode.sh", "deep/w-1", "deep/w.txt"})
    write(repo_ / f, std::string(f) + "\n1\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "wide"});
  const std::string before = head();

  write(repo_ / "deep/x/y/z.txt", "changed\n");
  std::filesystem::remove_all(repo_ / "gone");
  write(repo_ / "fresh/a/b.txt", "new\n");
  std::filesystem::remove(repo_ / "becomes_dir");
  write(repo_ / "becomes_dir/now.txt", "inside\n");
  std::filesystem::remove_all(repo_ / "dir_becomes");
  write(repo_ / "dir_becomes", "a file now\n");
  write(repo_ / "n/inside.txt", "edited\n");
  write(repo_ / "n-1", "edited\n");
  write(repo_ / "deep/w-1", "edited\n");
  write(repo_ / "deep/w/new.txt", "a folder beside w-1 and w.txt\n");
  write(repo_ / "star*/q[1].txt", "edited\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"update-index", "--chmod=+x", "mode.sh"});
  git(repo_, {"commit", "-qm", "touch"});
  const std::string after = head();

  for (const auto& [base, sha] : {std::pair{before + "~1", after}, {before, after}, {after, before}}) {
    SCOPED_TRACE(base + ".." + sha);
    CommitDetails d = details(sha, base);
    auto repo = open_repository(repo_);
    ASSERT_TRUE(repo);
    git_object* a = nullptr;
    git_object* b = nullptr;
    ASSERT_EQ(git_revparse_single(&a, repo->get(), (base + "^{tree}").c_str()), 0);
    ObjectPtr old_tree(a);
    ASSERT_EQ(git_revparse_single(&b, repo->get(), (sha + "^{tree}").c_str()), 0);
    ObjectPtr new_tree(b);
    git_diff* raw = nullptr;
    ASSERT_EQ(git_diff_tree_to_tree(&raw, repo->get(), reinterpret_cast<git_tree*>(old_tree.get()),
                                    reinterpret_cast<git_tree*>(new_tree.get()), nullptr),
              0);
    DiffPtr whole(raw);
    std::vector<v1::FileChange> expected;
    ASSERT_EQ(append_diff_files(whole.get(), &expected), 0);
    EXPECT_EQ(our_view(d.files), our_view(expected));
    std::vector<std::string> ours = our_view(d.files), theirs = git_view(repo_, base, sha);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
    EXPECT_GE(d.files.size(), 10u);
  }
}

// Attributes decide what counts as binary, read from the working tree and from the index: the
// details read only the attribute entries of the index, yet give what a diff with the whole
// index gives, in each version git writes an index in.
TEST_F(CommitFiles, AttributesFromTheIndexInEveryIndexForm) {
  write(repo_ / ".gitattributes", "*.bin binary\n");
  write(repo_ / "sub/.gitattributes", "*.txt -diff\n");
  write(repo_ / "only_staged/.gitattributes", "*.md binary\n");
  for (const char* f : {"x.bin", "sub/y.txt", "only_staged/z.md", "plain.txt"}) write(repo_ / f, "one\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "attributes"});
  for (const char* f : {"x.bin", "sub/y.txt", "only_staged/z.md", "plain.txt"}) write(repo_ / f, "one\ntwo\n");
  git(repo_, {"commit", "-qam", "edit"});
  const std::string sha = head();
  // Staged, then gone from the working tree: only the index still says so.
  std::filesystem::remove(repo_ / "only_staged/.gitattributes");
  write(repo_ / "later.txt", "x\n");
  git(repo_, {"add", "-N", "later.txt"});  // an extended entry, as version 3 writes them

  auto whole_index_view = [&] {
    auto repo = open_repository(repo_);
    EXPECT_TRUE(repo);
    git_object* a = nullptr;
    git_object* b = nullptr;
    EXPECT_EQ(git_revparse_single(&a, repo->get(), (sha + "~1^{tree}").c_str()), 0);
    ObjectPtr old_tree(a);
    EXPECT_EQ(git_revparse_single(&b, repo->get(), (sha + "^{tree}").c_str()), 0);
    ObjectPtr new_tree(b);
    git_diff* raw = nullptr;
    EXPECT_EQ(git_diff_tree_to_tree(&raw, repo->get(), reinterpret_cast<git_tree*>(old_tree.get()),
                                    reinterpret_cast<git_tree*>(new_tree.get()), nullptr),
              0);
    DiffPtr diff(raw);
    std::vector<v1::FileChange> files;
    EXPECT_EQ(append_diff_files(diff.get(), &files), 0);
    return our_view(files);
  };
  const std::vector<std::string> expected{"2 only_staged/z.md +0 -0 binary", "2 plain.txt +1 -0",
                                          "2 sub/y.txt +0 -0 binary", "2 x.bin +0 -0 binary"};
  struct Case {
    const char* name;
    std::vector<std::string> update;
    bool library_reads_it;
  } cases[] = {{"version 2", {"--index-version", "2"}, true},
               {"version 3", {"--index-version", "3"}, true},
               {"version 4", {"--index-version", "4"}, true},
               // The library cannot read a split index at all; the details must still come.
               {"split index", {"--index-version", "2", "--split-index"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"update-index"};
    args.insert(args.end(), c.update.begin(), c.update.end());
    git(repo_, args);
    EXPECT_EQ(our_view(details(sha).files), expected);
    if (c.library_reads_it) { EXPECT_EQ(whole_index_view(), expected); }
  }
}

// A file that became a symbolic link (and back) comes as a deletion and an addition of one
// path; each carries its own side's lines, and together they are git's numstat of the path.
TEST_F(CommitFiles, TypeChangeSplitsCountsBySide) {
  std::filesystem::remove(repo_ / "a.txt");
  std::filesystem::create_symlink("b.txt", repo_ / "a.txt");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "to link"});
  const std::string to_link = head();
  std::filesystem::remove(repo_ / "a.txt");
  write(repo_ / "a.txt", "x\ny\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "back"});
  const std::string back = head();

  struct Case {
    std::string sha;
    int deleted_lines, added_lines;  // of the old and the new side
  } cases[] = {{to_link, 3, 1}, {back, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sha);
    EXPECT_EQ(trimmed(git(repo_, {"diff-tree", "--no-commit-id", "--numstat", c.sha})),
              std::to_string(c.added_lines) + "\t" + std::to_string(c.deleted_lines) + "\ta.txt");
    CommitDetails d = details(c.sha);
    std::vector<std::string> view = our_view(d.files);
    std::sort(view.begin(), view.end());
    EXPECT_EQ(view, (std::vector<std::string>{"1 a.txt +" + std::to_string(c.added_lines) + " -0",
                                              "3 a.txt +0 -" + std::to_string(c.deleted_lines)}));
  }
}

// Author and message in a legacy encoding read as git log shows them: decoded lossily, never
// empty.
TEST_F(CommitFiles, NonUtf8AuthorAndMessageAreDecodedLossily) {
  write(repo_ / "a.txt", "changed\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"-c", "i18n.commitEncoding=", "-c", "user.name=Jos\xe9", "commit", "-q", "--author=Jos\xe9 <j@x>", "-m",
              "caf\xe9 au lait"});
  CommitDetails d = details(head());
  EXPECT_EQ(d.author, "Jos\xef\xbf\xbd");
  EXPECT_EQ(d.message, "caf\xef\xbf\xbd au lait\n");
  EXPECT_EQ(trimmed(git(repo_, {"log", "-1", "--format=%an", "--encoding=none"})), "Jos\xe9");
}

// A commit that declares its encoding reads as git log shows it: re-encoded to UTF-8, or as
// stored (lossily) when git cannot convert it either.
TEST_F(CommitFiles, DeclaredEncodingIsConvertedAsGitLogDoes) {
  struct Case {
    const char* encoding;
    std::string message, author;
  } cases[] = {
      {"ISO-8859-1", "Caf\xe9 cr\xe8me", "Jos\xe9"},
      {"latin1", "na\xefve", "Zo\xeb"},
      {"EUC-JP", "\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf", "\xc5\xc4\xc3\xe6"},
      {"utf-8", "Caf\xc3\xa9", "Jos\xc3\xa9"},
      {"x-no-such-encoding", "Caf\xe9", "Jos\xe9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    write(repo_ / "a.txt", std::string("changed for ") + c.encoding + "\n");
    git(repo_, {"add", "-A"});
    git(repo_, {"-c", std::string("i18n.commitEncoding=") + c.encoding, "commit", "-q",
                "--author=" + c.author + " <a@x>", "-m", c.message});
    // git writes no header for UTF-8, the encoding a commit has without one.
    if (std::string(c.encoding) != "utf-8") {
      ASSERT_NE(git(repo_, {"cat-file", "commit", "HEAD"}).find(std::string("\nencoding ") + c.encoding + "\n"),
                std::string::npos);
    }
    CommitDetails d = details(head());
    EXPECT_EQ(trimmed(d.message), lossy_utf8(trimmed(git(repo_, {"log", "-1", "--format=%B"}))));
    EXPECT_EQ(d.author, lossy_utf8(trimmed(git(repo_, {"log", "-1", "--format=%an"}))));
  }
  EXPECT_EQ(trimmed(git(repo_, {"log", "-1", "--format=%s", "HEAD~4"})), "Caf\xc3\xa9 cr\xc3\xa8me");
  EXPECT_EQ(trimmed(details(trimmed(git(repo_, {"rev-parse", "HEAD~4"}))).message), "Caf\xc3\xa9 cr\xc3\xa8me");
}

TEST_F(CommitFiles, EmptyCommitAndMissingBase) {
  git(repo_, {"commit", "-q", "--allow-empty", "-m", "empty"});
  EXPECT_TRUE(details(head()).files.empty());

  Libgit2Error e;
  auto d = collect_commit_details(ctx_, repo_, head(), std::string("0123456789abcdef0123456789abcdef01234567"), &e);
  ASSERT_FALSE(d.has_value());
  const std::string prefix = "Commit file list is unavailable from libgit2 and Git CLI fallback failed: ";
  EXPECT_EQ(e.message.substr(0, prefix.size()), prefix);
  EXPECT_EQ(e.klass, 0);

  EXPECT_FALSE(collect_commit_details(ctx_, repo_, "no-such-rev", std::nullopt, &e).has_value());
  EXPECT_EQ(e.code, GIT_ENOTFOUND);
}

// A partial clone lists a commit's files as a full clone of it does, from the trees it holds and
// without line counts or binary flags: viewing a commit fetches no blob, and works with the
// promisor remote gone.
TEST_F(CommitFiles, PartialCloneListsFromItsTreesAlone) {
  git(repo_, {"mv", "b.txt", "moved.txt"});
  write(repo_ / "a.txt", "1\ntwo\n3\n4\n");
  write(repo_ / "bin.dat", std::string("\0\1\2\4", 4));
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "move and edit"});
  const std::string moved = head();
  std::filesystem::remove(repo_ / "a.txt");
  std::filesystem::create_symlink("moved.txt", repo_ / "a.txt");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "to link"});
  const std::string to_link = head();
  git(repo_, {"config", "uploadpack.allowFilter", "true"});
  const std::string url = "file://" + repo_.string();
  const std::filesystem::path full = tmp_.path / "full", partial = tmp_.path / "partial";
  git(tmp_.path, {"clone", "-q", "--no-local", url, full.string()});
  git(tmp_.path, {"clone", "-q", "--no-local", "--filter=blob:none", "--no-checkout", url, partial.string()});
  ASSERT_EQ(trimmed(git(partial, {"config", "remote.origin.promisor"})), "true");

  auto details_in = [&](const std::filesystem::path& repo, const std::string& sha) {
    Libgit2Error e;
    auto d = collect_commit_details(ctx_, repo, sha, std::nullopt, &e);
    EXPECT_TRUE(d.has_value()) << e.message;
    return d ? our_view(d->files) : std::vector<std::string>{};
  };
  auto packs = [&] {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(partial / ".git/objects/pack"))
      n += entry.path().extension() == ".pack";
    return n;
  };
  // Kinds and paths of a full clone's records, without counts.
  auto uncounted = [](std::vector<std::string> records) {
    for (auto& r : records) r = r.substr(0, r.find(" +")) + " +0 -0";
    return records;
  };
  struct Case {
    const char* name;
    std::string sha, git_base;
  } cases[] = {
      {"root", root_, ""}, {"rename with edits", moved, moved + "~1"}, {"type change", to_link, to_link + "~1"}};
  const std::size_t packs_before = packs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> ours_full = details_in(full, c.sha);
    EXPECT_EQ(details_in(partial, c.sha), uncounted(ours_full));
    if (std::string(c.name) != "type change") { EXPECT_EQ(ours_full, git_view(full, c.git_base, c.sha)); }
  }
  EXPECT_EQ(packs(), packs_before) << "viewing a commit fetched objects";
  EXPECT_EQ(details_in(partial, moved),
            (std::vector<std::string>{"2 a.txt +0 -0", "3 b.txt +0 -0", "2 bin.dat +0 -0", "1 moved.txt +0 -0"}));

  // Offline: the promisor remote is gone.
  const std::filesystem::path away = tmp_.path / "away";
  std::filesystem::rename(repo_, away);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", promisor gone");
    EXPECT_EQ(details_in(partial, c.sha), uncounted(details_in(full, c.sha)));
  }
  std::filesystem::rename(away, repo_);
}

// A symbolic link whose path matches `-diff` or `binary` counts its text, as git counts it: git
// gives links no attributes.
TEST_F(CommitFiles, LinksHaveNoAttributes) {
  write(repo_ / ".gitattributes", "l1 -diff\nlinks/* binary\n");
  std::filesystem::create_symlink("a.txt", repo_ / "l1");
  std::filesystem::create_directories(repo_ / "links");
  std::filesystem::create_symlink("b.txt", repo_ / "links/l2");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "links"});
  const std::string added = head();
  std::filesystem::remove(repo_ / "l1");
  std::filesystem::create_symlink("b.txt", repo_ / "l1");
  std::filesystem::remove(repo_ / "links/l2");
  std::filesystem::create_symlink("a.txt", repo_ / "links/l2");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "retarget"});
  const std::string retargeted = head();
  for (const std::string& sha : {added, retargeted}) {
    SCOPED_TRACE(sha);
    EXPECT_EQ(our_view(details(sha).files), git_view(repo_, sha + "~1", sha));
  }
  EXPECT_EQ(our_view(details(retargeted).files), (std::vector<std::string>{"2 l1 +1 -1", "2 links/l2 +1 -1"}));
}

TEST_F(CommitFiles, PartialCloneDetection) {
  auto prefers = [&] {
    auto repo = open_repository(repo_);
    return repo && repo_prefers_cli_name_status(repo->get());
  };
  EXPECT_FALSE(prefers());
  git(repo_, {"remote", "add", "origin", "file:///nowhere"});
  git(repo_, {"config", "remote.origin.partialCloneFilter", "  "});
  EXPECT_FALSE(prefers());
  git(repo_, {"config", "remote.origin.promisor", "true"});
  EXPECT_TRUE(prefers());
}

TEST_F(CommitFiles, StashWithUntrackedFiles) {
  write(repo_ / "a.txt", "1\n2\n3\nmore\n");
  write(repo_ / "untracked.txt", "u\n");
  git(repo_, {"stash", "-u", "-q"});
  CommitDetails d = details("stash@{0}");
  EXPECT_EQ(our_view(d.files), (std::vector<std::string>{"2 a.txt +1 -0", "1 untracked.txt +1 -0"}));
}

// The windows after a huge commit's first read the diff that window made, only while they ask
// for the same trees: a revision that moved between windows (a branch name, HEAD), or another
// base, is listed afresh, as git lists it.
TEST_F(CommitFiles, LaterWindowsFollowWhatTheRevisionNamesNow) {
  auto window = [&](const std::string& sha, std::size_t offset, std::optional<std::string> base = std::nullopt) {
    Libgit2Error e;
    auto part = collect_commit_details(ctx_, repo_, sha, base, &e, FileWindow{offset, 1, SIZE_MAX});
    EXPECT_TRUE(part.has_value()) << e.message;
    return part ? our_view(part->files) : std::vector<std::string>{};
  };
  auto gits = [&](const std::string& from, const std::string& to, std::size_t offset) {
    auto all = git_view(repo_, from, to);
    return offset < all.size() ? std::vector<std::string>{all[offset]} : std::vector<std::string>{};
  };
  for (const char* name : {"x1.txt", "x2.txt", "x3.txt"}) write(repo_ / name, std::string(name) + "\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "three"});
  const std::string three = head();
  EXPECT_EQ(window("HEAD", 0), gits(three + "~1", three, 0));
  for (const char* name : {"y1.txt", "y2.txt", "y3.txt", "y4.txt"}) write(repo_ / name, std::string(name) + "\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "four"});
  const std::string four = head();
  EXPECT_EQ(window("HEAD", 1), gits(four + "~1", four, 1));
  EXPECT_EQ(window("HEAD", 2), gits(four + "~1", four, 2));
  EXPECT_EQ(window("HEAD", 1, root_), gits(root_, four, 1));
  EXPECT_EQ(window(three, 2), gits(three + "~1", three, 2));
  EXPECT_EQ(window("HEAD", 3), gits(four + "~1", four, 3));
}

// A commit's files in windows: each window is its part of the whole list, with its lines counted
// as in the whole list (git's numstat); the windows in order are the whole list, whatever bounds
// the window (a count, the encoded size), through libgit2, a stash's untracked part and the
// command line of a partial clone.
TEST_F(CommitFiles, WindowsOfTheFileListMakeTheWholeList) {
  for (int i = 0; i < 40; ++i)
    write(repo_ / ("w/f" + std::to_string(100 + i) + ".txt"), std::string(i + 1, 'x') + "\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "wide"});
  const std::string wide = head();
  write(repo_ / "a.txt", "1\n2\n3\nmore\n");
  write(repo_ / "untracked.txt", "u\n");
  git(repo_, {"stash", "-u", "-q"});
  const std::string whole_view_of_wide = [&] {
    std::string out;
    for (const auto& line : git_view(repo_, wide + "~1", wide)) out += line + "\n";
    return out;
  }();

  struct Case {
    const char* name;
    std::string sha;
    FileWindow shape;  // offset unused: the windows walk the list
    bool partial_clone;
  } cases[] = {
      {"by count", wide, {0, 7, SIZE_MAX}, false},
      {"by encoded size", wide, {0, 0, 150}, false},
      {"one byte: one file each", wide, {0, 0, 1}, false},
      {"a stash and its untracked files", "stash@{0}", {0, 1, SIZE_MAX}, false},
      {"a partial clone, by count", wide, {0, 9, SIZE_MAX}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.partial_clone) git(repo_, {"config", "core.partialCloneFilter", "blob:none"});
    const CommitDetails whole = details(c.sha);
    std::vector<v1::FileChange> joined;
    std::size_t windows = 0;
    for (FileWindow w = c.shape; windows < 200; ++windows) {
      Libgit2Error e;
      auto part = collect_commit_details(ctx_, repo_, c.sha, std::nullopt, &e, w);
      ASSERT_TRUE(part.has_value()) << e.message;
      EXPECT_EQ(part->files_total, whole.files.size());
      EXPECT_EQ(part->message, whole.message);
      if (w.offset >= whole.files.size()) {
        EXPECT_TRUE(part->files.empty());
        break;
      }
      ASSERT_FALSE(part->files.empty()) << "a window always moves on";
      if (c.shape.limit) { EXPECT_LE(part->files.size(), c.shape.limit); }
      std::size_t bytes = 0;
      for (const auto& f : part->files) bytes += f.ByteSizeLong() + 6;
      if (part->files.size() > 1) { EXPECT_LE(bytes, c.shape.max_bytes); }
      joined.insert(joined.end(), part->files.begin(), part->files.end());
      w.offset += part->files.size();
    }
    EXPECT_GT(windows, 1u);
    EXPECT_EQ(our_view(joined), our_view(whole.files));
    if (c.partial_clone) git(repo_, {"config", "--unset", "core.partialCloneFilter"});
  }
  std::string ours;
  for (const auto& line : our_view(details(wide).files)) ours += line + "\n";
  EXPECT_EQ(ours, whole_view_of_wide);
}

TEST(NameStatusZ, Records) {
  using namespace std::string_literals;
  auto files =
      parse_name_status_z("R087\0old.txt\0new.txt\0C100\0a.txt\0b.txt\0T\0t.txt\0M\0with space \0 \0R100\0x\0"s);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].change(), v1::FILE_CHANGE_KIND_RENAMED);
  EXPECT_EQ(files[0].path().display_hint(), "new.txt");
  EXPECT_EQ(files[0].from_path().display_hint(), "old.txt");
  EXPECT_EQ(files[1].change(), v1::FILE_CHANGE_KIND_ADDED);
  EXPECT_EQ(files[1].path().display_hint(), "b.txt");
  EXPECT_EQ(files[1].from_path().display_hint(), "a.txt");
  EXPECT_EQ(files[2].change(), v1::FILE_CHANGE_KIND_MODIFIED);
  // Names are exact: NUL-separated output needs no trimming.
  EXPECT_EQ(files[3].path().display_hint(), "with space ");
  EXPECT_FALSE(files[3].has_from_path());
}

TEST_F(CommitFiles, DiffFilenames) {
  write(repo_ / "a.txt", "changed\n");
  write(repo_ / "caf\xc3\xa9 \t.txt", "x\n");
  git(repo_, {"add", "-A"});
  git(repo_, {"commit", "-qm", "names"});
  auto names = git_diff_filenames(ctx_, repo_, root_, "HEAD");
  ASSERT_TRUE(names.ok()) << names.error().message;
  EXPECT_EQ(*names, (std::vector<std::string>{"a.txt", "caf\xc3\xa9 \t.txt"}));
  auto bad = git_diff_filenames(ctx_, repo_, "no-such-rev", "HEAD");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message.rfind("git diff failed: fatal: bad revision 'no-such-rev'", 0), 0u)
      << bad.error().message;
}

}  // namespace
}  // namespace ostrel::git_core::history
