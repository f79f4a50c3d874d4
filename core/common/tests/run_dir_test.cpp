// Where the run directory is and how it comes into being.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/mapped_file.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/testing/other_user.h"
#include "ostrel/common/testing/ports.h"

namespace fs = std::filesystem;

namespace {

struct EnvGuard {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  void set(const char* name, const char* value) {
    const char* old = ::getenv(name);
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvGuard() {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }
};

struct RunDirTest : ::testing::Test {
  void SetUp() override {
    char tmpl[] = "/tmp/ordt-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    tmp = tmpl;
  }
  void TearDown() override { fs::remove_all(tmp); }
  fs::path tmp;
  EnvGuard env;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(RunDirTest, ExplicitDirectoryIsTakenVerbatimAndCreatedPrivate) {
  fs::path want = tmp / "a" / "b" / "run";
  env.set("OSTREL_RUN_DIR", want.c_str());
  EXPECT_EQ(ostrel::ostrel_run_dir().value(), want);
  EXPECT_TRUE(fs::is_directory(want));
  EXPECT_EQ(mode_of(want), 0700u);
  EXPECT_EQ(mode_of(want / "security"), 0700u);
  EXPECT_EQ(mode_of(want / "services"), 0700u);
  EXPECT_EQ(ostrel::ostrel_run_dir().value(), want);  // a second call finds it in place
}

TEST_F(RunDirTest, DefaultFollowsDataHomeThenHome) {
  const std::string xdg = (tmp / "x").string();
  struct Case {
    const char* run_dir;
    const char* xdg;
    bool home;
    fs::path expected;
  } cases[] = {
      {nullptr, nullptr, true, tmp / "h" / ".local/share/Ostrel/run"},
      {"", nullptr, true, tmp / "h" / ".local/share/Ostrel/run"},
      {"\xff\xfe", nullptr, true, tmp / "h" / ".local/share/Ostrel/run"},
      {nullptr, xdg.c_str(), true, tmp / "x" / "Ostrel/run"},
  };
  for (const auto& c : cases) {
    EnvGuard local;
    local.set("OSTREL_RUN_DIR", c.run_dir);
    local.set("XDG_DATA_HOME", c.xdg);
    local.set("HOME", (tmp / "h").c_str());
    EXPECT_EQ(ostrel::ostrel_run_dir().value(), c.expected) << (c.run_dir ? c.run_dir : "(unset)");
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
}

TEST_F(RunDirTest, AFileInTheWayIsAnError) {
  fs::path file = tmp / "file";
  std::ofstream(file) << "x";
  env.set("OSTREL_RUN_DIR", file.c_str());
  auto run = ostrel::ostrel_run_dir();
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error().message, "run directory " + file.string() + " is not a folder");
}

TEST_F(RunDirTest, AtomicWriteReplacesWholeAndKeepsMode) {
  fs::path target = tmp / "sub" / "settings.json";
  EXPECT_TRUE(ostrel::write_file_atomic(target, "first", 0600).ok());
  EXPECT_TRUE(ostrel::write_file_atomic(target, "second", 0600).ok());
  EXPECT_EQ(ostrel::read_file(target).value_or(""), "second");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "sub"), fs::directory_iterator()), 1) << "no temporary left";

  fs::path log = tmp / "audit" / "a.jsonl";
  EXPECT_TRUE(ostrel::append_line(log, "{\"a\":1}").ok());
  EXPECT_TRUE(ostrel::append_line(log, "{\"b\":2}").ok());
  EXPECT_EQ(ostrel::read_file(log).value_or(""), "{\"a\":1}\n{\"b\":2}\n");
}

