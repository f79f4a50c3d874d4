// One harness over the real gateway with the real git, diff and credential services, driven
// call by call, and git on the same repositories as the oracle.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/bridge.h"
#include "support/support.h"

namespace ostrel::desktop::test {

// A command's answer: the result, or the failure with its parts; `error` is the text the page shows.
struct Reply {
  commands::Json result;
  std::optional<std::string> error;
  std::string code;     // the status code's name
  std::string message;  // the text the page shows
  std::string reason;   // the reason the core named, or empty
  bool ok() const { return !error.has_value(); }
  // The failure with its code: "status: {code}, message: {quoted}".
  std::string described() const;
};

// The failure in the form `expected` is written in: described() when it starts "status: ", else
// the message alone.
std::string failure_as(const Reply& r, std::string_view expected);

// The reply in one answer line of the harness.
Reply reply_of_line(const commands::Json& line);

class Session {
 public:
  // `adjust` may change the stack's environment before the harness starts.
  explicit Session(const std::function<void(BundleStack&)>& adjust = {});
  ~Session();

  // Sends one command and waits for its answer; events that arrive meanwhile are kept.
  Reply call(const std::string& cmd, const commands::Json& args);
  // As call(), with a longer wait for the answer: a read of a huge repository on a busy machine.
  Reply call_within(const std::string& cmd, const commands::Json& args, std::chrono::seconds wait);
  // As call(), but the answer's line as the harness wrote it, unread (none when no answer came);
  // reply_of() reads it.
  std::optional<std::string> call_line(const std::string& cmd, const commands::Json& args,
                                       std::optional<std::chrono::seconds> wait = std::nullopt);
  static Reply reply_of(const std::string& line);
  // Sends one command without waiting; its answer is taken later with answer().
  long send(const std::string& cmd, const commands::Json& args);
  // The answer of a command sent with send(), waiting for it; other answers and events that
  // arrive meanwhile are kept.
  Reply answer(long id, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Sends every command before reading any answer, so they run side by side; the answers in the
  // order of the calls.
  std::vector<Reply> call_together(const std::vector<std::pair<std::string, commands::Json>>& calls);
  // The next event named `name` (earlier events of other names are dropped), or null at the deadline.
  commands::Json next_event(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Runs git in `repo` with the stack's isolated settings; its standard output. Fails the test on
  // a non-zero exit unless `allow_failure`.
  std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args,
                  const std::string& input = "", bool allow_failure = false);
  // A fresh folder under the stack's temporary directory.
  std::filesystem::path fresh_dir(const std::string& name);
  // A repository with one commit of `files` (name -> content).
  std::filesystem::path make_repo(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& files);
  // Opens the path through the harness; its repository id.
  std::string open(const std::filesystem::path& repo);

  BundleStack& stack() { return *stack_; }
  pid_t harness_pid() const { return harness_->pid(); }
  // A folder searched before all others for programs the harness starts; $TERMINAL names
  // "terminal" in it.
  std::filesystem::path stubs() const { return stack_->dir / "stubs"; }

 private:
  std::unique_ptr<BundleStack> stack_;
  std::unique_ptr<HarnessProcess> harness_;
  std::deque<commands::Json> events_;
  std::map<long, commands::Json> sent_;  // commands sent with send(): their answers once read
  long next_id_ = 1;
};

// The fixture of a test suite whose tests share one session: started before the suite's first test
// and stopped after its last. A suite that adjusts the stack sets `session` in a SetUpTestSuite of
// its own.
class SessionSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = std::make_unique<Session>(); }
  static void TearDownTestSuite() { session.reset(); }
  static inline std::unique_ptr<Session> session;
};

}  // namespace ostrel::desktop::test
