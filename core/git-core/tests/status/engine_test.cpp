// The status engine against git itself: each fixture repository's change records must agree with
// `git status --porcelain=v2 -z` and the line statistics with `git diff --numstat`.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "context/context.h"
#include "base/libgit2.h"
#include "status/engine.h"
#include "status/store.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace fs = std::filesystem;

struct Rec {
  std::string path;
  bool staged = false;
  int kind = 0;
  bool tracked = true;
  bool conflicted = false;
  auto key() const { return std::tie(path, staged, kind, tracked, conflicted); }
  bool operator<(const Rec& o) const { return key() < o.key(); }
  bool operator==(const Rec& o) const { return key() == o.key(); }
};

std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "{" << r.path << (r.staged ? " staged" : " unstaged") << " kind=" << r.kind
            << (r.tracked ? "" : " untracked") << (r.conflicted ? " conflicted" : "") << "}";
}

std::vector<std::string> split_nul(const std::string& s) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t end = s.find('\0', pos);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

int kind_of_letter(char c) {
  switch (c) {
    case 'A': return 1;
    case 'M':
    case 'T': return 2;
    case 'D': return 3;
    default: return 0;
  }
}

// The records git's own status implies.
std::multiset<Rec> git_records(const fs::path& repo) {
  std::multiset<Rec> out;
  std::string status = git(repo, {"status", "--porcelain=v2", "-z", "--no-renames", "--untracked-files=all"});
  for (const auto& rec : split_nul(status)) {
    if (rec.empty()) continue;
    if (rec[0] == '?') {
      out.insert({rec.substr(2), false, 1, false, false});
    } else if (rec[0] == 'u') {
      std::size_t p = 0;
      for (int i = 0; i < 10; ++i) p = rec.find(' ', p) + 1;
      out.insert({rec.substr(p), false, 2, true, true});
    } else if (rec[0] == '1') {
      std::size_t p = 0;
      for (int i = 0; i < 8; ++i) p = rec.find(' ', p) + 1;
      std::string path = rec.substr(p);
      if (rec[2] != '.') out.insert({path, true, kind_of_letter(rec[2]), true, false});
      if (rec[3] != '.') out.insert({path, false, kind_of_letter(rec[3]), true, false});
    } else {
      ADD_FAILURE() << "unexpected status record " << rec;
    }
  }
  return out;
}

// path -> (additions, deletions) of `git diff --numstat` on one side; binary reads as 0 0.
std::map<std::string, std::pair<int, int>> git_numstat(const fs::path& repo, bool staged) {
  std::vector<std::string> args{"diff", "--numstat", "-z", "--no-renames", "--no-color", "--no-ext-diff"};
  if (staged) args.push_back("--cached");
  std::map<std::string, std::pair<int, int>> out;
  for (const auto& rec : split_nul(git(repo, args))) {
    auto t1 = rec.find('\t'), t2 = rec.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    auto num = [](const std::string& s) { return s == "-" ? 0 : std::stoi(s); };
    auto& slot = out[rec.substr(t2 + 1)];
    slot.first += num(rec.substr(0, t1));
    slot.second += num(rec.substr(t1 + 1, t2 - t1 - 1));
  }
  return out;
}

struct Engine {
  TempDir run;
  ServiceContext ctx;
  Engine() {
    ensure_libgit2();
    init_context(ctx, run.path);
  }
  std::vector<gitclient::v1::FileChange> changes(const fs::path& repo) {
    auto r = open_repository(repo);
    EXPECT_TRUE(r.ok()) << r.error().message;
    auto c = status::collect_status_changes(ctx, r->get());
    EXPECT_TRUE(c.ok()) << c.error().message;
    return c.ok() ? *c : std::vector<gitclient::v1::FileChange>{};
  }
};

std::multiset<Rec> our_records(const std::vector<gitclient::v1::FileChange>& changes) {
  std::multiset<Rec> out;
  for (const auto& c : changes)
    out.insert({c.path().raw(), c.staged(), static_cast<int>(c.change()), c.tracked(), c.conflicted()});
  return out;
}