// A write that cannot be made says which step failed on which path, and leaves the folder as it
// was: no temporary file, the old content kept. Root in CI: the faults are files in the way.
TEST_F(RunDirTest, FailedWritesNameTheStepAndLeaveNothingBehind) {
  std::ofstream(tmp / "plain") << "x";
  fs::create_directories(tmp / "folder" / "target");
  std::ofstream(tmp / "folder" / "kept") << "old";
  struct Case {
    const char* name;
    std::function<ostrel::Result<>()> write;
    std::string message_start;
    std::string message_end;
  };
  const Case cases[] = {
      {"a file where the folder should be", [&] { return ostrel::write_file_atomic(tmp / "plain" / "f", "x"); },
       "cannot create " + (tmp / "plain").string() + ": ", "Not a directory"},
      {"a folder where the file should be", [&] { return ostrel::write_file_atomic(tmp / "folder" / "target", "x"); },
       "cannot replace " + (tmp / "folder" / "target").string() + ": ", "Is a directory"},
      {"appending to a folder", [&] { return ostrel::append_line(tmp / "folder" / "target", "x"); },
       "cannot open " + (tmp / "folder" / "target").string() + ": ", "Is a directory"},
      {"appending below a file", [&] { return ostrel::append_line(tmp / "plain" / "log", "x"); },
       "cannot create " + (tmp / "plain").string() + ": ", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto written = c.write();
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, ostrel::ErrorCode::kInternal);
    EXPECT_TRUE(written.error().message.starts_with(c.message_start)) << written.error().message;
    EXPECT_EQ(ostrel::os_reason_of(written.error()), c.message_end) << written.error().message;
  }
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp / "folder")) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"kept", "target"}));
  EXPECT_EQ(ostrel::read_file(tmp / "folder" / "kept").value_or(""), "old");
  EXPECT_TRUE(fs::is_empty(tmp / "folder" / "target"));
}

// write_all goes on past a pipe's capacity (the reader drains it meanwhile) and reports the errno
// of a write that fails; read_whole_file reads what was written, and reports the errno too.
TEST_F(RunDirTest, DescriptorWritesAndWholeReadsReportTheirErrno) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string big(1 << 20, 'x');
  std::string drained;
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) drained.append(buf, static_cast<std::size_t>(n));
  });
  EXPECT_EQ(ostrel::write_all(fds[1], big), 0);
  ::close(fds[1]);
  reader.join();
  EXPECT_EQ(drained.size(), big.size());
  EXPECT_EQ(ostrel::write_all(fds[0], "x"), EBADF);  // the read end takes no write
  ::close(fds[0]);

  const fs::path file = tmp / "whole";
  EXPECT_TRUE(ostrel::write_file_atomic(file, big + "end").ok());
  std::string read = "kept:";
  EXPECT_EQ(ostrel::read_whole_file(file, read), 0);
  EXPECT_EQ(read, "kept:" + big + "end");
  std::string none;
  EXPECT_EQ(ostrel::read_whole_file(tmp / "missing", none), ENOENT);
  EXPECT_EQ(ostrel::read_whole_file(tmp, none), EISDIR);
  EXPECT_EQ(none, "");
}

// A mapped file shows the file's bytes and stays valid after a move; what cannot be mapped
// (missing, a folder, empty) is nothing.
TEST_F(RunDirTest, MappedFileShowsTheBytesOrNothing) {
  const fs::path file = tmp / "mapped";
  EXPECT_TRUE(ostrel::write_file_atomic(file, std::string("DIRC\0\0\0\2", 8) + std::string(1 << 16, 'y')).ok());
  auto map = ostrel::MappedFile::open(file);
  ASSERT_TRUE(map);
  ostrel::MappedFile moved = std::move(*map);
  EXPECT_EQ(moved.bytes().size(), 8u + (1u << 16));
  EXPECT_EQ(moved.bytes().substr(0, 4), "DIRC");
  EXPECT_EQ(moved.bytes().back(), 'y');

  EXPECT_TRUE(ostrel::write_file_atomic(tmp / "empty", "").ok());
  for (const fs::path& path : {tmp / "missing", tmp, tmp / "empty"})
    EXPECT_FALSE(ostrel::MappedFile::open(path)) << path;
}

