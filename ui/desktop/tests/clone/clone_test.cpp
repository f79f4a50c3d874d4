// Cloning through the harness from bare repositories over file://, git on the clone as oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A loopback server that takes connections and answers nothing until released: a clone over it
// stays in progress for as long as the test wants, then fails.
class StalledServer {
 public:
  // Everything the accepting thread uses is set before the thread starts. A failure here is
  // recorded but does not stop the test by itself.
  StalledServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The address is zero-initialised, so bind() asks for port 0 and the kernel picks a free one;
    // getsockname() then reads it back. The chain stops at the first failing call, so errno
    // belongs to that call.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      ADD_FAILURE() << "loopback server: " << std::strerror(errno);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        pollfd p{listener_, POLLIN, 0};
        // Waits at most 50 ms at a time, so a stop request is noticed soon even when nobody
        // connects. A plain accept() could block for ever and release() would never get past its
        // join.
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mu_);
        // Kept open and never read or written, which is what leaves the client waiting. The flag
        // is raised only once the descriptor is stored.
        held_.push_back(fd);
        connected_ = true;
      }
    });
  }
  // Runs also when an assertion leaves the test early, so the thread ends and a waiting clone is
  // let go.
  ~StalledServer() { release(); }

  int port() const { return port_; }
  bool connected() const { return connected_; }
  // Closes every connection and the listener: what waits on them fails.
  void release() {
    // Makes a second call harmless: the destructor runs after the test has already released the
    // server.
    if (listener_ < 0) return;
    acceptor_.request_stop();
    // Joined before the lock is taken, because the thread needs the same mutex to store a
    // connection and would otherwise wait for ever. After the join no descriptor can be added, and
    // nothing polls the listener while it is closed.
    acceptor_.join();
    std::lock_guard lock(mu_);
    for (int fd : held_) ::close(fd);
    held_.clear();
    ::close(listener_);
    listener_ = -1;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  // Written by the accepting thread and read by the test without the mutex, hence atomic.
  std::atomic<bool> connected_{false};
  std::mutex mu_;
  std::vector<int> held_;
  std::jthread acceptor_;
};

class RepositoryClone : public SessionSuite {
 protected:
  // A bare repository serving filters, with two folders and two commits.
  static std::string origin_url(Session& s) {
    // Built on first use and then shared, so the tests can run in any order and only read from it.
    static std::string url;
    if (!url.empty()) return url;
    fs::path work = s.make_repo("clone-work", {{"src/a.txt", "a\n"}, {"docs/b.txt", "b\n"}});
    // The second commit gives a depth of 1 something to leave out; with a single commit the clone
    // would not be shallow.
    std::ofstream(work / "src" / "c.txt") << "c\n";
    s.git(work, {"add", "."});
    s.git(work, {"commit", "-q", "-m", "second"});
    fs::path bare = s.fresh_dir("clone-origin.git");
    fs::remove(bare);
    s.git(work, {"clone", "-q", "--bare", work.string(), bare.string()});
    // Without this setting git's server side ignores a requested filter and sends everything.
    s.git(bare, {"config", "uploadpack.allowFilter", "true"});
    url = "file://" + bare.string();
    return url;
  }
};

