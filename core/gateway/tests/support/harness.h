// Fixtures for the gateway tests: short temporary folders, child processes that are always
// cleaned up, a scripted raw backend, and an in-process gateway on a Unix socket.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "forwarding/backend_clients.h"
#include "forwarding/forwarder.h"

namespace ostrel::gateway::test {

// A folder under /tmp with a short name (Unix socket paths must stay under 108 bytes).
struct TempDir {
  TempDir();
  ~TempDir();
  std::filesystem::path path;
};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// A running child program; killed (its process group too) and reaped on destruction.
class Process {
 public:
  // `env` entries override the inherited environment; an entry without value removes the variable.
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
          const std::filesystem::path& output = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits for the exit and returns the wait status.
  int wait();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// True while `pid` exists and is not a zombie.
bool process_alive(pid_t pid);
// The live children of `parent`.
std::vector<pid_t> child_pids(pid_t parent);

// Runs `git -C repo args...` with a test identity and no user or system configuration; its exit status.
int git(const std::filesystem::path& repo, std::vector<std::string> args);

struct BackendCall {
  std::string method;
  std::string request;
  std::multimap<std::string, std::string> metadata;
};

struct BackendReply {
  std::vector<std::string> messages;
  grpc::Status status = grpc::Status::OK;
  std::vector<std::pair<std::string, std::string>> headers, trailers;
  std::chrono::milliseconds message_gap{0};  // pause between consecutive messages
};

BackendReply reply_with(std::vector<std::string> messages, grpc::Status status = grpc::Status::OK);

// A backend on 127.0.0.1 that records the raw requests it gets and answers what the handler says.
// Handlers run on the backend's own workers (several at once) and may block; the backend stops
// its server before its workers, so every call has ended when it is gone.
class RawBackend {
 public:
  using Handler = std::function<BackendReply(const BackendCall&)>;
  explicit RawBackend(Handler handler);
  ~RawBackend();

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<BackendCall> calls() const;
  int max_in_flight() const { return max_in_flight_; }
  int cancelled() const { return cancelled_; }

  // Called by the reactors.
  struct Hooks;

 private:
  std::unique_ptr<Hooks> hooks_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
  std::atomic<int> max_in_flight_{0};
  std::atomic<int> cancelled_{0};
};

// The forwarder served on a Unix socket with all twelve clients pointed at one backend address.
class InProcessGateway {
 public:
  explicit InProcessGateway(const std::string& backend_address);
  ~InProcessGateway();
  std::shared_ptr<grpc::Channel> channel() const;
  const forwarding::Forwarder& forwarder() const { return *forwarder_; }

  TempDir dir;
  forwarding::InnerClients clients;

 private:
  std::unique_ptr<forwarding::Forwarder> forwarder_;
  std::unique_ptr<grpc::Server> server_;
};

// Raw unary call through a Unix-socket channel; returns the status and fills the reply bytes.
grpc::Status raw_call(const std::shared_ptr<grpc::Channel>& channel, const std::string& method,
                      const std::string& request, std::string* reply,
                      const std::vector<std::pair<std::string, std::string>>& metadata = {},
                      std::multimap<std::string, std::string>* reply_metadata = nullptr);

}  // namespace ostrel::gateway::test