void symlink_to(const std::string& target, const fs::path& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> setup;
  bool expect_clean = false;
  // git status lists files whose only difference is line endings; the engine hides them, as
  // git diff does.
  bool eol_noise_hidden = false;
  // libgit2's own listing answers differently from git here (which is why git lists).
  bool libgit2_listing_differs = false;
  // Where the status is asked, relative to the repository the setup was given (default: there).
  const char* subject = nullptr;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"untracked",
       [](const fs::path& r) {
         commit_file(r, "base.txt", "base\n");
         write(r / "new.txt", "a\nb\nc\n");
         write(r / "d/e/deep.txt", "x\n");
         write(r / "empty.txt", "");
         write(r / "blob.bin", std::string("\0binary\n", 8));
       }},
      {"ignored",
       [](const fs::path& r) {
         commit_file(r, ".gitignore", "*.log\nbuild/\n");
         write(r / "x.log", "noise\n");
         write(r / "build/out.o", "bin\n");
         write(r / "keep.txt", "k\n");
       }},
      {"modified",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n2\n3\n4\n");
         write(r / "a.txt", "1\nTWO\n3\n4\n5\n");
       }},
      {"staged_and_unstaged",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n2\n3\n");
         write(r / "a.txt", "1\n2\n3\nstaged\n");
         git(r, {"add", "a.txt"});
         write(r / "a.txt", "0\n1\n2\n3\nstaged\nworktree\n");
       }},
      // Files no attribute reaches, counted by their content alone on both sides: binary
      // content, a last line that loses its line break, a lone CR, a file emptied or filled.
      {"content_decides_without_attributes",
       [](const fs::path& r) {
         const std::string bin("\x01\x00\x02\nbinary\n", 12);
         commit_file(r, "bin.dat", bin);
         commit_file(r, "to_bin.txt", "text\nlines\n");
         commit_file(r, "tail.txt", "a\nb\n");
         commit_file(r, "cr.txt", "a\nb\n");
         commit_file(r, "emptied.txt", "x\ny\n");
         commit_file(r, "empty.txt", "");
         write(r / "bin.dat", bin + "more\n");
         git(r, {"add", "bin.dat"});
         write(r / "bin.dat", bin + "more\nand more\n");
         write(r / "to_bin.txt", bin);
         write(r / "tail.txt", "a\nb");
         git(r, {"add", "tail.txt"});
         write(r / "tail.txt", "a\nB\nc");
         write(r / "cr.txt", "a\rb\n");
         write(r / "emptied.txt", "");
         write(r / "empty.txt", "now\nfull\n");
       }},
      {"additions_and_deletions",
       [](const fs::path& r) {
         commit_file(r, "gone.txt", "g1\ng2\n");
         commit_file(r, "staged_gone.txt", "s1\ns2\ns3\n");
         write(r / "added.txt", "n1\nn2\n");
         git(r, {"add", "added.txt"});
         git(r, {"rm", "-q", "staged_gone.txt"});
         fs::remove(r / "gone.txt");
       }},
      {"rename_without_detection",
       [](const fs::path& r) {
         commit_file(r, "old.txt", "same\ncontent\n");
         git(r, {"mv", "old.txt", "new.txt"});
       }},
      {"type_change",
       [](const fs::path& r) {
         commit_file(r, "f", "file\n");
         commit_file(r, "g", "file\n");
         fs::remove(r / "f");
         symlink_to("target", r / "f");
         fs::remove(r / "g");
         symlink_to("target", r / "g");
         git(r, {"add", "g"});
       }},
      {"crlf_only_change",
       [](const fs::path& r) {
         commit_file(r, "lf.txt", "one\ntwo\n");
         commit_file(r, "edit.txt", "one\ntwo\n");
         git(r, {"config", "core.autocrlf", "true"});
         write(r / "lf.txt", "one\r\ntwo\r\n");
         write(r / "edit.txt", "one\r\nthree\r\n");
       },
       false, true},
      {"conflict",
       [](const fs::path& r) {
         commit_file(r, "c.txt", "base\n");
         git(r, {"checkout", "-q", "-b", "other"});
         commit_file(r, "c.txt", "theirs\n");
         git(r, {"checkout", "-q", "main"});
         commit_file(r, "c.txt", "ours\n");
         run({"git", "-c", "user.name=t", "-c", "user.email=t@e", "merge", "-q", "other"}, r);
       }},
      {"submodule",
       [](const fs::path& r) {
         fs::path sub = r.parent_path() / (r.filename().string() + "-sub");
         init_repo(sub);
         commit_file(sub, "s.txt", "s\n");
         commit_file(r, "top.txt", "t\n");
         git(r, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), "sub"});
         git(r, {"commit", "-q", "-m", "sub"});
         commit_file(r / "sub", "s.txt", "s2\n");
       }},
      {"sparse_checkout",
       [](const fs::path& r) {
         commit_file(r, "in/a.txt", "a\n");
         commit_file(r, "out/b.txt", "b\n");
         commit_file(r, "top.txt", "t\n");
         git(r, {"sparse-checkout", "set", "--cone", "in"});
         write(r / "in/a.txt", "changed\n");
       }},
      {"non_utf8_name",
       [](const fs::path& r) {
         commit_file(r, "caf\xe9-tracked.txt", "1\n");
         write(r / "caf\xe9-tracked.txt", "1\n2\n");
         write(r / "na\xefve.txt", "x\n");
       }},
      {"empty_repository",
       [](const fs::path& r) {
         write(r / "first.txt", "1\n2\n");
         write(r / "second.txt", "1\n");
         git(r, {"add", "first.txt"});
       }},
      {"clean", [](const fs::path& r) { commit_file(r, "a.txt", "a\n"); }, true},
      {"intent_to_add",
       [](const fs::path& r) {
         commit_file(r, "base.txt", "base\n");
         write(r / "new.txt", "1\n2\n");
         write(r / "empty.txt", "");
         write(r / "gone.txt", "g\n");
         git(r, {"add", "-N", "new.txt", "empty.txt", "gone.txt"});
         fs::remove(r / "gone.txt");
       }},
      {"emptied_file_with_text_attributes",
       [](const fs::path& r) {
         commit_file(r, ".gitattributes", "*.txt text\n*.lf eol=lf\n*.auto text=auto\n");
         commit_file(r, "a.txt", "1\n2\n");
         commit_file(r, "b.lf", "1\n");
         commit_file(r, "c.auto", "1\n2\n3\n");
         for (const char* f : {"a.txt", "b.lf", "c.auto"}) write(r / f, "");
       }},
      {"nested_ignore_with_negation",
       [](const fs::path& r) {
         commit_file(r, ".gitignore", "*.log\n");
         commit_file(r, "sub/.gitignore", "!keep.log\ndeep/\n");
         write(r / "top.log", "x\n");
         write(r / "sub/keep.log", "k\n");
         write(r / "sub/other.log", "o\n");
         write(r / "sub/deep/x.txt", "d\n");
         write(r / "sub/a/deep/y.txt", "d\n");
         write(r / "sub/visible.txt", "v\n");
       },
       false, false, true},
      {"excludes_file_and_info_exclude",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "a\n");
         write(r.parent_path() / "global-ignore", "*.tmp\n");
         git(r, {"config", "core.excludesFile", (r.parent_path() / "global-ignore").string()});
         write(r / ".git/info/exclude", "secret/\n");
         write(r / "x.tmp", "t\n");
         write(r / "secret/s.txt", "s\n");
         write(r / "shown.txt", "s\n");
       }},
      {"ignored_folder_holding_a_tracked_file",
       [](const fs::path& r) {
         commit_file(r, "build/tracked.txt", "1\n");
         commit_file(r, ".gitignore", "build/\n");
         write(r / "build/tracked.txt", "1\n2\n");
         write(r / "build/untracked.txt", "u\n");
       }},
      {"racily_clean_file",
       [](const fs::path& r) {
         commit_file(r, "base.txt", "base\n");
         write(r / "racy.txt", "aaa\n");
         git(r, {"add", "racy.txt"});
         // Same size, and the index's own time: only the content tells the change apart.
         write(r / "racy.txt", "bbb\n");
         fs::last_write_time(r / "racy.txt", fs::last_write_time(r / ".git/index"));
       }},
      {"sparse_index_falls_back_to_git",
       [](const fs::path& r) {
         commit_file(r, "in/a.txt", "a\n");
         commit_file(r, "out/b.txt", "b\n");
         git(r, {"sparse-checkout", "set", "--cone", "--sparse-index", "in"});
         write(r / "in/a.txt", "a\nchanged\n");
         write(r / "in/new.txt", "n\n");
       }},
      // Attributes and line-ending settings change what a modified file counts: each place they
      // may come from must be seen (here `-diff` makes the file binary, `text` converts endings).
      {"attributes_in_info_attributes",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n2\n");
         commit_file(r, "s.txt", "1\n2\n");
         commit_file(r, "other.md", "1\n");
         write(r / ".git/info/attributes", "*.txt -diff\n");
         write(r / "s.txt", "1\n2\n3\n");
         git(r, {"add", "s.txt"});
         write(r / "a.txt", "1\nTWO\n");
         write(r / "other.md", "1\n2\n");
       }},
      {"attributes_in_an_untracked_folder_file",
       [](const fs::path& r) {
         commit_file(r, "sub/deep/a.txt", "1\n2\n");
         commit_file(r, "sub/b.txt", "1\n");
         write(r / "sub/.gitattributes", "*.txt -diff\n");
         write(r / "sub/deep/a.txt", "1\nTWO\n");
         write(r / "sub/b.txt", "1\n2\n");
       }},
      {"attributes_only_in_the_index",
       [](const fs::path& r) {
         commit_file(r, "sub/.gitattributes", "*.txt -diff\n");
         commit_file(r, "sub/a.txt", "1\n2\n");
         commit_file(r, "top.txt", "1\n");
         fs::remove(r / "sub/.gitattributes");
         write(r / "sub/a.txt", "1\nTWO\n");
         write(r / "top.txt", "1\n2\n");
       }},
      {"attributes_file_from_config",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n2\n");
         write(r.parent_path() / "user-attributes", "*.txt -diff\n");
         git(r, {"config", "core.attributesFile", (r.parent_path() / "user-attributes").string()});
         write(r / "a.txt", "1\nTWO\n");
       }},
      // git gives symbolic links no attributes: a link whose path is `-diff` or `binary` counts
      // its text, on both sides.
      {"links_under_binary_attributes",
       [](const fs::path& r) {
         commit_file(r, ".gitattributes", "l1 -diff\nlinks/* binary\n");
         symlink_to("one", r / "l1");
         fs::create_directories(r / "links");
         symlink_to("one", r / "links/l2");
         git(r, {"add", "."});
         git(r, {"commit", "-q", "-m", "links"});
         fs::remove(r / "l1");
         symlink_to("two", r / "l1");
         git(r, {"add", "l1"});
         fs::remove(r / "l1");
         symlink_to("three", r / "l1");
         fs::remove(r / "links/l2");
         symlink_to("two", r / "links/l2");
       }},
      // git reads no `.gitattributes` that is a link in the working tree.
      {"attributes_file_that_is_a_link",
       [](const fs::path& r) {
         commit_file(r, "attrs", "*.txt -diff\n");
         fs::create_directories(r / "sub");
         symlink_to("../attrs", r / "sub/.gitattributes");
         commit_file(r, "sub/a.txt", "1\n2\n");
         commit_file(r, "sub/b.txt", "1\n");
         write(r / "sub/a.txt", "1\nTWO\n");
         git(r, {"add", "sub/a.txt"});
         write(r / "sub/a.txt", "1\nTWO\n3\n");
         write(r / "sub/b.txt", "one\n");
       }},
      {"text_attribute_converts_line_endings",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "a\nb\n");
         write(r / ".git/info/attributes", "*.txt text\n");
         write(r / "a.txt", "a\r\nb\r\nc\r\n");
       }},
      {"autocrlf_input_converts_line_endings",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "a\nb\n");
         git(r, {"config", "core.autocrlf", "input"});
         write(r / "a.txt", "a\r\nb\r\nc\r\n");
       }},
      // Enough modified files, staged and not, for the counting to spread over several workers;
      // one folder's attributes make its files binary.
      {"many_modified_files",
       [](const fs::path& r) {
         auto name = [](int i) { return "d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".txt"; };
         for (int i = 0; i < 900; ++i) {
           std::string text;
           for (int line = 0; line < i % 7 + 1; ++line) text += "line " + std::to_string(line) + "\n";
           write(r / name(i), text);
         }
         write(r / "d7/.gitattributes", "*.txt -diff\n");
         git(r, {"add", "-A"});
         git(r, {"commit", "-q", "-m", "many"});
         auto text = [](int i) {
           std::string t;
           for (int line = 0; line < i % 5 + 1; ++line)
             t += (line % 2 ? "changed " : "line ") + std::to_string(line) + "\n";
           return t;
         };
         std::vector<std::string> add{"add"};
         for (int i = 0; i < 900; i += 3) {
           write(r / name(i), text(i) + "extra\n");
           add.push_back(name(i));
         }
         git(r, add);
         for (int i = 0; i < 900; ++i) write(r / name(i), text(i) + (i % 3 ? "extra\n" : "more\nand more\n"));
       }},
      // git reads an index whose checksum is wrong, libgit2 refuses it.
      {"index_with_a_damaged_checksum",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n");
         commit_file(r, "b.txt", "1\n");
         commit_file(r, "f", "file\n");
         write(r / "b.txt", "1\nstaged\n");
         git(r, {"add", "b.txt"});
         write(r / "a.txt", "1\n2\n");
         fs::remove(r / "f");
         symlink_to("target", r / "f");
         std::string bytes = slurp(r / ".git/index");
         bytes.back() = static_cast<char>(bytes.back() ^ 0xff);
         write(r / ".git/index", bytes);
       }},
      // Untracked names come from a listing of their own beside the tracked one: odd names, a
      // repository of its own in the tree (one record for its folder), a submodule's own
      // untracked and modified files (none at the top: the submodule is modified, with no line
      // counted), and a staged deletion whose file is back, untracked.
      {"untracked_names_nested_repository_and_submodule",
       [](const fs::path& r) {
         fs::path sub = r.parent_path() / (r.filename().string() + "-sub");
         init_repo(sub);
         commit_file(sub, "s.txt", "s\n");
         commit_file(r, "top.txt", "t\n");
         commit_file(r, "back.txt", "b\n");
         git(r, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), "sub"});
         git(r, {"commit", "-q", "-m", "sub"});
         write(r / "sub/untracked.txt", "u\n");
         write(r / "sub/s.txt", "s\nmore\n");
         init_repo(r / "nested");
         commit_file(r / "nested", "n.txt", "n\n");
         write(r / "sp ace.txt", "1\n");
         write(r / "tab\tand\nline.txt", "1\n");
         write(r / "-dash.txt", "1\n");
         write(r / "deep/er/x.txt", "1\n");
         git(r, {"rm", "-q", "--cached", "back.txt"});
       }},
      // What a reader of the index must get right: a version 4 index (compressed names) ...
      {"index_version_4",
       [](const fs::path& r) {
         commit_file(r, "dir/a.txt", "1\n");
         commit_file(r, "dir/ab.txt", "1\n");
         commit_file(r, "dir/sub/b.txt", "1\n");
         git(r, {"update-index", "--index-version", "4"});
         write(r / "dir/ab.txt", "1\n2\n");
         write(r / "dir/sub/b.txt", "1\nstaged\n");
         git(r, {"add", "dir/sub/b.txt"});
         write(r / "dir/new.txt", "n\n");
       }},
      // ... entries git is told not to look at in the working tree ...
      {"assume_unchanged_and_skip_worktree",
       [](const fs::path& r) {
         commit_file(r, "assumed.txt", "1\n");
         commit_file(r, "skipped.txt", "1\n");
         commit_file(r, "plain.txt", "1\n");
         git(r, {"update-index", "--assume-unchanged", "assumed.txt"});
         git(r, {"update-index", "--skip-worktree", "skipped.txt"});
         write(r / "assumed.txt", "1\n2\n");
         fs::remove(r / "skipped.txt");
         write(r / "plain.txt", "1\n2\n");
       },
       false, false, true},
      // ... and a racy entry: changed within the index's own timestamp, its size and time as
      // recorded, so only its content tells.
      {"racy_entry_changed_at_its_recorded_time",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "one\n");
         commit_file(r, "b.txt", "one\n");
         const auto recorded = fs::last_write_time(r / "a.txt");
         write(r / "a.txt", "two\n");
         fs::last_write_time(r / "a.txt", recorded);
         fs::last_write_time(r / ".git/index", recorded);
       }},
      {"split_index_falls_back_to_git",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n");
         commit_file(r, "b.txt", "1\n");
         git(r, {"update-index", "--split-index"});
         write(r / "a.txt", "1\n2\n");
         write(r / "c.txt", "new\n");
         write(r / "b.txt", "1\nstaged\n");
         git(r, {"add", "b.txt"});
       }},
      // Modes: a bit git is told to ignore, and a mode-only change it reports (no line counted).
      {"executable_bit_with_file_mode_off",
       [](const fs::path& r) {
         commit_file(r, "run.sh", "echo\n");
         commit_file(r, "edit.sh", "echo\n");
         git(r, {"config", "core.fileMode", "false"});
         fs::permissions(r / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
         write(r / "edit.sh", "echo\nmore\n");
         fs::permissions(r / "edit.sh", fs::perms::owner_exec, fs::perm_options::add);
       }},
      {"executable_bit_only",
       [](const fs::path& r) {
         commit_file(r, "run.sh", "echo\n");
         commit_file(r, "staged.sh", "echo\n");
         commit_file(r, "empty.sh", "");
         fs::permissions(r / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
         fs::permissions(r / "empty.sh", fs::perms::owner_exec, fs::perm_options::add);
         fs::permissions(r / "staged.sh", fs::perms::owner_exec, fs::perm_options::add);
         git(r, {"add", "staged.sh"});
       }},
      // Type changes the other way round, and a file that became a folder.
      {"link_to_file_and_file_to_folder",
       [](const fs::path& r) {
         symlink_to("target", r / "l");
         git(r, {"add", "l"});
         commit_file(r, "f", "file\n");
         fs::remove(r / "l");
         write(r / "l", "now a file\n");
         fs::remove(r / "f");
         write(r / "f/inside.txt", "in\n");
       }},
      // Conflicts of every shape a merge leaves: both added, deleted by us, deleted by them.
      {"conflicts_of_every_stage_set",
       [](const fs::path& r) {
         commit_file(r, "mod_del.txt", "base\n");
         commit_file(r, "del_mod.txt", "base\n");
         commit_file(r, "both.txt", "base\n");
         git(r, {"checkout", "-q", "-b", "other"});
         commit_file(r, "added.txt", "theirs\n");
         commit_file(r, "mod_del.txt", "theirs\n");
         git(r, {"rm", "-q", "del_mod.txt"});
         git(r, {"commit", "-q", "-m", "del"});
         commit_file(r, "both.txt", "theirs\n");
         git(r, {"checkout", "-q", "main"});
         commit_file(r, "added.txt", "ours\n");
         git(r, {"rm", "-q", "mod_del.txt"});
         git(r, {"commit", "-q", "-m", "del"});
         commit_file(r, "del_mod.txt", "ours\n");
         commit_file(r, "both.txt", "ours\n");
         commit_file(r, "clean.txt", "c\n");
         run({"git", "-c", "user.name=t", "-c", "user.email=t@e", "merge", "-q", "other"}, r);
         write(r / "clean.txt", "c\nd\n");
       }},
      // A submodule moved to a new commit (staged), one with only untracked files, and a file
      // replaced by a submodule.
      {"submodule_new_commit_and_untracked_inside",
       [](const fs::path& r) {
         fs::path sub = r.parent_path() / (r.filename().string() + "-sub");
         init_repo(sub);
         commit_file(sub, "s.txt", "s\n");
         commit_file(r, "top.txt", "t\n");
         commit_file(r, "became_sub", "file\n");
         for (const char* at : {"moved", "untracked", "unstaged"})
           git(r, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), at});
         git(r, {"commit", "-q", "-m", "subs"});
         commit_file(r / "moved", "s.txt", "s2\n");
         git(r, {"add", "moved"});
         commit_file(r / "unstaged", "s.txt", "s3\n");
         write(r / "untracked/new.txt", "n\n");
         git(r, {"rm", "-q", "became_sub"});
         git(r, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), "became_sub"});
       }},
      // Submodules the user told git to look at less (ignore=all, ignore=dirty in .gitmodules and
      // diff.ignoreSubmodules), one never checked out, one whose folder is gone, and a tracked file
      // that a repository of its own replaced.
      {"submodules_ignored_uninitialised_and_gone",
       [](const fs::path& r) {
         fs::path sub = r.parent_path() / (r.filename().string() + "-sub");
         init_repo(sub);
         commit_file(sub, "s.txt", "s\n");
         commit_file(r, "top.txt", "t\n");
         commit_file(r, "became_repo", "file\n");
         for (const char* at : {"all", "dirty", "untracked", "deinit", "gone"})
           git(r, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), at});
         git(r, {"config", "-f", ".gitmodules", "submodule.all.ignore", "all"});
         git(r, {"config", "-f", ".gitmodules", "submodule.dirty.ignore", "dirty"});
         git(r, {"config", "-f", ".gitmodules", "submodule.untracked.ignore", "untracked"});
         git(r, {"add", ".gitmodules"});
         git(r, {"commit", "-q", "-m", "subs"});
         for (const char* at : {"all", "dirty", "untracked"}) {
           commit_file(r / at, "s.txt", "moved\n");
           write(r / at / "s.txt", "dirty\n");
           write(r / at / "new.txt", "n\n");
         }
         git(r, {"submodule", "deinit", "-q", "-f", "deinit"});
         fs::remove_all(r / "gone");
         fs::remove(r / "became_repo");
         init_repo(r / "became_repo");
         commit_file(r / "became_repo", "n.txt", "n\n");
       },
       false, false, true},
      // Both sides at once: added then deleted (AD), modified then deleted (MD), a staged mode
      // change with a text change beside it, empty files staged and gone, and a file replaced by
      // a link to a tracked folder.
      {"staged_then_changed_again",
       [](const fs::path& r) {
         commit_file(r, "mod_del.txt", "1\n2\n");
         commit_file(r, "mode.sh", "1\n");
         commit_file(r, "empty_gone.txt", "");
         commit_file(r, "to_link", "a\nb\n");
         commit_file(r, "dir/in.txt", "in\n");
         write(r / "add_del.txt", "1\n2\n3\n");
         write(r / "empty_new.txt", "");
         git(r, {"add", "add_del.txt", "empty_new.txt"});
         fs::remove(r / "add_del.txt");
         write(r / "mod_del.txt", "1\n2\n3\n");
         git(r, {"add", "mod_del.txt"});
         fs::remove(r / "mod_del.txt");
         fs::permissions(r / "mode.sh", fs::perms::owner_exec, fs::perm_options::add);
         git(r, {"add", "mode.sh"});
         write(r / "mode.sh", "1\n2\n");
         git(r, {"rm", "-q", "empty_gone.txt"});
         fs::remove(r / "to_link");
         symlink_to("dir", r / "to_link");
       }},
      // A file outside the sparse cone written back by the user: git takes it for a file of the
      // tree again and compares it (libgit2 never looks at a skip-worktree file).
      {"sparse_file_present_outside_the_cone",
       [](const fs::path& r) {
         commit_file(r, "in/a.txt", "a\n");
         commit_file(r, "out/b.txt", "b\n");
         commit_file(r, "out/c.txt", "c\n");
         git(r, {"sparse-checkout", "set", "--cone", "in"});
         write(r / "out/b.txt", "b\nchanged\n");
         write(r / "out/new.txt", "n\n");
       },
       false, false, true},
      {"detached_head",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n");
         commit_file(r, "a.txt", "1\n2\n");
         git(r, {"checkout", "-q", "--detach", "HEAD~1"});
         write(r / "a.txt", "1\nx\n");
         write(r / "n.txt", "n\n");
       }},
      // Repositories whose git folder is elsewhere: a linked worktree, a `.git` file, core.worktree.
      {"linked_worktree",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n");
         commit_file(r, "b.txt", "1\n");
         git(r, {"worktree", "add", "-q", "-b", "side", "../linked"});
         const fs::path w = r.parent_path() / "linked";
         write(w / "a.txt", "1\n2\n");
         write(w / "b.txt", "1\nstaged\n");
         git(w, {"add", "b.txt"});
         write(w / "new.txt", "n\n");
         write(r / "main-only.txt", "m\n");
       },
       false, false, false, "../linked"},
      {"git_file_pointing_elsewhere",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n");
         commit_file(r, "b.txt", "1\n");
         fs::rename(r / ".git", r.parent_path() / "store.git");
         write(r / ".git", "gitdir: ../store.git\n");
         write(r / "a.txt", "1\n2\n");
         write(r / "b.txt", "1\nstaged\n");
         git(r, {"add", "b.txt"});
         write(r / "new.txt", "n\n");
       }},
      {"core_worktree_elsewhere",
       [](const fs::path& r) {
         commit_file(r, "a.txt", "1\n");
         commit_file(r, "b.txt", "1\n");
         const fs::path tree = r.parent_path() / "tree";
         fs::create_directories(tree);
         fs::rename(r / "a.txt", tree / "a.txt");
         fs::rename(r / "b.txt", tree / "b.txt");
         fs::rename(r / ".git", r.parent_path() / "meta.git");
         fs::remove_all(r);
         const fs::path meta = r.parent_path() / "meta.git";
         git(meta, {"config", "core.worktree", tree.string()});
         write(tree / "a.txt", "1\n2\n");
         write(tree / "b.txt", "1\nstaged\n");
         git(meta, {"add", "b.txt"});
         write(tree / "new.txt", "n\n");
       },
       false, false, false, "../meta.git"},
      // Names git quotes by default (core.quotePath) and long content.
      {"unicode_names_and_long_lines",
       [](const fs::path& r) {
         commit_file(r, "\xc3\xa9t\xc3\xa9.txt", "1\n");
         commit_file(r, "e\xcc\x81t\xc3\xa9-nfd.txt", "1\n");
         commit_file(r, "long.txt", std::string(300000, 'a') + "\n" + std::string(200000, 'b'));
         write(r / "\xc3\xa9t\xc3\xa9.txt", "1\n2\n");
         write(r / "e\xcc\x81t\xc3\xa9-nfd.txt", "1\n2\n3\n");
         write(r / "\xf0\x9f\x93\x81/\"quoted\" name.txt", "q\n");
         write(r / "long.txt", std::string(300000, 'a') + "\n" + std::string(200000, 'c') + "\n");
       }},
      // Binary by attribute: `binary`, `diff=binary` and `-text` on files whose content is text.
      {"binary_by_attribute_on_text_content",
       [](const fs::path& r) {
         commit_file(r, ".gitattributes", "*.bin binary\n*.drv diff=binary\n*.nt -text\n");
         commit_file(r, "a.bin", "1\n");
         commit_file(r, "b.drv", "1\n");
         commit_file(r, "c.nt", "1\n");
         commit_file(r, "rm.bin", "1\n2\n");
         commit_file(r, "gone.bin", "1\n2\n");
         commit_file(r, "gone.drv", "1\n2\n");
         write(r / "a.bin", "1\n2\n");
         write(r / "b.drv", "1\n2\n");
         write(r / "c.nt", "1\r\n2\r\n");
         write(r / "new.bin", "1\n2\n");
         write(r / "staged.bin", "1\n2\n");
         write(r / "ita.bin", "1\n2\n");
         symlink_to("target", r / "link.bin");
         symlink_to("target", r / "staged-link.bin");
         git(r, {"add", "staged.bin", "staged-link.bin"});
         git(r, {"add", "-N", "ita.bin"});
         git(r, {"rm", "-q", "rm.bin"});
         fs::remove(r / "gone.bin");
         fs::remove(r / "gone.drv");
       }},
      // Line endings: text=auto over a file stored with CRLF (never converted), eol=crlf, and a
      // CRLF file added under autocrlf=true.
      {"text_auto_and_eol_attributes",
       [](const fs::path& r) {
         commit_file(r, "stored_crlf.txt", "a\r\nb\r\n");
         commit_file(r, ".gitattributes", "*.txt text=auto\n*.crlf eol=crlf\n");
         commit_file(r, "w.crlf", "a\nb\n");
         write(r / "stored_crlf.txt", "a\r\nb\r\nc\r\n");
         write(r / "w.crlf", "a\r\nb\r\nc\r\n");
         write(r / "new.txt", "x\r\ny\r\n");
       }},
  };
  return all;
}