TEST_F(RepositoryClone, BadOptionsAreArgumentErrorsAndNothingIsCloned) {
  Session& s = *session;
  fs::path target = s.fresh_dir("never");
  // The folder is removed so that finding it again later would show that a clone had been started.
  fs::remove(target);
  // One wrong value in each: a negative depth, a fraction, 4294967296 (one above the largest
  // 32-bit unsigned number), text for a flag, and a number among the patterns.
  const Json bad[] = {
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"shallowDepth", -1}},
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"shallowDepth", 1.5}},
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"shallowDepth", 4294967296LL}},
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"sparseCone", "no"}},
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"sparsePatterns", {1}}},
  };
  for (const auto& args : bad) {
    Reply r = s.call("rpc_clone_repo", args);
    ASSERT_FALSE(r.ok()) << args.dump();
    EXPECT_THAT(*r.error, StartsWith("invalid args `")) << args.dump();
    EXPECT_THAT(*r.error, HasSubstr("for command `rpc_clone_repo`: "));
  }
  Reply missing = s.call("rpc_clone_repo", Json{{"url", origin_url(s)}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(*missing.error,
            "invalid args `path` for command `rpc_clone_repo`: command rpc_clone_repo missing required key path");
  EXPECT_FALSE(fs::exists(target));
  // Well-formed arguments with an origin that does not exist: the error is now a status from the
  // clone and not an argument error.
  Reply failed = s.call("rpc_clone_repo", Json{{"url", "file:///no/such/origin.git"}, {"path", target.string()}});
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(failed.described(), StartsWith("status: "));
}

TEST_F(RepositoryClone, PartialShallowSparseCloneIsWhatGitSeesAndItsSettingsAreRecorded) {
  Session& s = *session;
  fs::path target = s.fresh_dir("partial-clone");
  fs::remove(target);
  // Filter and patterns are trimmed and blank patterns dropped: "  blob:none " becomes
  // "blob:none", and the list " ", " src " becomes "src". The patterns take effect although
  // sparseCheckout is false, as the sparse list below shows.
  Reply r = s.call("rpc_clone_repo", Json{{"url", origin_url(s)},
                                          {"path", target.string()},
                                          {"partialFilter", "  blob:none "},
                                          {"sparseCheckout", false},
                                          {"sparsePatterns", {" ", " src "}},
                                          {"shallowDepth", 1}});
  ASSERT_TRUE(r.ok()) << *r.error;
  ASSERT_TRUE(r.result["repo_id"].is_string());
  EXPECT_TRUE(r.result["head"].is_null());
  EXPECT_EQ(r.result["remotes"], Json::parse(R"([{"name":"origin","urls":[")" + origin_url(s) + R"("]}])"));
  std::string id = r.result["repo_id"];

  EXPECT_EQ(s.git(target, {"config", "--get", "remote.origin.partialclonefilter"}), "blob:none\n");
  EXPECT_EQ(s.git(target, {"rev-parse", "--is-shallow-repository"}), "true\n");
  EXPECT_EQ(s.git(target, {"sparse-checkout", "list"}), "src\n");
  EXPECT_FALSE(fs::exists(target / "docs" / "b.txt"));
  // Compared byte for byte: key order, two-space indent and no newline at the end. fetch_now is
  // written as false although the call never mentioned it.
  EXPECT_EQ(read_file(s.stack().run / "ui_partial_configs" / (id + ".json")),
            "{\n  \"remote\": \"origin\",\n  \"filter\": \"blob:none\",\n  \"fetch_now\": false\n}");
  Reply read = s.call("rpc_partial_get_config", Json{{"repoId", id}});
  ASSERT_TRUE(read.ok()) << *read.error;
  EXPECT_EQ(read.result.dump(), R"({"remote":"origin","filter":"blob:none","fetch_now":false})");
  EXPECT_EQ(s.open(target), id) << "one id per working directory";
}

// Blank text, a list of blank patterns and null all count as an option not given, so the result is
// a full clone with no settings file.
TEST_F(RepositoryClone, PlainCloneWithBlankOptionsWritesNoSettings) {
  Session& s = *session;
  fs::path target = s.fresh_dir("plain-clone");
  fs::remove(target);
  Reply r = s.call("rpc_clone_repo", Json{{"url", origin_url(s)},
                                          {"path", target.string()},
                                          {"partialFilter", "   "},
                                          {"sparsePatterns", {"  "}},
                                          {"sparseCone", nullptr},
                                          {"shallowDepth", nullptr}});
  ASSERT_TRUE(r.ok()) << *r.error;
  std::string id = r.result["repo_id"];
  EXPECT_EQ(s.git(target, {"rev-parse", "--is-shallow-repository"}), "false\n");
  // `git config --get` exits with an error status for a key that is not set, and that is the
  // wanted outcome here.
  EXPECT_EQ(s.git(target, {"config", "--get", "remote.origin.partialclonefilter"}, "", true), "");
  EXPECT_TRUE(fs::exists(target / "docs" / "b.txt"));
  EXPECT_FALSE(fs::exists(s.stack().run / "ui_partial_configs" / (id + ".json")));
}

// A clone waiting on a slow server holds up no other command: another repository's status and
// changes answer meanwhile, and the clone answers once the server gives up.
TEST_F(RepositoryClone, AStalledCloneHoldsUpNoOtherCommand) {
  Session& s = *session;
  fs::path other = s.make_repo("busy-other", {{"f.txt", "x\n"}});
  std::string other_id = s.open(other);
  write_file(other / "f.txt", "changed\n");
  StalledServer slow;
  fs::path target = s.fresh_dir("stalled-clone");
  fs::remove(target);
  // send() returns a ticket without waiting for the reply, and answer() collects it later. Using
  // call() here would block before the server could be released.
  long clone = s.send("rpc_clone_repo", Json{{"url", "http://127.0.0.1:" + std::to_string(slow.port()) + "/r.git"},
                                             {"path", target.string()}});
  // Until git has connected, the clone might not have begun, and the commands below would prove
  // nothing.
  ASSERT_TRUE(wait_until([&] { return slow.connected(); }, std::chrono::seconds(60))) << "git never reached the server";

  Reply summary = s.call("rpc_repo_get_status_summary", Json{{"repoId", other_id}});
  ASSERT_TRUE(summary.ok()) << *summary.error;
  Reply staged = s.call("rpc_stage", Json{{"repoId", other_id}, {"paths", {"f.txt"}}});
  ASSERT_TRUE(staged.ok()) << *staged.error;
  EXPECT_EQ(s.git(other, {"diff", "--cached", "--name-only"}), "f.txt\n");

  // Must come before answer(): the clone cannot finish while its connection is held open.
  slow.release();
  Reply cloned = s.answer(clone);
  ASSERT_FALSE(cloned.ok());
  EXPECT_THAT(*cloned.error, HasSubstr("Git clone failed: "));
}

// A submodule whose source is gone: the clone itself is done and answered with its id (so the page
// opens it), together with git's reason for the submodule.
TEST_F(RepositoryClone, AnUnreachableSubmoduleIsToldAndTheCloneOpens) {
  Session& s = *session;
  fs::path sub = s.make_repo("gone-sub", {{"s.txt", "s\n"}});
  fs::path work = s.make_repo("with-sub", {{"a.txt", "a\n"}});
  // Current git refuses the file transport for submodules by default, so it is allowed for this
  // one command.
  s.git(work, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), "lib"});
  s.git(work, {"commit", "-q", "-m", "lib"});
  // Removed only after the submodule is committed, so the recorded address is real but leads
  // nowhere by the time of the clone.
  fs::remove_all(sub);
  fs::path target = s.fresh_dir("sub-clone");
  fs::remove(target);
  Reply r = s.call("rpc_clone_repo",
                   Json{{"url", "file://" + work.string()}, {"path", target.string()}, {"recurseSubmodules", true}});
  ASSERT_TRUE(r.ok()) << *r.error;
  ASSERT_TRUE(r.result["repo_id"].is_string());
  ASSERT_TRUE(r.result["submodule_failure"].is_string()) << r.result.dump();
  const std::string why = r.result["submodule_failure"];
  EXPECT_THAT(why, StartsWith("fatal: "));
  EXPECT_THAT(why, HasSubstr(sub.string()));
  // The outer repository is complete in spite of the submodule: same commit as the source, and
  // opening it gives the id already answered.
  EXPECT_EQ(s.git(target, {"rev-parse", "HEAD"}), s.git(work, {"rev-parse", "HEAD"}));
  EXPECT_EQ(s.open(target), r.result["repo_id"].get<std::string>());
  Reply status = s.call("rpc_repo_get_status_summary", Json{{"repoId", r.result["repo_id"]}});
  EXPECT_TRUE(status.ok()) << *status.error;

  // The counterpart: a clone without submodule trouble carries a null submodule_failure, so the
  // page can tell the two apart.
  Reply plain = s.call("rpc_clone_repo", Json{{"url", origin_url(s)}, {"path", (s.fresh_dir("p2") / "c").string()}});
  ASSERT_TRUE(plain.ok()) << *plain.error;
  EXPECT_TRUE(plain.result["submodule_failure"].is_null());
}

}  // namespace
}  // namespace ostrel::desktop::test
