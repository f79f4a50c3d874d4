// DiffService end to end: a real gRPC client against the service on loopback, real git
// repositories in a temporary folder, and the `git` program as the oracle for line diffs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "ostrel/common/process.h"
#include "service/diff_engine.h"
#include "ostrel/common/testing/backend_server.h"
#include "ostrel/git/handles.h"
#include "sources/file_versions.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "text/line_diff.h"

namespace ostrel::diff_engine::service {
namespace {

namespace fs = std::filesystem;
namespace v1 = ::gitclient::v1;
using sources::get_workdir_content;
using text::DiffState;
using text::parse_cli_diff;

// Put in the environment before the service starts. Server and client run in this one process, so
// both sides see the same value; the hand-made channel at the end of RequestErrors is the one that
// goes without it.
constexpr char kToken[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

fs::path make_temp_root() {
  // mkdtemp replaces the six X's in place, so the template must be a writable array, not a pointer
  // to a literal. Without the folder no test can run, hence the abort.
  char tmpl[] = "/tmp/de-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (dir == nullptr) std::abort();
  return dir;
}

// The run directory and the token must be in place before anything reads them.
const fs::path& temp_root() {
  // A function-local static runs this block once, at the first call; later calls return the same
  // path. With HOME inside the new folder and the system configuration off, the git program sees
  // none of the settings of the machine's user.
  static const fs::path root = [] {
    fs::path r = make_temp_root();
    ::setenv("OSTREL_RUN_DIR", (r / "run").c_str(), 1);
    ::setenv("OSTREL_SERVICE_TOKEN", kToken, 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("HOME", r.c_str(), 1);
    return r;
  }();
  return root;
}

void write_file(const fs::path& p, const std::string& text) {
  // Missing parent folders are made here, so tests can write "dir/f.txt" at once. An existing file
  // is cut to the new text, which may be empty.
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string git(const fs::path& repo, std::vector<std::string> args) {
  // The identity is passed on the command line because the temporary HOME has none and a commit
  // needs one. Git refuses to clone a submodule from a local path by default; the last setting
  // allows it for the `submodule add` calls below.
  std::vector<std::string> argv = {
      "git", "-C", repo.string(), "-c", "user.name=T", "-c", "user.email=t@e", "-c", "protocol.file.allow=always"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ostrel::ProcessResult r = ostrel::run_process({argv, {}, std::nullopt, std::nullopt});
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A failed command is
  // therefore reported, and the test goes on with whatever output there was.
  EXPECT_TRUE(r.started && r.exit_code == 0) << "git " << args.front() << ": " << r.err;
  return r.out;
}

void register_repo(const std::string& id, const std::string& text) {
  // The text is stored exactly as given, so a test can register a path with a trailing newline,
  // nothing but blanks, or a folder that does not exist. The file name is the one
  // resolve_repo_path builds from the id.
  write_file(temp_root() / "run" / "repos" / (id + ".path"), text);
}

// All tests of the suite share one engine, one server and one temporary root. They stay apart only
// by the repository ids and folder names they choose, so a new test needs names that no other test
// uses.
class DiffServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Sets the environment variables as a side effect. It has to come before the engine and the
    // server, which may read them when they start.
    temp_root();
    engine_ = new DiffEngine();
    int port = 0;
    // Port 0 lets the system pick a free port, which comes back through the pointer and goes into
    // address_. release() hands the server over to the raw static pointer, so TearDownTestSuite
    // has to delete it.
    server_ = ostrel::testing::serve_backend("127.0.0.1:0", {engine_}, &port).release();
    address_ = "127.0.0.1:" + std::to_string(port);
  }
  static void TearDownTestSuite() {
    // The server goes first, since it was given a pointer to the engine; deleting the engine
    // earlier could leave a running call with a dangling pointer. The folder goes last, when
    // nothing serves from it any more.
    server_->Shutdown();
    delete server_;
    delete engine_;
    fs::remove_all(temp_root());
  }

  static grpc::Status get_diff(const v1::DiffRequest& req, v1::DiffResponse& reply) {
    // Each call makes its own channel and client. The context is made inside the lambda because a
    // ClientContext serves one call only. After 60 seconds a hanging service shows up as
    // DEADLINE_EXCEEDED instead of blocking the whole run.
    DiffServiceClient client(make_backend_channel(address_));
    return client.call([&](auto& stub) {
      grpc::ClientContext ctx;
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
      return stub.GetDiff(&ctx, req, &reply);
    });
  }
  static grpc::Status get_semantic(const v1::SemanticDiffRequest& req, v1::SemanticDiffResponse& reply) {
    DiffServiceClient client(make_backend_channel(address_));
    return client.call([&](auto& stub) {
      grpc::ClientContext ctx;
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
      return stub.GetSemanticDiff(&ctx, req, &reply);
    });
  }

  // The meaning of an empty old_ref depends on new_ref: with an empty new_ref the old side is the
  // index and the new side the working tree, while with ":INDEX:" the old side is HEAD. The path
  // goes into a raw field, so a test can also send bytes that are not UTF-8.
  static v1::DiffRequest request(const std::string& id, const std::string& path, const std::string& old_ref,
                                 const std::string& new_ref) {
    v1::DiffRequest r;
    r.mutable_repo_id()->set_value(id);
    r.mutable_path()->set_raw(path);
    r.set_old_ref(old_ref);
    r.set_new_ref(new_ref);
    return r;
  }
  // The references have the same meaning as in request(); only the message type differs.
  static v1::SemanticDiffRequest semantic(const std::string& id, const std::string& path, const std::string& old_ref,
                                          const std::string& new_ref) {
    v1::SemanticDiffRequest r;
    r.mutable_repo_id()->set_value(id);
    r.mutable_path()->set_raw(path);
    r.set_old_ref(old_ref);
    r.set_new_ref(new_ref);
    return r;
  }

  // Static because gtest runs the suite's set-up and tear-down without a fixture object. Both
  // pointers own their objects from SetUpTestSuite to TearDownTestSuite.
  static inline DiffEngine* engine_ = nullptr;
  static inline grpc::Server* server_ = nullptr;
  static inline std::string address_;
};

// Turns a reply into text, so that one EXPECT_EQ compares everything and a failure prints both
// diffs. A hunk becomes "@old_start,old_lines new_start,new_lines", and each line follows as kind,
// colon and value: 1 is an unchanged line, 2 an added one, 3 a removed one. Replacing "b" by "c"
// after an unchanged "a" gives "@1,2 1,2", "1:a", "3:b", "2:c".
std::string show(const v1::DiffResponse& r) {
  std::string out = "mode " + std::to_string(r.mode()) + "\n";
  for (const auto& h : r.hunks()) {
    out += "@" + std::to_string(h.old_start()) + "," + std::to_string(h.old_lines()) + " " +
           std::to_string(h.new_start()) + "," + std::to_string(h.new_lines()) + "\n";
    for (const auto& op : h.ops()) out += std::to_string(op.kind()) + ":" + op.value() + "\n";
  }
  return out;
}

// The same diff as `git diff` reports it, through the command-line parser.
std::string oracle(const fs::path& repo, std::vector<std::string> args) {
  // These options pin down what a configuration or an attribute could change: colours, external
  // diff programs, text conversion and the number of context lines. Callers add only the revisions
  // and paths.
  std::vector<std::string> full = {"diff", "--no-color", "--no-ext-diff", "--no-textconv", "-U3"};
  full.insert(full.end(), args.begin(), args.end());
  auto parsed = parse_cli_diff(git(repo, full));
  // If the output could not be parsed, the std::get below throws, and gtest reports that as a
  // failure of the test.
  EXPECT_TRUE(std::holds_alternative<DiffState>(parsed));
  DiffState& s = std::get<DiffState>(parsed);
  v1::DiffResponse r;
  // The parsed state is put into the same message type the service answers with, so both sides go
  // through show() and cannot differ by formatting alone.
  r.set_mode(s.binary ? v1::DIFF_MODE_BINARY : v1::DIFF_MODE_TEXT);
  for (auto& h : s.hunks) *r.add_hunks() = h;
  return show(r);
}

std::string numbered(int from, int to, const std::string& prefix = "line ") {
  std::string s;
  for (int i = from; i <= to; ++i) s += prefix + std::to_string(i) + "\n";
  return s;
}

TEST_F(DiffServiceTest, LineDiffsMatchGit) {
  const fs::path repo = temp_root() / "r1";
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  // The trailing newline is there on purpose: the registry lookup has to trim it. Other tests
  // register the bare path.
  register_repo("r1", repo.string() + "\n");

  write_file(repo / "a.txt", numbered(1, 40));
  write_file(repo / "crlf.txt", "one\r\ntwo\r\nthree\r\n");
  write_file(repo / "nonl.txt", "a\nb");
  write_file(repo / "q.sql", "select 1;\n-- old comment\nend;\n");
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end. Git takes a file with a zero byte near its start for binary.
  write_file(repo / "bin.dat", std::string("\0\1\2abc", 6));
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "c1"});
  // The output of rev-parse ends in a newline; the first 40 characters are the commit's SHA-1 in
  // hex.
  const std::string c1 = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);