// Programs that git starts for us get no token variable and read the file: a token handed
// over in the environment must be the one the file holds.
TEST_F(RunDirTest, TokenFromTheEnvironmentIsTheOneInTheFile) {
  env.set("OSTREL_RUN_DIR", (tmp / "run").c_str());
  const fs::path file = tmp / "run" / "security" / "service_token";
  env.set("OSTREL_SERVICE_TOKEN", nullptr);
  const std::string created = ostrel::resolve_service_token().value();
  EXPECT_EQ(created.size(), 64u);
  EXPECT_EQ(ostrel::read_file(file).value_or(""), created);
  EXPECT_EQ(ostrel::resolve_service_token().value(), created) << "the file's token is reused";

  for (const char* handed : {"handed-over-token", "handed-over-token"}) {
    env.set("OSTREL_SERVICE_TOKEN", handed);
    EXPECT_EQ(ostrel::resolve_service_token().value(), handed);
    EXPECT_EQ(ostrel::read_file(file).value_or(""), handed);
    EXPECT_EQ(mode_of(file), 0600u);
  }
  env.set("OSTREL_SERVICE_TOKEN", nullptr);
  EXPECT_EQ(ostrel::resolve_service_token().value(), "handed-over-token");
}

// Whatever a program writes into the run directory is private to its user: a folder made on the
// way is 0700, one that an older version left 0755 is narrowed, a file asked for as 0644 gets
// 0600 (owner bits kept), and nothing outside the run directory changes.
TEST_F(RunDirTest, FilesAndFoldersInTheRunDirectoryArePrivate) {
  const fs::path run = tmp / "run";
  env.set("OSTREL_RUN_DIR", (run.string() + "/").c_str());
  fs::create_directories(run / "repos");
  ::chmod(run.c_str(), 0755);
  ::chmod((run / "repos").c_str(), 0755);
  fs::create_directories(tmp / "outside");
  ::chmod((tmp / "outside").c_str(), 0755);

  EXPECT_TRUE(ostrel::write_file_atomic(run / "repos" / "id.path", "/w\n").ok());
  EXPECT_TRUE(ostrel::write_file_atomic(run / "policy" / "nested" / "p.json", "{}", 0755).ok());
  EXPECT_TRUE(ostrel::append_line(run / "audit" / "a.jsonl", "{}", 0644).ok());
  EXPECT_TRUE(ostrel::write_file_atomic(tmp / "outside" / "f", "x").ok());
  EXPECT_TRUE(ostrel::write_file_atomic(tmp / "outside" / "new" / "g", "x").ok());

  struct Case {
    fs::path path;
    mode_t mode;
  };
  for (const Case& c :
       {Case{run, 0700}, Case{run / "repos", 0700}, Case{run / "repos" / "id.path", 0600}, Case{run / "policy", 0700},
        Case{run / "policy" / "nested", 0700}, Case{run / "policy" / "nested" / "p.json", 0700},
        Case{run / "audit", 0700}, Case{run / "audit" / "a.jsonl", 0600}, Case{tmp / "outside", 0755},
        Case{tmp / "outside" / "f", 0644}}) {
    EXPECT_EQ(mode_of(c.path), c.mode) << c.path;
  }
  EXPECT_EQ(mode_of(tmp / "outside" / "new") & 077, 0755u & 077 & ~static_cast<mode_t>(::umask(::umask(0))))
      << "a folder outside the run directory keeps the user's umask";
  EXPECT_TRUE(ostrel::in_run_dir(run / "x" / ".." / "repos"));
  EXPECT_FALSE(ostrel::in_run_dir(tmp / "run2" / "repos"));
  EXPECT_FALSE(ostrel::in_run_dir(tmp));
}

}  // namespace

