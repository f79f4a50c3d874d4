// Which helper processes a closed window waits for: children of this process that hold a file
// inside the storage folder, and only while they run.
#include "shell/storage_holders.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ostrel::desktop::shell {
namespace {
namespace fs = std::filesystem;

// A child that keeps `path` open (when given) until `end` is called.
class Holder {
 public:
  explicit Holder(const fs::path& path) {
    int release[2], ready[2];
    EXPECT_EQ(::pipe(release), 0);
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release[1]);
      ::close(ready[0]);
      if (!path.empty() && ::open(path.c_str(), O_RDONLY) < 0) ::_exit(2);
      char byte = 1;
      (void)::write(ready[1], &byte, 1);
      (void)::read(release[0], &byte, 1);  // returns once the parent closes its end
      ::_exit(0);
    }
    ::close(release[0]);
    ::close(ready[1]);
    release_ = release[1];
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);  // the file is open now
    ::close(ready[0]);
  }
  ~Holder() {
    end();
    ::waitpid(pid_, nullptr, 0);
  }
  // Lets the child end; it is not reaped, as the engine's launcher may not have reaped it yet.
  void end() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

TEST(ShellStorageHolders, OnlyChildrenHoldingAFileInsideTheFolderAreWaitedFor) {
  char tmpl[] = "/tmp/osh-XXXXXX";
  ASSERT_TRUE(::mkdtemp(tmpl));
  const fs::path dir = tmpl;
  fs::create_directories(dir / "webview" / "localstorage");
  fs::create_directories(dir / "webview2");
  std::ofstream(dir / "webview" / "localstorage" / "page.localstorage") << "x";
  std::ofstream(dir / "webview2" / "other") << "x";

  struct Case {
    const char* what;
    fs::path opens;
    bool waited_for;
  };
  const Case cases[] = {
      {"a file deep inside the folder", dir / "webview" / "localstorage" / "page.localstorage", true},
      {"a file of a sibling whose name starts alike", dir / "webview2" / "other", false},
      {"no file at all", fs::path(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Holder holder(c.opens);
    // The folder as given may take a detour; the open files are named canonically.
    auto found = storage_holders(dir / "webview" / ".." / "webview");
    ASSERT_EQ(found.size(), c.waited_for ? 1u : 0u);
    if (!c.waited_for) continue;
    EXPECT_FALSE(holder_ended(found[0]));
    holder.end();
    // Ended, though not yet reaped.
    pollfd ended{found[0].process.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&ended, 1, 30000), 1);
    EXPECT_TRUE(holder_ended(found[0]));
    EXPECT_TRUE(storage_holders(dir / "webview").empty());
  }
  fs::remove_all(dir);
}

// A pid already waited for is not waited for twice, unless the process known under it has ended
// and another took the pid over.
TEST(ShellStorageHolders, AKnownPidIsAddedAgainOnlyOnceItsProcessHasEnded) {
  auto descriptor = [](pid_t pid) { return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); };
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  UniqueFd ended = descriptor(gone);
  ASSERT_GE(ended.fd, 0);
  ::waitpid(gone, nullptr, 0);
  const pid_t self = ::getpid();

  struct Case {
    const char* what;
    bool known_ended;
    pid_t found_pid;
    std::size_t known_after;
  };
  const Case cases[] = {
      {"the same running process", false, self, 1},
      {"another process", false, self + 1, 2},
      {"a process that took over the pid of one that ended", true, self, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<StorageHolder> known;
    known.push_back({self, c.known_ended ? UniqueFd(::dup(ended.fd)) : descriptor(self)});
    std::vector<StorageHolder> found;
    found.push_back({c.found_pid, descriptor(self)});
    add_holders(known, std::move(found));
    EXPECT_EQ(known.size(), c.known_after);
  }
}

}  // namespace
}  // namespace ostrel::desktop::shell