  write_file(repo / "a.txt", numbered(1, 4) + "changed 5\n" + numbered(6, 30) + numbered(32, 40) + "added\n");
  write_file(repo / "crlf.txt", "one\r\nTWO\r\nthree\r\n");
  write_file(repo / "nonl.txt", "a\nc");
  // In git's output the removed line reads "--- old comment" and the added one "+++ new comment",
  // just like the file headers of a diff. A parser that goes by the prefix alone would lose both
  // lines.
  write_file(repo / "q.sql", "select 1;\n++ new comment\nend;\n");
  write_file(repo / "bin.dat", std::string("\0\1\3abc", 6));
  git(repo, {"commit", "-q", "-am", "c2"});
  const std::string c2 = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);

  write_file(repo / "a.txt", "top\n" + numbered(1, 4) + "changed 5\n" + numbered(6, 30) + numbered(32, 40) + "added\n");
  git(repo, {"add", "a.txt"});
  write_file(repo / "a.txt", "top\n" + numbered(1, 4) + "changed 5 again\n" + numbered(6, 30) + numbered(32, 40));
  write_file(repo / "untracked.txt", "new\n");

  struct Case {
    const char* name;
    std::string path, old_ref, new_ref;
    std::vector<std::string> git_args;
  };
  // Each case pairs the references sent to the service with the git arguments that ask for the
  // same comparison.
  const std::vector<Case> cases = {
      {"revision to revision", "a.txt", c1, c2, {c1, c2, "--", "a.txt"}},
      {"index to working tree", "a.txt", "", "", {"--", "a.txt"}},
      {"revision to index", "a.txt", "HEAD", ":INDEX:", {"--cached", "HEAD", "--", "a.txt"}},
      {"HEAD to index by default", "a.txt", "", ":INDEX:", {"--cached", "--", "a.txt"}},
      {"revision to working tree", "a.txt", c1, "", {c1, "--", "a.txt"}},
      {"CRLF lines", "crlf.txt", c1, c2, {c1, c2, "--", "crlf.txt"}},
      {"no newline at end", "nonl.txt", c1, c2, {c1, c2, "--", "nonl.txt"}},
      {"lines starting with -- and ++", "q.sql", c1, c2, {c1, c2, "--", "q.sql"}},
      {"binary", "bin.dat", c1, c2, {c1, c2, "--", "bin.dat"}},
  };
  for (const Case& c : cases) {
    v1::DiffResponse reply;
    const grpc::Status st = get_diff(request("r1", c.path, c.old_ref, c.new_ref), reply);
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.error_message();
    EXPECT_EQ(show(reply), oracle(repo, c.git_args)) << c.name;
  }

  // An untracked file shows all its lines added: git's answer once the file is marked to be added.
  v1::DiffResponse untracked;
  ASSERT_TRUE(get_diff(request("r1", "untracked.txt", "", ""), untracked).ok());
  // The service has to be asked before this step. Afterwards the index holds an entry for the
  // file, and the request would no longer be about an untracked one.
  git(repo, {"add", "-N", "untracked.txt"});
  EXPECT_EQ(show(untracked), oracle(repo, {"--", "untracked.txt"}));
  EXPECT_EQ(show(untracked), "mode 1\n@0,0 1,1\n2:new\n");
  // Takes the entry out of the index again; the file itself stays.
  git(repo, {"rm", "-q", "--cached", "untracked.txt"});

  // Spot checks that the oracle itself saw what matters.
  v1::DiffResponse crlf;
  ASSERT_TRUE(get_diff(request("r1", "crlf.txt", c1, c2), crlf).ok());
  // The values carry no carriage return: "two\r\n" is shown as "two". Only the middle line is
  // reported as changed.
  EXPECT_EQ(show(crlf), "mode 1\n@1,3 1,3\n1:one\n3:two\n2:TWO\n1:three\n");
  v1::DiffResponse binary;
  ASSERT_TRUE(get_diff(request("r1", "bin.dat", c1, c2), binary).ok());
  EXPECT_EQ(binary.mode(), v1::DIFF_MODE_BINARY);
  // A binary change is told by the mode alone, without hunks.
  EXPECT_EQ(binary.hunks_size(), 0);
  v1::DiffResponse sql;
  ASSERT_TRUE(get_diff(request("r1", "q.sql", c1, c2), sql).ok());
  EXPECT_EQ(show(sql), "mode 1\n@1,3 1,3\n1:select 1;\n3:-- old comment\n2:++ new comment\n1:end;\n");
}