class StatusAgainstGit : public ::testing::TestWithParam<Case> {
 protected:
  const Case& fixture() const { return GetParam(); }
};

TEST_P(StatusAgainstGit, RecordsAndLineStatisticsMatchGit) {
  TempDir dir;
  fs::path repo = dir.path / "repo";
  init_repo(repo);
  fixture().setup(repo);
  if (fixture().subject) repo = (repo / fixture().subject).lexically_normal();
  Engine engine;
  auto changes = engine.changes(repo);
  auto expected = git_records(repo);
  auto staged = git_numstat(repo, true), unstaged = git_numstat(repo, false);
  if (fixture().eol_noise_hidden) {
    std::erase_if(expected, [&](const Rec& r) { return r.tracked && !r.staged && !unstaged.count(r.path); });
  }
  EXPECT_EQ(our_records(changes), expected);
  EXPECT_EQ(expected.empty(), fixture().expect_clean) << "fixture does not set up what it claims";

  const fs::path top = trimmed(git(repo, {"rev-parse", "--show-toplevel"}));
  for (const auto& c : changes) {
    if (c.conflicted()) continue;
    const std::string& path = c.path().raw();
    std::pair<int, int> want{0, 0};
    if (!c.tracked()) {
      // git diff leaves untracked files out: count their lines as an added file's diff would, by
      // content alone (run outside the repository: no attribute applies).
      auto r = run({"git", "diff", "--no-index", "--numstat", "--", "/dev/null", (top / path).string()}, "/");
      auto t1 = r.out.find('\t'), t2 = r.out.find('\t', t1 + 1);
      if (t2 != std::string::npos && r.out[0] != '-')
        want = {std::stoi(r.out.substr(0, t1)), std::stoi(r.out.substr(t1 + 1, t2 - t1 - 1))};
    } else {
      auto& side = c.staged() ? staged : unstaged;
      if (auto it = side.find(path); it != side.end()) want = it->second;
    }
    EXPECT_EQ(std::make_pair(c.additions(), c.deletions()), want) << path << (c.staged() ? " staged" : " unstaged");
  }

  // A second computation of an unchanged tree gives the same records (statistics from the cache).
  auto again = engine.changes(repo);
  ASSERT_EQ(again.size(), changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i)
    EXPECT_EQ(again[i].SerializeAsString(), changes[i].SerializeAsString());
}

