// Making sure a gateway answers before the application serves commands: probe the socket in the
// run directory, else find (or, in a development build, build) the gateway program, start it and
// wait until it answers. Errors are chains of messages; only the outermost one is shown.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "backend/gateway_child.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::backend {

// The eight programs of the backend bundle, in bundle (and build) order.
inline constexpr const char* kBundlePrograms[] = {"ostrel-gateway",   "ostrel-git-core",   "ostrel-diff-engine",
                                                  "ostrel-indexer",   "ostrel-search",     "ostrel-cred",
                                                  "ostrel-ai-engine", "ostrel-mcp-sidecar"};

// A failure with the messages beneath it (outermost first).
struct LaunchError {
  std::vector<std::string> chain;
  const std::string& message() const { return chain.front(); }
};
template <class T>
using LaunchResult = std::variant<T, LaunchError>;

struct ProgramTarget {
  std::filesystem::path program;
  std::filesystem::path cwd;
};
struct DevelopmentTree {
  std::filesystem::path root;
};
using LaunchTarget = std::variant<ProgramTarget, DevelopmentTree>;

// What the launch reads from its surroundings; from_process() fills it from this process.
struct LaunchSettings {
  bool skip_autostart = false;             // OSTREL_SKIP_BACKEND_AUTOSTART
  bool gateway_addr_set = false;           // OSTREL_GATEWAY_ADDR: reached over TCP, never launched
  std::optional<std::string> gateway_bin;  // OSTREL_GATEWAY_BIN
  bool detach = false;                     // OSTREL_DETACH_GATEWAY_PROCESS / _DO_NOT_MANAGE_
  std::filesystem::path executable;        // this program's own path
  std::string cmake;                       // the build tool of a development tree
  bool search_development_tree = false;
  std::chrono::milliseconds ready_deadline{60000};
  std::chrono::milliseconds probe_interval{250};

  static LaunchSettings from_process();
};

// True when a local gateway may be launched: autostart is not switched off and no gateway
// address is configured (a TCP gateway is never ours to start).
bool should_autostart_local_gateway(const LaunchSettings& settings);

// "gateway.sock" in the run directory (the same rule as the gateway's and the clients').
Result<std::filesystem::path> gateway_socket_path();

// True when a Unix connection to `socket` opens; every failure counts as false.
bool gateway_available(const std::filesystem::path& socket);

// Succeeds when `folder` holds each bundle program as a regular file (a link to one counts).
Result<> ensure_backend_bundle(const std::filesystem::path& folder);

LaunchResult<LaunchTarget> resolve_launch_target(const LaunchSettings& settings);

// Configures (when needed) and builds the eight programs of the tree; the gateway's path.
LaunchResult<std::filesystem::path> build_dev_backend(const LaunchSettings& settings,
                                                      const std::filesystem::path& root);

// The folder a development tree's build puts the eight programs in.
std::filesystem::path dev_build_output(const std::filesystem::path& root);

LaunchResult<std::unique_ptr<GatewayChild>> spawn_gateway(const LaunchSettings& settings,
                                                          const std::filesystem::path& program,
                                                          const std::filesystem::path& cwd);

// Probes until the gateway answers; stops the child when it never does.
LaunchResult<std::monostate> wait_for_gateway_ready(const LaunchSettings& settings, GatewayChild& child,
                                                    const std::filesystem::path& socket);

// A gateway this application started and manages, with what it takes to start it again.
struct LaunchedGateway {
  std::unique_ptr<GatewayChild> child;  // null: autostart off, a gateway already answering, detached
  std::filesystem::path program;
  std::filesystem::path cwd;
  std::filesystem::path socket;
};

// The whole start-up launch.
LaunchResult<LaunchedGateway> launch_gateway(const LaunchSettings& settings);

// The same, the child alone: the child to manage, or null (autostart off, a gateway already
// answering, or a detached child).
LaunchResult<std::unique_ptr<GatewayChild>> ensure_gateway_started(const LaunchSettings& settings);

// The path of one bundle program, building a development tree when needed.
Result<std::filesystem::path> resolve_backend_binary_path(const LaunchSettings& settings, const std::string& name);

// How a gateway that ended is started again: the pause before each attempt starts at
// first_pause and doubles up to max_pause, and starts over once a gateway ran for healthy_run.
struct GatewayRestart {
  LaunchSettings settings;
  std::filesystem::path program;
  std::filesystem::path cwd;
  std::filesystem::path socket;
  std::chrono::milliseconds first_pause{1000};
  std::chrono::milliseconds max_pause{30000};
  std::chrono::milliseconds healthy_run{60000};
  // Runs on the watcher thread once a new gateway answers (the push streams subscribe again).
  std::function<void()> on_restarted{};
};

// The gateway child the application manages, or none. With a restart plan, a gateway that ends
// while the application runs (killed, crashed) is started again as the gateway restarts its
// backends. shutdown() stops it in the background; destruction waits for that.
class BackendProcess {
 public:
  explicit BackendProcess(std::unique_ptr<GatewayChild> child = nullptr) : child_(std::move(child)) {}
  BackendProcess(std::unique_ptr<GatewayChild> child, GatewayRestart restart);
  // The launched gateway, started again (with the same settings and program) whenever it ends.
  BackendProcess(LaunchedGateway gateway, const LaunchSettings& settings);
  ~BackendProcess();
  BackendProcess(const BackendProcess&) = delete;
  BackendProcess& operator=(const BackendProcess&) = delete;

  // Sets the restart plan's callback; call before the first restart can matter (start-up).
  void on_restarted(std::function<void()> callback);

  // From now on no gateway is started again and no callback runs (waits for one that runs).
  void stop_restarts();
  // Takes the child out and stops it on a reaper thread; returns at once (after stop_restarts).
  // Idempotent.
  void shutdown();
  bool holds_child();
  // The running gateway's process id, if any.
  std::optional<pid_t> child_pid();

 private:
  void watch(std::stop_token stop);

  std::mutex mu_;
  std::condition_variable_any cv_;
  bool stopping_ = false;
  std::mutex callback_mu_;  // held while on_restarted runs
  std::unique_ptr<GatewayChild> child_;
  std::optional<GatewayRestart> restart_;
  std::vector<std::jthread> reapers_;
  std::jthread watcher_;  // last: stops and joins first
};

}  // namespace ostrel::desktop::backend