// Paths whose kind changed: a tracked file that a folder replaced, a file that became a folder
// between two commits (the file's side alone: the folder's files are paths of their own), a file
// that became a symbolic link, links whose paths have binary attributes, a submodule whose
// checkout has changes or only untracked files. The answer is what `git diff` shows.
TEST_F(DiffServiceTest, ChangedKindsMatchGit) {
  const fs::path lib = temp_root() / "kinds-lib";
  git(temp_root(), {"init", "-q", "-b", "main", lib.string()});
  write_file(lib / "lib.txt", "lib\n");
  git(lib, {"add", "."});
  git(lib, {"commit", "-q", "-m", "lib"});
  const fs::path repo = temp_root() / "kinds";
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  register_repo("kinds", repo.string() + "\n");
  write_file(repo / "gone", numbered(1, 3));
  write_file(repo / "link", numbered(1, 2));
  git(repo, {"add", "."});
  // This clones the library into "sub" and stages it. The second submodule, "untracked-only", gets
  // the same content, so that one can be edited later and the other only gain a new file.
  git(repo, {"submodule", "add", "-q", lib.string(), "sub"});
  // Attributes that would make a file binary never reach a link: git diffs its text.
  write_file(repo / ".gitattributes", "bin-link -diff\nlinks/* binary\n");
  fs::create_directories(repo / "links");
  fs::create_symlink("first", repo / "bin-link");
  fs::create_symlink("first", repo / "links" / "l");
  write_file(repo / "grows", numbered(1, 2));
  git(repo, {"add", "."});
  git(repo, {"submodule", "add", "-q", lib.string(), "untracked-only"});
  git(repo, {"commit", "-q", "-m", "c1"});
  const std::string c1 = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);
  fs::remove(repo / "link");
  // What git stores for a link is its target as text, here "gone" without a newline. The diff
  // therefore shows the two old lines removed and the single line "gone" added.
  fs::create_symlink("gone", repo / "link");
  fs::remove(repo / "bin-link");
  fs::create_symlink("second", repo / "bin-link");
  // A file that becomes a folder of the same name, and back.
  fs::remove(repo / "grows");
  write_file(repo / "grows" / "in.txt", "in\n");
  // With -A the removal of the file "grows" is staged together with the new file inside the folder
  // of that name.
  git(repo, {"add", "-A"});
  git(repo, {"commit", "-q", "-m", "c2"});
  const std::string c2 = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);
  // From here on the changes are not committed. "gone" is still a file in the index but a folder
  // in the working tree, and what lies in that folder is untracked, so the expected diff shows the
  // three old lines removed and nothing added.
  fs::remove(repo / "gone");
  write_file(repo / "gone" / "inside.txt", "untracked\n");
  // This edits a tracked file of the submodule, while the next line only adds an untracked one.
  // Git reports the first as "-dirty" and shows no lines for the second.
  write_file(repo / "sub" / "lib.txt", "edited in the submodule\n");
  write_file(repo / "untracked-only" / "new.txt", "untracked in the submodule\n");
  fs::remove(repo / "links" / "l");
  fs::create_symlink("third", repo / "links" / "l");
  // The index holds a file where HEAD holds a folder.
  fs::remove_all(repo / "grows");
  // The old tree of "grows" is gone from the disk by now, so a file of that name can be written.
  // Staging it gives the index a file where HEAD has a folder; c1 also has a file there, but with
  // two lines instead of three.
  write_file(repo / "grows", numbered(1, 3));
  git(repo, {"add", "-A", "grows"});

  struct Case {
    const char* name;
    std::string path, old_ref, new_ref;
    std::vector<std::string> git_args;
    std::string expected;  // a spot check of what the oracle itself saw
  };
  // An empty expected text means that the case has no spot check beyond the comparison with git.
  // As a pathspec, "grows" also matches the files inside the folder, so ":(exclude)grows/" leaves
  // git with the file's side alone. The change from file to link has two hunks, because git writes
  // a change of type as a removal followed by a creation.
  const std::vector<Case> cases = {
      {"file replaced by a folder, index to working tree",
       "gone",
       "",
       "",
       {"--", "gone"},
       "mode 1\n@1,3 0,0\n3:line 1\n3:line 2\n3:line 3\n"},
      {"file replaced by a folder, revision to working tree",
       "gone",
       c1,
       "",
       {c1, "--", "gone"},
       "mode 1\n@1,3 0,0\n3:line 1\n3:line 2\n3:line 3\n"},
      {"file turned into a symbolic link",
       "link",
       c1,
       c2,
       {c1, c2, "--", "link"},
       "mode 1\n@1,2 0,0\n3:line 1\n3:line 2\n@0,0 1,1\n2:gone\n"},
      {"submodule with modified content", "sub", "", "", {"--", "sub"}, ""},
      {"submodule with only untracked content", "untracked-only", "", "", {"--", "untracked-only"}, "mode 1\n"},
      {"link under -diff, revision to revision",
       "bin-link",
       c1,
       c2,
       {c1, c2, "--", "bin-link"},
       "mode 1\n@1,1 1,1\n3:first\n2:second\n"},
      {"link under binary, index to working tree",
       "links/l",
       "",
       "",
       {"--", "links/l"},
       "mode 1\n@1,1 1,1\n3:first\n2:third\n"},
      {"link under binary, revision to working tree", "links/l", c1, "", {c1, "--", "links/l"}, ""},
      {"file became a folder",
       "grows",
       c1,
       c2,
       {c1, c2, "--", "grows", ":(exclude)grows/"},
       "mode 1\n@1,2 0,0\n3:line 1\n3:line 2\n"},
      {"folder became a file",
       "grows",
       c2,
       c1,
       {c2, c1, "--", "grows", ":(exclude)grows/"},
       "mode 1\n@0,0 1,2\n2:line 1\n2:line 2\n"},
      {"folder in HEAD, file in the index",
       "grows",
       "",
       ":INDEX:",
       {"--cached", "--", "grows", ":(exclude)grows/"},
       "mode 1\n@0,0 1,3\n2:line 1\n2:line 2\n2:line 3\n"},
  };
  for (const Case& c : cases) {
    v1::DiffResponse reply;
    const grpc::Status st = get_diff(request("kinds", c.path, c.old_ref, c.new_ref), reply);
    // Not fatal, so that one failing kind of path does not hide the results of the cases after it.
    EXPECT_TRUE(st.ok()) << c.name << ": " << st.error_message();
    const std::string expected = oracle(repo, c.git_args);
    EXPECT_EQ(show(reply), expected) << c.name;
    // Checks the oracle and not the reply. Together with the comparison above it pins the reply
    // too, and it tells whether git or the service moved when something fails.
    if (!c.expected.empty()) { EXPECT_EQ(expected, c.expected) << c.name; }
  }
  // The submodule's commit is only known at run time, so this check cannot stand in the table.
  // Both sides name the same commit; the suffix "-dirty" is the whole difference.
  const std::string sub_head = git(repo / "sub", {"rev-parse", "HEAD"}).substr(0, 40);
  EXPECT_EQ(oracle(repo, {"--", "sub"}),
            "mode 1\n@1,1 1,1\n3:Subproject commit " + sub_head + "\n2:Subproject commit " + sub_head + "-dirty\n");
}