namespace {

constexpr uid_t kOtherUser = 65534;  // "nobody": any uid but ours will do

void give_away(const fs::path& p) { ASSERT_EQ(::lchown(p.c_str(), kOtherUser, kOtherUser), 0) << p; }

// A run directory, or its token and socket folders, that someone else could have made first (a
// shared /tmp) is refused before anything in it is used; one of ours that is too open is narrowed
// and used. Handing a folder to another user needs root, as CI runs.
TEST_F(RunDirTest, FoldersAndTokenFileOfAnotherUserOrALinkAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const fs::path run = tmp / "run";
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string error;  // empty: the run directory is used
  };
  const std::vector<Case> cases = {
      {"another user's run directory",
       [&] {
         fs::create_directories(run);
         ::chmod(run.c_str(), 0777);
         give_away(run);
       },
       "run directory " + run.string() + " is owned by another user"},
      {"a link to another user's folder",
       [&] {
         fs::create_directories(tmp / "theirs");
         ::chmod((tmp / "theirs").c_str(), 0777);
         give_away(tmp / "theirs");
         fs::create_directory_symlink(tmp / "theirs", run);
       },
       "run directory " + run.string() + " is a symbolic link"},
      {"a link to a folder of ours",
       [&] {
         fs::create_directories(tmp / "ours");
         fs::create_directory_symlink(tmp / "ours", run);
       },
       "run directory " + run.string() + " is a symbolic link"},
      {"another user's services folder",
       [&] {
         fs::create_directories(run / "services");
         give_away(run / "services");
       },
       "run directory folder " + (run / "services").string() + " is owned by another user"},
      {"a link as security folder",
       [&] {
         fs::create_directories(run);
         fs::create_directories(tmp / "elsewhere");
         fs::create_directory_symlink(tmp / "elsewhere", run / "security");
       },
       "run directory folder " + (run / "security").string() + " is a symbolic link"},
      {"a planted token file",
       [&] {
         EXPECT_TRUE(ostrel::write_file_atomic(run / "security" / "service_token", "planted", 0600).ok());
         give_away(run / "security" / "service_token");
       },
       "service token file " + (run / "security" / "service_token").string() + " is owned by another user"},
      {"a token file others can read",
       [&] {
         EXPECT_TRUE(ostrel::write_file_atomic(run / "security" / "service_token", "readable", 0600).ok());
         ::chmod((run / "security" / "service_token").c_str(), 0644);
       },
       "service token file " + (run / "security" / "service_token").string() + " is open to other users (mode 0644)"},
      {"a token file that is a link",
       [&] {
         EXPECT_TRUE(ostrel::write_file_atomic(tmp / "token", "linked", 0600).ok());
         fs::create_directories(run / "security");
         fs::create_symlink(tmp / "token", run / "security" / "service_token");
       },
       "service token file " + (run / "security" / "service_token").string() + " is a symbolic link"},
      {"our own run directory left open to all",
       [&] {
         fs::create_directories(run / "security");
         fs::create_directories(run / "services");
         for (const fs::path& p : {run, run / "security", run / "services"}) ::chmod(p.c_str(), 0777);
       },
       ""},
  };
  env.set("OSTREL_RUN_DIR", run.c_str());
  env.set("OSTREL_SERVICE_TOKEN", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(run);
    fs::remove_all(tmp / "theirs");
    fs::remove_all(tmp / "ours");
    fs::remove_all(tmp / "elsewhere");
    fs::remove(tmp / "token");
    c.plant();
    auto token = ostrel::resolve_service_token();
    if (c.error.empty()) {
      ASSERT_TRUE(token.ok()) << token.error().message;
      EXPECT_EQ(token->size(), 64u);
      for (const fs::path& p : {run, run / "security", run / "services"}) EXPECT_EQ(mode_of(p), 0700u) << p;
      EXPECT_EQ(mode_of(run / "security" / "service_token"), 0600u);
      continue;
    }
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.error().message, c.error);
    EXPECT_EQ(token.error().code, ostrel::ErrorCode::kFailedPrecondition);
    // Nothing was written through the refused folder.
    EXPECT_FALSE(fs::exists(tmp / "theirs" / "security"));
    EXPECT_FALSE(fs::exists(tmp / "elsewhere" / "service_token"));
    // Whatever wants a folder in the run directory gets the same refusal.
    if (c.error.starts_with("run directory")) {
      auto folder = ostrel::make_private_folder(run / "repos");
      ASSERT_FALSE(folder.ok());
      EXPECT_EQ(folder.error().message, c.error);
    }
  }
}

}  // namespace

