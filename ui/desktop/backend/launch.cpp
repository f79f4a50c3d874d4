#include "backend/launch.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <cstring>
#include <system_error>

#include "ostrel/common/process.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"

#ifndef OSTREL_DEVELOPMENT_BUILD
#define OSTREL_DEVELOPMENT_BUILD 0
#endif

namespace ostrel::desktop::backend {
namespace fs = std::filesystem;
namespace {

bool env_set(const char* name) { return std::getenv(name) != nullptr; }

LaunchError error(std::string outer, std::string inner = {}) {
  LaunchError e{{std::move(outer)}};
  if (!inner.empty()) e.chain.push_back(std::move(inner));
  return e;
}

bool regular_file_at(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A tree holds the root build file and the "core" folder of the components.
bool is_development_root(const fs::path& dir) {
  struct stat st;
  return regular_file_at(dir / "CMakeLists.txt") && ::stat((dir / "core").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last `keep` lines of `text`, a carriage return before a line feed dropped.
std::string last_lines(const std::string& text, std::size_t keep) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::size_t, std::string_view line) {
    lines.push_back(line);
    return false;
  });
  std::size_t first = lines.size() > keep ? lines.size() - keep : 0;
  std::string out;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string describe_run(const ProcessResult& r) {
  if (r.exit_code >= 0) return "exit status: " + std::to_string(r.exit_code);
  return "signal: " + std::to_string(r.term_signal);
}

}  // namespace

LaunchSettings LaunchSettings::from_process() {
  LaunchSettings s;
  s.skip_autostart = env_set("OSTREL_SKIP_BACKEND_AUTOSTART");
  s.gateway_addr_set = env_set("OSTREL_GATEWAY_ADDR");
  if (const char* bin = std::getenv("OSTREL_GATEWAY_BIN")) s.gateway_bin = bin;
  s.detach = env_set("OSTREL_DETACH_GATEWAY_PROCESS") || env_set("OSTREL_DO_NOT_MANAGE_GATEWAY_PROCESS");
  std::error_code ec;
  s.executable = fs::read_symlink("/proc/self/exe", ec);
  const char* cmake = std::getenv("CMAKE");
  s.cmake = cmake && *cmake ? cmake : "cmake";
  s.search_development_tree = OSTREL_DEVELOPMENT_BUILD != 0;
  return s;
}

bool should_autostart_local_gateway(const LaunchSettings& settings) {
  return !settings.skip_autostart && !settings.gateway_addr_set;
}

Result<fs::path> gateway_socket_path() {
  auto run = ostrel_run_dir();
  if (!run) return run;
  return *run / "gateway.sock";
}

bool gateway_available(const fs::path& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string text = socket.string();
  if (text.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

Result<> ensure_backend_bundle(const fs::path& folder) {
  std::string missing;
  for (const char* name : kBundlePrograms) {
    fs::path p = folder / name;
    if (regular_file_at(p)) continue;
    if (!missing.empty()) missing += ", ";
    missing += p.string();
  }
  if (missing.empty()) return success();
  return Error{ErrorCode::kNotFound, "missing backend binaries: " + missing};
}

LaunchResult<LaunchTarget> resolve_launch_target(const LaunchSettings& settings) {
  if (settings.gateway_bin) {
    fs::path program(*settings.gateway_bin);
    if (!program.has_parent_path()) {
      if (program.empty()) return error("OSTREL_GATEWAY_BIN has no parent directory");
      return LaunchTarget{ProgramTarget{program, fs::path(".")}};  // a bare name lives in the working folder
    }
    return LaunchTarget{ProgramTarget{program, program.parent_path()}};
  }
  if (settings.executable.empty()) return error("locating current executable");
  fs::path folder = settings.executable.parent_path();
  if (folder.empty()) return error("current executable has no parent directory");
  if (ensure_backend_bundle(folder).ok()) return LaunchTarget{ProgramTarget{folder / "ostrel-gateway", folder}};
  // Only upward from our own folder: a tree found from the working directory could be anyone's.
  if (settings.search_development_tree) {
    for (fs::path dir = folder;; dir = dir.parent_path()) {
      if (is_development_root(dir)) return LaunchTarget{DevelopmentTree{dir}};
      if (dir == dir.parent_path()) break;
    }
  }
  return error("unable to locate a local backend bundle or a development tree with core/");
}

fs::path dev_build_output(const fs::path& root) { return root / "build" / "bin"; }

LaunchResult<fs::path> build_dev_backend(const LaunchSettings& settings, const fs::path& root) {
  const fs::path build = root / "build";
  std::vector<std::vector<std::string>> steps;
  if (!regular_file_at(build / "CMakeCache.txt"))
    steps.push_back({settings.cmake, "-S", root.string(), "-B", build.string()});
  std::vector<std::string> argv = {settings.cmake, "--build", build.string(), "--target"};
  for (const char* name : kBundlePrograms) argv.push_back(name);
  steps.push_back(std::move(argv));
  for (const auto& step : steps) {
    ProcessRun run;
    run.argv = step;
    run.cwd = root;
    ProcessResult r = run_process(run);
    if (!r.started) return error("building backend binaries from " + root.string(), std::strerror(r.start_errno));
    if (r.exit_code != 0) {
      std::string tail = last_lines(r.err, 20);
      if (tail.empty()) tail = "no stderr captured";
      return error("backend build failed (" + describe_run(r) + "): " + tail);
    }
  }
  fs::path out = dev_build_output(root);
  if (auto ok = ensure_backend_bundle(out); !ok)
    return error("backend build completed but required binaries are missing in " + out.string(), ok.error().message);
  return out / "ostrel-gateway";
}

LaunchResult<std::unique_ptr<GatewayChild>> spawn_gateway(const LaunchSettings& settings, const fs::path& program,
                                                          const fs::path& cwd) {
  auto child = GatewayChild::spawn(program, cwd, !settings.detach);
  if (!child) return error("spawning gateway from " + program.string(), child.error().message);
  return std::move(*child);
}

LaunchResult<std::monostate> wait_for_gateway_ready(const LaunchSettings& settings, GatewayChild& child,
                                                    const fs::path& socket) {
  auto deadline = std::chrono::steady_clock::now() + settings.ready_deadline;
  for (;;) {
    if (gateway_available(socket)) return std::monostate{};
    if (auto exit = child.try_wait()) return error("gateway exited before becoming ready: " + describe_exit(*exit));
    if (std::chrono::steady_clock::now() >= deadline) {
      child.stop();
      auto secs = std::chrono::duration_cast<std::chrono::seconds>(settings.ready_deadline).count();
      return error("gateway did not become ready within " + std::to_string(secs) + " seconds");
    }
    std::this_thread::sleep_for(settings.probe_interval);
  }
}

LaunchResult<std::unique_ptr<GatewayChild>> ensure_gateway_started(const LaunchSettings& settings) {
  auto launched = launch_gateway(settings);
  if (auto* e = std::get_if<LaunchError>(&launched)) return *e;
  return std::move(std::get<LaunchedGateway>(launched).child);
}

LaunchResult<LaunchedGateway> launch_gateway(const LaunchSettings& settings) {
  using Out = LaunchResult<LaunchedGateway>;
  if (!should_autostart_local_gateway(settings)) return Out(LaunchedGateway{});
  auto socket_path = gateway_socket_path();
  if (!socket_path) return error("creating runtime directory", socket_path.error().message);
  const fs::path socket = *socket_path;
  if (gateway_available(socket)) return Out(LaunchedGateway{});
  auto target = resolve_launch_target(settings);
  if (auto* e = std::get_if<LaunchError>(&target)) return *e;
  fs::path program, cwd;
  if (auto* p = std::get_if<ProgramTarget>(&std::get<LaunchTarget>(target))) {
    program = p->program;
    cwd = p->cwd;
  } else {
    const fs::path& root = std::get<DevelopmentTree>(std::get<LaunchTarget>(target)).root;
    auto built = build_dev_backend(settings, root);
    if (auto* e = std::get_if<LaunchError>(&built)) return *e;
    program = std::get<fs::path>(built);
    cwd = root;
  }
  auto spawned = spawn_gateway(settings, program, cwd);
  if (auto* e = std::get_if<LaunchError>(&spawned)) return *e;
  std::unique_ptr<GatewayChild> child = std::move(std::get<std::unique_ptr<GatewayChild>>(spawned));
  auto ready = wait_for_gateway_ready(settings, *child, socket);
  if (auto* e = std::get_if<LaunchError>(&ready)) return *e;  // the child is stopped as it goes
  if (settings.detach) {
    child->release();
    return Out(LaunchedGateway{});
  }
  return Out(LaunchedGateway{std::move(child), program, cwd, socket});
}

Result<fs::path> resolve_backend_binary_path(const LaunchSettings& settings, const std::string& name) {
  auto target = resolve_launch_target(settings);
  if (auto* e = std::get_if<LaunchError>(&target)) return Error{ErrorCode::kNotFound, e->message()};
  if (auto* p = std::get_if<ProgramTarget>(&std::get<LaunchTarget>(target))) {
    if (!p->program.has_parent_path()) return Error{ErrorCode::kNotFound, "gateway binary has no parent directory"};
    fs::path candidate = p->program.parent_path() / name;
    if (regular_file_at(candidate)) return candidate;
    return Error{ErrorCode::kNotFound, "backend binary not found: " + candidate.string()};
  }
  const fs::path& root = std::get<DevelopmentTree>(std::get<LaunchTarget>(target)).root;
  fs::path candidate = dev_build_output(root) / name;
  if (regular_file_at(candidate)) return candidate;
  auto built = build_dev_backend(settings, root);
  if (auto* e = std::get_if<LaunchError>(&built)) return Error{ErrorCode::kInternal, e->message()};
  if (regular_file_at(candidate)) return candidate;
  return Error{ErrorCode::kNotFound, "backend binary not found after build: " + candidate.string()};
}

BackendProcess::BackendProcess(LaunchedGateway gateway, const LaunchSettings& settings)
    : BackendProcess(std::move(gateway.child), GatewayRestart{.settings = settings,
                                                              .program = std::move(gateway.program),
                                                              .cwd = std::move(gateway.cwd),
                                                              .socket = std::move(gateway.socket)}) {}

BackendProcess::BackendProcess(std::unique_ptr<GatewayChild> child, GatewayRestart restart)
    : child_(std::move(child)), restart_(std::move(restart)) {
  if (child_ && child_->managed()) watcher_ = std::jthread([this](std::stop_token stop) { watch(stop); });
}

BackendProcess::~BackendProcess() {
  shutdown();
  if (watcher_.joinable()) watcher_.join();
  std::lock_guard lock(mu_);
  reapers_.clear();  // joins
}

void BackendProcess::on_restarted(std::function<void()> callback) {
  std::lock_guard lock(mu_);
  if (restart_) restart_->on_restarted = std::move(callback);
}

void BackendProcess::stop_restarts() {
  watcher_.request_stop();
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    cv_.notify_all();
  }
  std::lock_guard wait_for_callback(callback_mu_);
}

void BackendProcess::shutdown() {
  stop_restarts();
  std::lock_guard lock(mu_);
  if (!child_) return;
  reapers_.emplace_back([child = std::move(child_)]() mutable { child->stop(); });
}

bool BackendProcess::holds_child() {
  std::lock_guard lock(mu_);
  return child_ != nullptr;
}

std::optional<pid_t> BackendProcess::child_pid() {
  std::lock_guard lock(mu_);
  if (!child_) return std::nullopt;
  return child_->pid();
}

void BackendProcess::watch(std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds pause = restart_->first_pause;
  Clock::time_point started = Clock::now();
  std::unique_lock lock(mu_);
  while (!stop.stop_requested()) {
    // The child's end is noticed within a fraction of a second; stopping wakes the wait at once.
    std::optional<ChildExit> ended;
    cv_.wait_for(lock, stop, std::chrono::milliseconds(100), [&] {
      if (stopping_ || !child_) return true;
      ended = child_->try_wait();
      return ended.has_value();
    });
    if (stopping_ || stop.stop_requested() || !child_) return;
    if (!ended) continue;
    if (Clock::now() - started >= restart_->healthy_run) pause = restart_->first_pause;
    reapers_.emplace_back([old = std::move(child_)]() mutable { old->stop(); });
    std::cerr << "The gateway ended (" << describe_exit(*ended) << "); starting it again in " << pause.count()
              << " ms\n";
    for (;;) {
      if (cv_.wait_for(lock, stop, pause, [&] { return stopping_; }) || stop.stop_requested()) return;
      pause = std::min(pause * 2, restart_->max_pause);
      GatewayRestart plan = *restart_;
      lock.unlock();
      std::unique_ptr<GatewayChild> fresh;
      std::string failure;
      if (gateway_available(plan.socket)) {
        // Someone started one meanwhile: it serves, and it is not ours to watch.
        std::lock_guard running(callback_mu_);
        bool stopped;
        {
          std::lock_guard check(mu_);
          stopped = stopping_;
        }
        if (!stopped && plan.on_restarted) plan.on_restarted();
        return;
      }
      {
        auto spawned = spawn_gateway(plan.settings, plan.program, plan.cwd);
        if (auto* e = std::get_if<LaunchError>(&spawned)) {
          failure = e->message();
        } else {
          fresh = std::move(std::get<std::unique_ptr<GatewayChild>>(spawned));
          auto ready = wait_for_gateway_ready(plan.settings, *fresh, plan.socket);
          if (auto* e = std::get_if<LaunchError>(&ready)) {
            failure = e->message();
            fresh->stop();
            fresh.reset();
          }
        }
      }
      lock.lock();
      if (fresh && (stopping_ || stop.stop_requested())) {
        reapers_.emplace_back([f = std::move(fresh)]() mutable { f->stop(); });
        return;
      }
      if (!fresh) {
        std::cerr << "The gateway could not be started again: " << failure << "\n";
        continue;
      }
      child_ = std::move(fresh);
      started = Clock::now();
      auto callback = restart_->on_restarted;
      lock.unlock();
      {
        std::lock_guard running(callback_mu_);
        bool stopped;
        {
          std::lock_guard check(mu_);
          stopped = stopping_;
        }
        if (!stopped && callback) callback();
      }
      lock.lock();
      break;
    }
  }
}

}  // namespace ostrel::desktop::backend