// Filters of the user's own configuration: git compares a working-tree file after its clean
// filter, so the diff shows what a commit would record (a Git LFS file's pointer, when git-lfs is
// installed). A filter only the repository's configuration defines stays unrun.
TEST_F(DiffServiceTest, UserCleanFiltersApplyAsInGit) {
  // HOME points at the temporary root, so this is the user's own configuration file for every git
  // command of the suite. That is why the end of the test removes it: later tests must not see the
  // filter.
  const fs::path global = temp_root() / ".gitconfig";
  write_file(global, "[filter \"upper\"]\n\tclean = tr a-z A-Z\n\tsmudge = cat\n");
  // The cases for Git LFS run only where the program is installed at this path; the others run
  // everywhere.
  const bool lfs = ::access("/usr/bin/git-lfs", X_OK) == 0;
  const fs::path repo = temp_root() / "filtered";
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  register_repo("filtered", repo.string());
  // Adds the LFS filter to the same user configuration. It has to follow the writing of that file
  // above, which would otherwise wipe out the entry.
  if (lfs) git(repo, {"lfs", "install", "--skip-repo"});
  write_file(repo / ".gitattributes",
             "*.up filter=upper\n*.lfs filter=lfs diff=lfs merge=lfs -text\n*.own filter=own\n");
  // Defined in the repository alone. The git program does run it, so `git add` stores b.own as
  // "ONE" and "TWO", while the service is expected to leave it alone.
  git(repo, {"config", "filter.own.clean", "tr a-z A-Z"});
  write_file(repo / "a.up", "one\ntwo\n");
  write_file(repo / "b.own", "one\ntwo\n");
  write_file(repo / "c.lfs", numbered(1, 200));
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "c1"});
  write_file(repo / "a.up", "one\ntwo\nthree\n");
  write_file(repo / "b.own", "one\ntwo\nthree\n");
  write_file(repo / "c.lfs", numbered(1, 201));

  // b.own is not in the list: git would apply the repository's filter to the working-tree file and
  // the service would not, so the two answers differ by design. It has a check of its own below.
  std::vector<std::string> paths = {"a.up"};
  if (lfs) paths.push_back("c.lfs");
  for (const std::string& path : paths) {
    for (const char* old_ref : {"", "HEAD"}) {
      v1::DiffResponse reply;
      const grpc::Status st = get_diff(request("filtered", path, old_ref, ""), reply);
      ASSERT_TRUE(st.ok()) << path << ": " << st.error_message();
      std::vector<std::string> args;
      // An empty reference means the index, which git expresses by having no revision at all; an
      // empty argument would not mean the same.
      if (*old_ref) args.push_back(old_ref);
      args.insert(args.end(), {"--", path});
      EXPECT_EQ(show(reply), oracle(repo, args)) << path << " from '" << old_ref << "'";
    }
  }
  v1::DiffResponse upper;
  ASSERT_TRUE(get_diff(request("filtered", "a.up", "", ""), upper).ok());
  // The working tree holds lower-case text, but the filter makes it "ONE", "TWO", "THREE" before
  // the comparison. Against the stored "ONE", "TWO" only the third line is new. Without the filter
  // all lines would show as changed.
  EXPECT_EQ(show(upper), "mode 1\n@1,2 1,3\n1:ONE\n1:TWO\n2:THREE\n");
  // Unrun, the repository's filter leaves the file as it is: three lines against two stored ones.
  v1::DiffResponse own;
  ASSERT_TRUE(get_diff(request("filtered", "b.own", "", ""), own).ok());
  EXPECT_EQ(show(own), "mode 1\n@1,2 1,3\n3:ONE\n3:TWO\n2:one\n2:two\n2:three\n");
  if (lfs) {
    v1::DiffResponse pointer;
    ASSERT_TRUE(get_diff(request("filtered", "c.lfs", "", ""), pointer).ok());
    const std::string shown = show(pointer);
    EXPECT_NE(shown.find("3:oid sha256:"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("line 201"), std::string::npos) << shown;
  }
  fs::remove(global);
}

// A `.gitattributes` that is a symbolic link in the working tree is not read by git: its `-diff`
// makes nothing binary, in any kind of diff.
TEST_F(DiffServiceTest, AttributeFileThatIsALinkIsIgnoredAsInGit) {
  const fs::path repo = temp_root() / "linked-attributes";
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  register_repo("linked-attributes", repo.string());
  write_file(repo / "attrs", "*.txt -diff\n");
  fs::create_directories(repo / "sub");
  // A link's target is resolved from the folder that holds the link, so "../attrs" leads from
  // "sub" to the file "attrs" at the top. Anything that follows the link would find `-diff` there
  // and call a.txt binary.
  fs::create_symlink("../attrs", repo / "sub" / ".gitattributes");
  write_file(repo / "sub" / "a.txt", numbered(1, 3));
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "c1"});
  write_file(repo / "sub" / "a.txt", numbered(1, 4));
  git(repo, {"commit", "-q", "-am", "c2"});
  write_file(repo / "sub" / "a.txt", numbered(2, 4));
  git(repo, {"add", "sub/a.txt"});
  write_file(repo / "sub" / "a.txt", numbered(2, 5));
  struct Case {
    std::string old_ref, new_ref;
    std::vector<std::string> git_args;
  };
  // One case for each pair of sides: two revisions, HEAD and index, index and working tree,
  // revision and working tree.
  const std::vector<Case> cases = {
      {"HEAD~1", "HEAD", {"HEAD~1", "HEAD", "--", "sub/a.txt"}},
      {"", ":INDEX:", {"--cached", "--", "sub/a.txt"}},
      {"", "", {"--", "sub/a.txt"}},
      {"HEAD", "", {"HEAD", "--", "sub/a.txt"}},
  };
  for (const Case& c : cases) {
    v1::DiffResponse reply;
    const grpc::Status st = get_diff(request("linked-attributes", "sub/a.txt", c.old_ref, c.new_ref), reply);
    ASSERT_TRUE(st.ok()) << c.old_ref << ".." << c.new_ref << ": " << st.error_message();
    // Checked on its own, so that the test still fails if the git program ever began to follow the
    // link and both answers turned binary together.
    EXPECT_EQ(reply.mode(), v1::DIFF_MODE_TEXT) << c.old_ref << ".." << c.new_ref;
    EXPECT_EQ(show(reply), oracle(repo, c.git_args)) << c.old_ref << ".." << c.new_ref;
  }
}