// git's own status lists the paths; libgit2's listing must give the same records, bits and
// statistics for every fixture where it does not know better.
TEST_P(StatusAgainstGit, GitListingGivesTheSameChanges) {
  if (fixture().libgit2_listing_differs) GTEST_SKIP() << "libgit2 lists this differently from git";
  TempDir dir;
  fs::path repo = dir.path / "repo";
  init_repo(repo);
  fixture().setup(repo);
  if (fixture().subject) repo = (repo / fixture().subject).lexically_normal();
  Engine by_libgit2, by_git;
  status_caches(by_libgit2.ctx).git_listing_min_entries = SIZE_MAX;
  status_caches(by_git.ctx).git_listing_min_entries = 0;
  auto want = by_libgit2.changes(repo);
  auto got = by_git.changes(repo);
  ASSERT_EQ(our_records(got), our_records(want));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].DebugString(), want[i].DebugString());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StatusAgainstGit, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Clean filters of the user's configuration (GIT_CONFIG_GLOBAL here): git counts a file after its
// filter (a Git LFS file pointer to pointer, when git-lfs is installed), and so must the engine. A
// filter that only the repository's configuration defines stays unrun, for git and the engine.
TEST(StatusCleanFilters, UserFiltersCountAsInGit) {
  TempDir dir;
  const fs::path global = dir.path / "global-config";
  const bool lfs = ::access("/usr/bin/git-lfs", X_OK) == 0;
  std::string config = "[filter \"upper\"]\n\tclean = tr a-z A-Z\n\tsmudge = cat\n";
  if (lfs) {
    config +=
        "[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n\tsmudge = git-lfs smudge -- %f\n"
        "\tprocess = git-lfs filter-process\n\trequired = true\n";
  }
  write(global, config);
  fs::path repo = dir.path / "repo";
  init_repo(repo);
  auto with_filters = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = {"env",
                                     "GIT_CONFIG_NOSYSTEM=1",
                                     "GIT_CONFIG_GLOBAL=" + global.string(),
                                     "GIT_AUTHOR_NAME=T",
                                     "GIT_AUTHOR_EMAIL=t@example.com",
                                     "GIT_COMMITTER_NAME=T",
                                     "GIT_COMMITTER_EMAIL=t@example.com",
                                     "git"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = run(argv, repo);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r.out;
  };
  write(repo / ".gitattributes", "*.up filter=upper\n*.lfs filter=lfs diff=lfs merge=lfs -text\n*.own filter=own\n");
  git(repo, {"config", "filter.own.clean", "tr a-z A-Z"});
  std::string lines;
  for (int i = 1; i <= 200; ++i) lines += "line " + std::to_string(i) + "\n";
  for (int i = 0; i < 3; ++i) write(repo / ("f" + std::to_string(i) + ".up"), "one\ntwo\nthree\nfour\n");
  write(repo / "b.own", "one\ntwo\n");
  write(repo / "c.lfs", lines);
  write(repo / "plain.txt", "one\n");
  with_filters({"add", "."});
  with_filters({"commit", "-q", "-m", "filtered"});
  for (int i = 0; i < 3; ++i) write(repo / ("f" + std::to_string(i) + ".up"), "one\ntwo\nthree\nfour\nfive\n");
  write(repo / "b.own", "one\ntwo\nthree\n");
  write(repo / "c.lfs", lines + "line 201\n");
  write(repo / "plain.txt", "one\ntwo\n");

  std::map<std::string, std::pair<int, int>> want;
  // git's answer with the repository's own filter blanked, as every read of ours blanks it.
  for (const auto& rec : split_nul(with_filters({"-c", "filter.own.clean=", "diff", "--numstat", "-z"}))) {
    auto t1 = rec.find('\t'), t2 = rec.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    want[rec.substr(t2 + 1)] = {std::stoi(rec.substr(0, t1)), std::stoi(rec.substr(t1 + 1, t2 - t1 - 1))};
  }
  EXPECT_EQ(want["f0.up"], std::make_pair(1, 0));
  EXPECT_EQ(want["b.own"], std::make_pair(3, 2));
  if (lfs) { EXPECT_EQ(want["c.lfs"], std::make_pair(2, 2)); }

  const char* before = std::getenv("GIT_CONFIG_GLOBAL");
  const std::string saved = before ? before : "";
  ::setenv("GIT_CONFIG_GLOBAL", global.c_str(), 1);
  Engine engine;
  auto changes = engine.changes(repo);
  ::setenv("GIT_CONFIG_GLOBAL", saved.c_str(), 1);
  std::map<std::string, std::pair<int, int>> got;
  for (const auto& c : changes) {
    if (!c.staged()) got[c.path().raw()] = {c.additions(), c.deletions()};
  }
  EXPECT_EQ(got, want);
}