namespace {

using ostrel::testing::as_other_user;

// What another local user can do before us or beside us in a shared folder like /tmp, done as that
// user: plant the run directory's name or a folder above it, or hold a folder on the way to it.
// Each refused place is one where their next step (moving our run directory aside, pointing a
// link elsewhere) works; the accepted one is where it does not.
TEST_F(RunDirTest, PlacesAnotherUserPlantedOrCanChangeAreRefused) {
  if (!ostrel::testing::can_act_as_other_user()) GTEST_SKIP() << "acting as another user needs root";
  const fs::path shared = tmp / "shared";  // as /tmp: everybody's, sticky
  fs::create_directories(tmp / "ours");
  ::chmod((tmp / "ours").c_str(), 0700);
  struct Case {
    const char* name;
    fs::path run;  // OSTREL_RUN_DIR; empty: the default under XDG_DATA_HOME
    fs::path data_home;
    std::function<bool()> plant;   // as the other user
    std::function<void()> ours;    // as us, after the plant
    std::string error;             // empty: the run directory is used
    std::function<bool()> attack;  // as the other user afterwards: works exactly when refused
  };
  const std::vector<Case> cases = {
      {"the run directory's name taken by a folder",
       shared / "run",
       {},
       [&] { return ::mkdir((shared / "run").c_str(), 0777) == 0 && ::chmod((shared / "run").c_str(), 0777) == 0; },
       {},
       "run directory " + (shared / "run").string() + " is owned by another user",
       nullptr},
      {"the run directory's name taken by a file",
       shared / "run",
       {},
       [&] { return ::close(::open((shared / "run").c_str(), O_CREAT | O_WRONLY, 0666)) == 0; },
       {},
       "run directory " + (shared / "run").string() + " is not a folder",
       nullptr},
      {"the run directory's name taken by a link to a folder of ours",
       shared / "run",
       {},
       [&] { return ::symlink((tmp / "ours").c_str(), (shared / "run").c_str()) == 0; },
       {},
       "run directory " + (shared / "run").string() + " is a symbolic link",
       nullptr},
      {"a folder above it planted",
       shared / "planted" / "run",
       {},
       [&] { return ::mkdir((shared / "planted").c_str(), 0777) == 0; },
       {},
       "run directory " + (shared / "planted" / "run").string() + " lies in " + (shared / "planted").string() +
           ", which is owned by another user",
       nullptr},
      {"the default under a planted data folder",
       {},
       shared / "planted",
       [&] { return ::mkdir((shared / "planted").c_str(), 0777) == 0; },
       {},
       "run directory " + (shared / "planted" / "Ostrel" / "run").string() + " lies in " +
           (shared / "planted").string() + ", which is owned by another user",
       nullptr},
      {"a link of theirs above it, to a folder of ours",
       shared / "link" / "run",
       {},
       [&] { return ::symlink((tmp / "ours").c_str(), (shared / "link").c_str()) == 0; },
       [&] { fs::create_directory(tmp / "ours" / "run"); },
       "run directory " + (shared / "link" / "run").string() + " lies in " + (shared / "link").string() +
           ", which is owned by another user",
       [&] { return ::unlink((shared / "link").c_str()) == 0 && ::symlink("/", (shared / "link").c_str()) == 0; }},
      {"a link of ours above it, to another user's folder",
       tmp / "mine" / "run",
       {},
       [&] { return ::mkdir((shared / "theirs").c_str(), 0777) == 0; },
       [&] { fs::create_directory_symlink(shared / "theirs", tmp / "mine"); },
       "run directory " + (tmp / "mine" / "run").string() + " lies in " + (shared / "theirs").string() +
           ", which is owned by another user",
       nullptr},
      {"a folder of ours above it that anybody may write to",
       tmp / "open" / "run",
       {},
       [] { return true; },
       [&] {
         fs::create_directories(tmp / "open" / "run");
         ::chmod((tmp / "open").c_str(), 0777);
         ::chmod((tmp / "open" / "run").c_str(), 0700);
       },
       "run directory " + (tmp / "open" / "run").string() + " lies in " + (tmp / "open").string() +
           ", which other users can write to",
       [&] { return ::rename((tmp / "open" / "run").c_str(), (tmp / "open" / "moved").c_str()) == 0; }},
      {"a link of ours above it, to a folder of ours",
       tmp / "mine" / "run",
       {},
       [] { return true; },
       [&] { fs::create_directory_symlink(tmp / "ours", tmp / "mine"); },
       "",
       [&] { return ::unlink((tmp / "mine").c_str()) == 0; }},
      {"ours in the shared sticky folder",
       shared / "run",
       {},
       [] { return true; },
       {},
       "",
       [&] { return ::rename((shared / "run").c_str(), (shared / "moved").c_str()) == 0; }},
  };
  env.set("OSTREL_SERVICE_TOKEN", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(shared);
    fs::remove_all(tmp / "open");
    fs::remove_all(tmp / "ours" / "run");
    fs::remove(tmp / "mine");
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    ::chmod(tmp.c_str(), 0755);  // the other user may reach the shared folder
    ASSERT_TRUE(as_other_user(c.plant));
    if (c.ours) c.ours();
    env.set("OSTREL_RUN_DIR", c.run.empty() ? nullptr : c.run.c_str());
    env.set("XDG_DATA_HOME", c.data_home.empty() ? nullptr : c.data_home.c_str());
    auto run = ostrel::ostrel_run_dir();
    auto token = ostrel::resolve_service_token();
    if (c.error.empty()) {
      ASSERT_TRUE(run.ok()) << run.error().message;
      ASSERT_TRUE(token.ok()) << token.error().message;
    } else {
      ASSERT_FALSE(run.ok());
      EXPECT_EQ(run.error().message, c.error);
      EXPECT_EQ(run.error().code, ostrel::ErrorCode::kFailedPrecondition);
      ASSERT_FALSE(token.ok());
      EXPECT_EQ(token.error().message, c.error);
      // Nothing of ours was made in the other user's places.
      EXPECT_FALSE(fs::exists(shared / "planted" / "run"));
      EXPECT_FALSE(fs::exists(shared / "planted" / "Ostrel"));
      EXPECT_FALSE(fs::exists(shared / "theirs" / "run"));
      EXPECT_FALSE(fs::exists(tmp / "ours" / "security"));
    }
    if (c.attack) { EXPECT_EQ(as_other_user(c.attack), !c.error.empty()) << "the other user's next step"; }
  }
}

// The application's other folders beside the run directory (the webview's data) are checked the
// same way, in their own words: a data folder another user made first is refused, one of ours
// that an older version left open is narrowed.
TEST_F(RunDirTest, FoldersBesideTheRunDirectoryAreCheckedAlike) {
  if (!ostrel::testing::can_act_as_other_user()) GTEST_SKIP() << "acting as another user needs root";
  const fs::path shared = tmp / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  ::chmod(tmp.c_str(), 0755);
  env.set("XDG_DATA_HOME", (shared / "data").c_str());
  const fs::path webview = shared / "data" / "Ostrel" / "webview";
  ASSERT_EQ(ostrel::user_data_folder().value(), shared / "data" / "Ostrel");

  ASSERT_TRUE(as_other_user([&] { return ::mkdir((shared / "data").c_str(), 0777) == 0; }));
  auto refused = ostrel::make_own_folder(webview, "webview data folder");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "webview data folder " + webview.string() + " lies in " +
                                         (shared / "data").string() + ", which is owned by another user");
  EXPECT_FALSE(fs::exists(shared / "data" / "Ostrel"));

  fs::remove_all(shared / "data");
  fs::create_directories(webview);
  ::chmod(webview.c_str(), 0755);
  ASSERT_TRUE(ostrel::make_own_folder(webview, "webview data folder").ok());
  EXPECT_EQ(mode_of(webview), 0700u);
}

// The test support's port claims live in a shared folder too, and tests run as root: a folder
// another user made there first, with a link in it, must not have root create the link's target.
TEST_F(RunDirTest, PortClaimsLeaveAFolderAnotherUserPlantedAlone) {
  if (!ostrel::testing::can_act_as_other_user()) GTEST_SKIP() << "acting as another user needs root";
  ::chmod(tmp.c_str(), 0777);
  const fs::path claims = tmp / "claims";
  const fs::path target = tmp / "made-by-root";
  ASSERT_TRUE(as_other_user([&] {
    return ::mkdir(claims.c_str(), 0777) == 0 && ::symlink(target.c_str(), (claims / "20001").c_str()) == 0;
  }));
  EXPECT_TRUE(ostrel::testing::claim_port_for_this_process(20001, claims.string())) << "left unclaimed";
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

}  // namespace