// A tracked file emptied to 0 bytes under a line-ending attribute once brought the service
// down inside libgit2's patch loading; the answer must be git's.
TEST_F(DiffServiceTest, EmptiedFilesUnderLineEndingAttributesMatchGit) {
  const fs::path repo = temp_root() / "emptied";
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  register_repo("emptied", repo.string());
  write_file(repo / ".gitattributes", "text.txt text\nauto.txt text=auto\neol.txt eol=lf\n");
  for (const char* name : {"text.txt", "auto.txt", "eol.txt", "plain.txt"}) write_file(repo / name, "one\ntwo\n");
  // The length keeps the zero byte in the text, which makes the committed version binary.
  write_file(repo / "bin.txt", std::string("a\0b", 3));
  write_file(repo / "was-empty.txt", "");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "c1"});
  // The working tree's attributes now mark every .txt file as text, also "plain.txt" and
  // "bin.txt", which had no attribute in c1. This change is not staged.
  write_file(repo / ".gitattributes", "*.txt text\n");
  for (const char* name : {"text.txt", "auto.txt", "eol.txt", "plain.txt", "bin.txt"}) write_file(repo / name, "");
  write_file(repo / "staged.txt", "x\n");
  git(repo, {"add", "staged.txt"});
  // staged.txt is not in HEAD, has one line in the index and none on disk. From the index its line
  // is removed; from HEAD an empty file is new, without any line to show.
  write_file(repo / "staged.txt", "");
  write_file(repo / "untracked.txt", "");

  // "was-empty.txt" was empty before and has not changed, and "untracked.txt" is unknown to git.
  // Both stand for the cases in which an empty file must not produce a change.
  for (const char* name :
       {"text.txt", "auto.txt", "eol.txt", "plain.txt", "bin.txt", "was-empty.txt", "staged.txt", "untracked.txt"}) {
    for (const char* old_ref : {"", "HEAD"}) {
      v1::DiffResponse reply;
      const grpc::Status st = get_diff(request("emptied", name, old_ref, ""), reply);
      ASSERT_TRUE(st.ok()) << name << " from '" << old_ref << "': " << st.error_message();
      std::vector<std::string> args;
      if (*old_ref) args.push_back(old_ref);
      args.insert(args.end(), {"--", name});
      EXPECT_EQ(show(reply), oracle(repo, args)) << name << " from '" << old_ref << "'";
    }
  }
  v1::DiffResponse text;
  ASSERT_TRUE(get_diff(request("emptied", "text.txt", "", ""), text).ok());
  // All lines are gone, so the new side has start 0 and length 0.
  EXPECT_EQ(show(text), "mode 1\n@1,2 0,0\n3:one\n3:two\n");
  v1::DiffResponse binary;
  ASSERT_TRUE(get_diff(request("emptied", "bin.txt", "HEAD", ""), binary).ok());
  // The new side is empty and has no zero byte, so the old side alone makes this diff binary.
  EXPECT_EQ(binary.mode(), v1::DIFF_MODE_BINARY);
}