// Untracked links to folders, to a device and to a FIFO, and a FIFO itself: listed as git lists
// them, counted by their link text (one line, as git stores a link), never opened.
TEST(StatusSpecialFiles, LinksAndFifosAreListedAsGitDoesWithoutReadingTargets) {
  TempDir dir;
  fs::path repo = dir.path / "repo";
  init_repo(repo);
  commit_file(repo, "base.txt", "base\n");
  ASSERT_EQ(::mkfifo((repo / "fifo").c_str(), 0600), 0);
  fs::create_directories(repo / "folder");
  symlink_to("fifo", repo / "to-fifo");
  symlink_to("/dev/zero", repo / "to-zero");
  symlink_to("folder", repo / "to-folder");
  symlink_to(repo.string(), repo / "to-root-abs");
  symlink_to(".", repo / "to-dot");
  symlink_to("..", repo / "to-parent");
  symlink_to("/", repo / "to-slash");
  for (std::size_t threshold : {SIZE_MAX, std::size_t{0}}) {
    Engine engine;
    status_caches(engine.ctx).git_listing_min_entries = threshold;
    auto changes = engine.changes(repo);
    EXPECT_EQ(our_records(changes), git_records(repo));
    for (const auto& c : changes) {
      EXPECT_EQ(std::make_pair(c.additions(), c.deletions()), std::make_pair(1, 0)) << c.path().raw();
      EXPECT_EQ(c.size(), fs::read_symlink(repo / c.path().raw()).string().size()) << c.path().raw();
    }
    auto r = open_repository(repo);
    ASSERT_TRUE(r.ok());
    auto summary = collect_status_summary(engine.ctx, r->get());
    ASSERT_TRUE(summary.ok());
    EXPECT_EQ(summary->second, changes.size());
  }
}