// Settings and attributes that change what git diffs: line-ending conversion (core.autocrlf,
// text=auto over a file stored with CRLF, eol=crlf), binary by attribute on text content (`-diff`,
// `binary`, `diff=binary`), core.fileMode off, an intent-to-add entry, odd names and long lines.
TEST_F(DiffServiceTest, SettingsAndAttributesMatchGit) {
  const fs::path repo = temp_root() / "settings";
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  register_repo("settings", repo.string());
  // Everything is committed before any conversion is set up, so the blobs hold exactly these
  // bytes. In this one the carriage returns are stored.
  write_file(repo / "stored-crlf.txt", "a\r\nb\r\n");
  write_file(repo / "auto.txt", "a\nb\n");
  write_file(repo / "nodiff.dat", "1\n2\n");
  write_file(repo / "bin.bin", "1\n2\n");
  write_file(repo / "drv.drv", "1\n2\n");
  write_file(repo / "w.crlf", "a\nb\n");
  write_file(repo / "mode.sh", "echo\n");
  // Git puts a name with quotes or non-ASCII bytes in quotes and escapes it in its output, so this
  // name has to survive both the request and the parsing of the git program's answer.
  write_file(repo / "sp ace \"q\"\xc3\xa9.txt", "1\n");
  write_file(repo / "long.txt", std::string(200000, 'a') + "\n" + std::string(100000, 'b') + "\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "c1"});
  // Attributes in this file apply to the repository without being tracked, so they add no change
  // of their own to the diffs.
  write_file(repo / ".git/info/attributes",
             "*.txt text=auto\n*.dat -diff\n*.bin binary\n*.drv diff=binary\n*.crlf eol=crlf\n");
  git(repo, {"config", "core.autocrlf", "true"});
  git(repo, {"config", "core.fileMode", "false"});
  // Git leaves the line endings alone under text=auto when the stored file already has carriage
  // returns. Only "c" is new here; converting the file would make every line differ.
  write_file(repo / "stored-crlf.txt", "a\r\nb\r\nc\r\n");
  // Stored with bare newlines, so here the conversion does apply: after it only "b" against "B" is
  // left.
  write_file(repo / "auto.txt", "a\r\nB\r\n");
  write_file(repo / "nodiff.dat", "1\n3\n");
  write_file(repo / "bin.bin", "1\n3\n");
  write_file(repo / "drv.drv", "1\n3\n");
  write_file(repo / "w.crlf", "a\r\nb\r\nc\r\n");
  write_file(repo / "mode.sh", "echo\nmore\n");
  // With core.fileMode off the added execute bit does not count, and only the new line "more" is a
  // change.
  fs::permissions(repo / "mode.sh", fs::perms::owner_exec, fs::perm_options::add);
  write_file(repo / "sp ace \"q\"\xc3\xa9.txt", "1\n2\n");
  write_file(repo / "long.txt", std::string(200000, 'a') + "\n" + std::string(100000, 'c') + "\n");
  write_file(repo / "ita.txt", "x\r\ny\n");
  // With -N the index records the name but no content, so the file is tracked and yet all its
  // lines are new. It also mixes both kinds of line ending.
  git(repo, {"add", "-N", "ita.txt"});
  for (const char* name : {"stored-crlf.txt", "auto.txt", "nodiff.dat", "bin.bin", "drv.drv", "w.crlf", "mode.sh",
                           "sp ace \"q\"\xc3\xa9.txt", "long.txt", "ita.txt"}) {
    for (const char* old_ref : {"", "HEAD"}) {
      v1::DiffResponse reply;
      const grpc::Status st = get_diff(request("settings", name, old_ref, ""), reply);
      ASSERT_TRUE(st.ok()) << name << " from '" << old_ref << "': " << st.error_message();
      std::vector<std::string> args;
      if (*old_ref) args.push_back(old_ref);
      args.insert(args.end(), {"--", name});
      EXPECT_EQ(show(reply), oracle(repo, args)) << name << " from '" << old_ref << "'";
    }
  }
  // What the oracle itself saw: attributes that unset diff make text binary, a driver named
  // "binary" does not, and converted line endings leave only the changed line.
  v1::DiffResponse reply;
  // The attribute `binary` is git's shorthand that includes `-diff`, so both files are binary
  // although they hold plain text.
  for (const char* name : {"nodiff.dat", "bin.bin"}) {
    ASSERT_TRUE(get_diff(request("settings", name, "", ""), reply).ok());
    EXPECT_EQ(reply.mode(), v1::DIFF_MODE_BINARY) << name;
  }
  ASSERT_TRUE(get_diff(request("settings", "drv.drv", "", ""), reply).ok());
  // Here "binary" is only the value of the diff attribute, the name of a driver that no
  // configuration defines, so the text is diffed as usual.
  EXPECT_EQ(show(reply), "mode 1\n@1,2 1,2\n1:1\n3:2\n2:3\n");
  ASSERT_TRUE(get_diff(request("settings", "w.crlf", "", ""), reply).ok());
  // The file on disk has CRLF and the stored one LF. After conversion "a" and "b" are equal, and
  // only "c" is added.
  EXPECT_EQ(show(reply), "mode 1\n@1,2 1,3\n1:a\n1:b\n2:c\n");
}

// Repositories whose git folder is not the working tree's ".git" folder: a linked worktree, a
// ".git" file, and a git folder whose core.worktree names the tree (registered as the git folder).
TEST_F(DiffServiceTest, RepositoriesWithTheirGitFolderElsewhereMatchGit) {
  const fs::path base = temp_root() / "elsewhere";
  const fs::path main = base / "main", linked = base / "linked", gitfile = base / "gitfile", meta = base / "meta.git",
                 tree = base / "tree";
  for (const fs::path& r : {main, gitfile}) {
    git(temp_root(), {"init", "-q", "-b", "main", r.string()});
    write_file(r / "a.txt", numbered(1, 5));
    git(r, {"add", "."});
    git(r, {"commit", "-q", "-m", "c1"});
  }
  // In a linked worktree ".git" is a file that points into the main repository's git folder, where
  // the worktree has its own HEAD and index.
  git(main, {"worktree", "add", "-q", "-b", "side", linked.string()});
  fs::rename(gitfile / ".git", base / "store.git");
  // Git resolves this relative path from the folder that holds the ".git" file, so it leads to
  // "store.git" next to "gitfile".
  write_file(gitfile / ".git", "gitdir: ../store.git\n");
  git(temp_root(), {"clone", "-q", "--no-checkout", "--separate-git-dir", meta.string(), main.string(), tree.string()});
  // Without this file nothing in the tree leads to its git folder any more. The link runs the
  // other way only, through core.worktree, which the next command sets. The hard reset then fills
  // the tree, as the clone checked nothing out, and needs that setting to find it.
  fs::remove(tree / ".git");
  git(meta, {"config", "core.worktree", tree.string()});
  git(meta, {"reset", "-q", "--hard"});
  // `registered` is the path given to the service and to git, `work` the folder with the files.
  // They differ only where the git folder itself is registered.
  struct Case {
    const char* id;
    fs::path registered, work;
  } cases[] = {{"linked", linked, linked}, {"gitfile", gitfile, gitfile}, {"core-worktree", meta, tree}};
  for (const Case& c : cases) {
    register_repo(c.id, c.registered.string());
    write_file(c.work / "a.txt", numbered(1, 2) + "staged\n" + numbered(3, 5));
    git(c.registered, {"add", "a.txt"});
    write_file(c.work / "a.txt", numbered(1, 2) + "staged\n" + numbered(3, 4) + "worktree\n");
    for (const auto& [old_ref, new_ref, args] :
         std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>{
             {"", "", {"--", "a.txt"}},
             {"", ":INDEX:", {"--cached", "--", "a.txt"}},
             {"HEAD", "", {"HEAD", "--", "a.txt"}}}) {
      v1::DiffResponse reply;
      const grpc::Status st = get_diff(request(c.id, "a.txt", old_ref, new_ref), reply);
      ASSERT_TRUE(st.ok()) << c.id << ": " << st.error_message();
      EXPECT_EQ(show(reply), oracle(c.registered, args)) << c.id << " " << old_ref << ".." << new_ref;
      // Two empty diffs would be equal too, so this makes sure that the service found the right
      // tree and index at all.
      EXPECT_NE(reply.hunks_size(), 0) << c.id;
    }
  }
}

// An error quoting a long caller text stays small enough for gRPC's metadata: the caller sees
// the error, not RESOURCE_EXHAUSTED.
TEST_F(DiffServiceTest, ErrorsQuoteOnlyTheStartOfLongCallerTexts) {
  const fs::path repo = temp_root() / "long-texts";
  git(temp_root(), {"init", "-q", repo.string()});
  register_repo("long-texts", repo.string());
  // Three names of 200 characters make a path of 602. Each part stays below the 255 bytes that
  // common file systems allow for one name, so the folder can really be made.
  const std::string long_folder = std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'f');
  fs::create_directories(repo / long_folder);
  struct Case {
    const char* name;
    v1::DiffRequest req;
    grpc::StatusCode code;
  } cases[] = {
      {"unknown long id", request(std::string(8000, 'i'), "a", "", ""), grpc::StatusCode::NOT_FOUND},
      {"long folder path", request("long-texts", long_folder, "", ""), grpc::StatusCode::INVALID_ARGUMENT},
      {"long revision", request("long-texts", "a", std::string(8000, 'r'), "HEAD"), grpc::StatusCode::INTERNAL},
  };
  // A reply with the right code shows that the error arrived as such. The limit of 1024 is far
  // below the 8000 characters sent in, so a message that quotes the whole text cannot pass.
  for (const auto& c : cases) {
    v1::DiffResponse reply;
    const grpc::Status st = get_diff(c.req, reply);
    EXPECT_EQ(st.error_code(), c.code) << c.name << ": " << st.error_message().substr(0, 200);
    EXPECT_LT(st.error_message().size(), 1024u) << c.name;
  }
  v1::SemanticDiffResponse semantic_reply;
  const grpc::Status st = get_semantic(semantic(std::string(8000, 'i'), "a", "", ""), semantic_reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_LT(st.error_message().size(), 1024u);
}

// Without a first commit HEAD names a branch that does not exist yet. The old side then counts as
// empty, and both staged lines show as added instead of an error about HEAD.
TEST_F(DiffServiceTest, UnbornRepositoryShowsStagedFileAsAdded) {
  const fs::path repo = temp_root() / "unborn";
  git(temp_root(), {"init", "-q", repo.string()});
  register_repo("unborn", repo.string());
  write_file(repo / "n.txt", "x\ny\n");
  git(repo, {"add", "n.txt"});
  v1::DiffResponse reply;
  ASSERT_TRUE(get_diff(request("unborn", "n.txt", "", ":INDEX:"), reply).ok());
  EXPECT_EQ(show(reply), "mode 1\n@0,0 1,2\n2:x\n2:y\n");
}

TEST_F(DiffServiceTest, PartialCloneFallsBackToGit) {
  const fs::path origin = temp_root() / "origin";
  git(temp_root(), {"init", "-q", "-b", "main", origin.string()});
  // A repository serves filtered clones only when this is set. The next setting allows a fetch to
  // ask for an object by its id, which is how the left-out blobs are loaded later.
  git(origin, {"config", "uploadpack.allowFilter", "true"});
  git(origin, {"config", "uploadpack.allowAnySHA1InWant", "true"});
  write_file(origin / "p.txt", numbered(1, 20));
  git(origin, {"add", "."});
  git(origin, {"commit", "-q", "-m", "one"});
  // The new line starts with "--", so git prints it as "+-- ten" in an answer that has to pass
  // through the command-line parser.
  write_file(origin / "p.txt", numbered(1, 9) + "-- ten\n" + numbered(11, 20));
  git(origin, {"commit", "-q", "-am", "two"});

  const fs::path clone = temp_root() / "clone";
  git(temp_root(), {"clone", "-q", "--no-checkout", "--filter=blob:none", "file://" + origin.string(), clone.string()});
  register_repo("clone", clone.string());
  // Blobs are fetched on demand: libgit2 cannot read them, the git program can.
  v1::DiffResponse reply;
  const grpc::Status st = get_diff(request("clone", "p.txt", "HEAD~1", "HEAD"), reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  // The oracle runs in the origin, which has all the blobs, so it depends on no fetching.
  EXPECT_EQ(show(reply), oracle(origin, {"HEAD~1", "HEAD", "--", "p.txt"}));
  EXPECT_EQ(reply.hunks_size(), 1);
}

TEST_F(DiffServiceTest, RequestErrors) {
  const fs::path repo = temp_root() / "r2";
  git(temp_root(), {"init", "-q", repo.string()});
  register_repo("r2", repo.string());
  write_file(repo / "dir" / "f.txt", "1\n");
  write_file(repo / "a", "1\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "one"});
  // The second commit changes a file inside "dir", so the folder has a real change between HEAD~1
  // and HEAD. The service has to refuse the folder path even then.
  write_file(repo / "dir" / "f.txt", "2\n");
  git(repo, {"commit", "-q", "-am", "two"});
  // After trimming nothing is left of this registry file. The entry after it has a well-formed
  // path with no repository behind it, which is a different error: the id is known, but opening
  // fails.
  register_repo("empty", " \n\n ");
  register_repo("gone", (temp_root() / "nowhere").string());

  struct Case {
    const char* name;
    v1::DiffRequest req;
    grpc::StatusCode code;
    std::string message_prefix;
  };
  v1::DiffRequest no_repo = request("r2", "a", "", "");
  // request() always fills both fields, so a missing one has to be cleared afterwards.
  no_repo.clear_repo_id();
  v1::DiffRequest no_path = request("r2", "a", "", "");
  no_path.clear_path();
  // "../r2" names no registry entry because an id with a slash is turned away before any file is
  // opened. The empty registry file gets the complete message, as the wording of resolve_repo_path
  // is passed on to the caller.
  const std::vector<Case> cases = {
      {"no repo id", no_repo, grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required"},
      {"no path", no_path, grpc::StatusCode::INVALID_ARGUMENT, "path is required"},
      {"path not UTF-8", request("r2", "a\xFF", "", ""), grpc::StatusCode::INVALID_ARGUMENT, "path.raw must be UTF-8"},
      {"unknown id", request("nope", "a", "", ""), grpc::StatusCode::NOT_FOUND, "repository not registered: "},
      {"id leaving the registry", request("../r2", "a", "", ""), grpc::StatusCode::NOT_FOUND,
       "repository not registered: "},
      {"empty registry file", request("empty", "a", "", ""), grpc::StatusCode::NOT_FOUND,
       "repository not registered: registry file " + (temp_root() / "run" / "repos" / "empty.path").string() +
           " is empty"},
      {"repository gone", request("gone", "a", "", ""), grpc::StatusCode::INTERNAL, "failed to open repository: "},
      {"folder path", request("r2", "dir", "", ""), grpc::StatusCode::INVALID_ARGUMENT, "path names a folder: dir"},
      {"folder in revisions", request("r2", "dir", "HEAD~1", "HEAD"), grpc::StatusCode::INVALID_ARGUMENT,
       "path names a folder: dir"},
      {"folder against the index", request("r2", "dir", "HEAD~1", ":INDEX:"), grpc::StatusCode::INVALID_ARGUMENT,
       "path names a folder: dir"},
      {"folder with a slash", request("r2", "dir/", "HEAD~1", "HEAD"), grpc::StatusCode::INVALID_ARGUMENT,
       "path names a folder: dir/"},
      {"bad revision", request("r2", "a", "nosuchrev", "HEAD"), grpc::StatusCode::INTERNAL,
       "diff calculation failed: "},
  };
  for (const Case& c : cases) {
    v1::DiffResponse reply;
    const grpc::Status st = get_diff(c.req, reply);
    EXPECT_EQ(st.error_code(), c.code) << c.name << ": " << st.error_message();
    // Only the start is compared, since what follows can hold text from the system or from
    // libgit2.
    EXPECT_TRUE(st.error_message().starts_with(c.message_prefix)) << c.name << ": " << st.error_message();
  }

  // Paths are literal: "*" names a file called "*", not every changed file.
  write_file(repo / "a", "changed\n");
  v1::DiffResponse literal;
  // "a" has just been changed, so a path read as a pattern would return its hunk here. The request
  // after it shows that the change is there to be found.
  ASSERT_TRUE(get_diff(request("r2", "*", "", ""), literal).ok());
  EXPECT_EQ(literal.hunks_size(), 0);
  ASSERT_TRUE(get_diff(request("r2", "a", "", ""), literal).ok());
  EXPECT_EQ(literal.hunks_size(), 1);

  // Calls without the service token are refused.
  auto channel = grpc::CreateChannel(address_, grpc::InsecureChannelCredentials());
  auto stub = v1::DiffService::NewStub(channel);
  grpc::ClientContext ctx;
  v1::DiffResponse reply;
  // Uses the generated stub directly on a plain channel. The request itself is valid, so the
  // refusal can only come from the missing token.
  const grpc::Status st = stub->GetDiff(&ctx, request("r2", "a", "", ""), &reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::UNAUTHENTICATED);
}

TEST_F(DiffServiceTest, SemanticDiffFallsBackOnHostileOrUnreadableFiles) {
  const fs::path repo = temp_root() / "r3";
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  register_repo("r3", repo.string());
  write_file(repo / "a.json", "{\"a\": [1, 2, 3]}\n");
  write_file(repo / "deep.json", "[]\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "c1"});

  // 200,000 levels of nesting: parsed, refused by depth, answered with the fallback.
  constexpr int kDepth = 200000;
  // The brackets balance, so this is valid JSON and only its depth is extreme. Code that walks it
  // by recursion would use one stack frame or more per level.
  write_file(repo / "deep.json", std::string(kDepth, '[') + std::string(kDepth, ']') + "\n");
  // Nearly all blanks, 1,100,003 bytes in total, with a single empty array as content. Here the
  // size is the obstacle, not the structure.
  write_file(repo / "big.json", "[" + std::string(1'100'000, ' ') + "]\n");
  // Opening a named pipe for reading normally blocks until someone opens it for writing, which
  // never happens here. A service that opens it like a regular file would hang until the deadline.
  ASSERT_EQ(::mkfifo((repo / "pipe.json").c_str(), 0600), 0);

  for (const char* path : {"deep.json", "big.json", "pipe.json"}) {
    v1::SemanticDiffResponse reply;
    const grpc::Status st = get_semantic(semantic("r3", path, "", ""), reply);
    ASSERT_TRUE(st.ok()) << path << ": " << st.error_message();
    // A file that cannot be diffed by structure is no error for the caller: the status is OK, the
    // flag asks for the line diff, and there are no hunks.
    EXPECT_TRUE(reply.fallback_to_text()) << path;
    EXPECT_EQ(reply.hunks_size(), 0) << path;
  }

  // The line diff of a named pipe does not block either.
  v1::DiffResponse pipe_diff;
  const grpc::Status pipe_status = get_diff(request("r3", "pipe.json", "", ""), pipe_diff);
  // Any other status would do, because the point is only that the call comes back in time.
  EXPECT_NE(pipe_status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);

  // Nesting just under the depth cap is diffed (or falls back) without exhausting the
  // handler thread's stack.
  write_file(repo / "nested.json", std::string(950, '[') + "1" + std::string(950, ']') + "\n");
  git(repo, {"add", "nested.json"});
  write_file(repo / "nested.json", std::string(950, '[') + "2" + std::string(950, ']') + "\n");
  v1::SemanticDiffResponse nested;
  const grpc::Status nested_status = get_semantic(semantic("r3", "nested.json", "", ""), nested);
  EXPECT_TRUE(nested_status.ok()) << nested_status.error_message();

  v1::SemanticDiffResponse bad_rev;
  // The semantic diff answers an unknown revision with the fallback and an OK status, whereas
  // GetDiff reports INTERNAL for the same name in RequestErrors.
  ASSERT_TRUE(get_semantic(semantic("r3", "a.json", "nosuchrev", ""), bad_rev).ok());
  EXPECT_TRUE(bad_rev.fallback_to_text());

  v1::SemanticDiffRequest no_repo = semantic("r3", "a.json", "", "");
  no_repo.clear_repo_id();
  v1::SemanticDiffResponse reply;
  const grpc::Status st = get_semantic(no_repo, reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  // One message covers both fields here, unlike GetDiff, which names the missing one.
  EXPECT_EQ(st.error_message(), "Missing repo_id or path");
  const grpc::Status unknown = get_semantic(semantic("nope", "a.json", "", ""), reply);
  EXPECT_EQ(unknown.error_code(), grpc::StatusCode::NOT_FOUND);
}

TEST_F(DiffServiceTest, SemanticDiffOfAChangedFile) {
  const fs::path repo = temp_root() / "r4";
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  register_repo("r4", repo.string());
  write_file(repo / "a.json", "{\"a\": [1, 2, 3]}\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "c1"});
  // The counterpart to the fallback cases: one number changes from 3 to 4 in a small valid file,
  // and the structural diff has to find it by itself.
  write_file(repo / "a.json", "{\"a\": [1, 2, 4]}\n");
  v1::SemanticDiffResponse reply;
  const grpc::Status st = get_semantic(semantic("r4", "a.json", "", ""), reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_FALSE(reply.fallback_to_text());
  EXPECT_GT(reply.hunks_size(), 0);
}

// Calls the reading function directly, without the server, because its error codes and texts are
// not all visible in a reply. No id is registered for the same reason.
TEST_F(DiffServiceTest, WorkdirContentUsesLstatSemantics) {
  const fs::path repo = temp_root() / "r5";
  git(temp_root(), {"init", "-q", repo.string()});
  write_file(repo / "target.txt", "hello\n");
  fs::create_symlink("target.txt", repo / "link");
  git_repository* raw = nullptr;
  ASSERT_EQ(git_repository_open(&raw, repo.c_str()), 0);
  // Takes ownership at once, so the repository is freed even when an ASSERT below leaves the test
  // early.
  git::RepoPtr r(raw);

  auto link = get_workdir_content(r.get(), "link", 1000);
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(*link, "target.txt");  // the link's text, as git stores it
  // A missing file reads as empty text and not as an error, so a deleted file can be compared as
  // one without content.
  auto missing = get_workdir_content(r.get(), "missing.txt", 1000);
  ASSERT_TRUE(missing.ok()) << missing.error().message;
  EXPECT_EQ(*missing, "");
  // The file has 6 bytes, "hello" and a newline, and the limit is 3. The result is an error and
  // not the first three bytes.
  auto too_big = get_workdir_content(r.get(), "target.txt", 3);
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.error().code, ErrorCode::kResourceExhausted);
  // The path climbs out of the working tree with "..", and it is refused whether or not the file
  // it names exists.
  auto outside = get_workdir_content(r.get(), "../r1/a.txt", 1000);
  ASSERT_FALSE(outside.ok());
  // Four bytes with a zero after each letter, as in UTF-16. The length is needed to keep them.
  write_file(repo / "utf16.txt", std::string("h\0i\0", 4));
  auto binary = get_workdir_content(r.get(), "utf16.txt", 1000);
  ASSERT_FALSE(binary.ok());
  EXPECT_EQ(binary.error().message, "Binary file");
}

// A committed link to a folder outside the tree: git sees nothing beyond it (the text diff and
// git status show nothing), so neither does the semantic diff, from the index nor from a commit.
TEST_F(DiffServiceTest, SemanticDiffNeverReadsBeyondACommittedLinkToAFolder) {
  const fs::path repo = temp_root() / "r6";
  const fs::path outside = temp_root() / "elsewhere";
  // The marker text exists nowhere else, so finding it in a reply proves that the file was read.
  // The folder has the same name as the base of the test for git folders kept elsewhere, which
  // uses other names inside it.
  write_file(outside / "secret.py", "token = 'canary-outside'\nprint(token)\n");
  git(temp_root(), {"init", "-q", "-b", "main", repo.string()});
  register_repo("r6", repo.string());
  fs::create_symlink(outside, repo / "out");
  write_file(repo / "inside" / "a.py", "x = 1\n");
  // A second link, to a folder inside the tree, shows that the rule is about links in the path and
  // not about where they lead.
  fs::create_symlink("inside", repo / "near");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "c1"});
  // Git sees nothing to report at this point, so any hunk in a reply below must come from
  // following a link.
  EXPECT_EQ(git(repo, {"status", "--porcelain"}), "");
  for (const char* path : {"out/secret.py", "near/a.py"}) {
    for (const char* old_ref : {"", "HEAD"}) {
      SCOPED_TRACE(std::string(path) + " from '" + old_ref + "'");
      std::vector<std::string> text_diff{"diff", "--no-ext-diff"};
      if (old_ref[0]) text_diff.push_back(old_ref);
      text_diff.insert(text_diff.end(), {"--", path});
      // Neither path is in the index, which holds the links "out" and "near" themselves, so git
      // has nothing to show although both files can be opened on disk.
      EXPECT_EQ(git(repo, text_diff), "");
      v1::SemanticDiffResponse reply;
      const grpc::Status st = get_semantic(semantic("r6", path, old_ref, ""), reply);
      ASSERT_TRUE(st.ok()) << st.error_message();
      EXPECT_EQ(reply.DebugString().find("canary"), std::string::npos) << reply.DebugString();
      // This check carries the case of "near/a.py", whose content has no marker: had the link been
      // followed, its line would show as added.
      EXPECT_EQ(reply.hunks_size(), 0) << reply.DebugString();
    }
  }
}

}  // namespace
}  // namespace ostrel::diff_engine::service