// A folder of the index replaced by a link to a folder outside the tree: git sees the file as
// deleted and reads nothing beyond the link, and so do the engine's readers. An outside file that
// matches the index through line-ending conversion must not hide the change as noise.
TEST(StatusSpecialFiles, NothingBeyondALinkToAFolderOutsideIsRead) {
  TempDir dir;
  const fs::path repo = dir.path / "repo", outside = dir.path / "elsewhere";
  init_repo(repo);
  git(repo, {"config", "core.autocrlf", "true"});
  commit_file(repo, "out/secret.py", "same\n");
  write(outside / "secret.py", "same\r\n");
  fs::remove_all(repo / "out");
  symlink_to(outside.string(), repo / "out");
  Engine engine;
  auto r = open_repository(repo);
  ASSERT_TRUE(r.ok());
  auto scan = build_status_context(r->get());
  MetaCache meta;
  EXPECT_EQ(read_worktree_bytes(*scan, meta, "out/secret.py"), std::nullopt);
  EXPECT_EQ(filter_eol_noise(engine.ctx, *scan, meta, "out/secret.py", GIT_STATUS_WT_MODIFIED),
            static_cast<uint32_t>(GIT_STATUS_WT_MODIFIED));
  EXPECT_EQ(our_records(engine.changes(repo)), git_records(repo));
}

}  // namespace
}  // namespace ostrel::git_core::status
