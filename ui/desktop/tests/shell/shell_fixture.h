// The window tests' fixtures: the display opened once, the real application core (real gateway,
// git and credential services) behind a real window, and page script run in that window.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "assets/asset_table.h"
#include "backend/launch.h"
#include "commands/dispatcher.h"
#include "commands/handlers.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/wait.h"
#include "shell/context.h"
#include "shell/window.h"
#include "support/support.h"

namespace ostrel::desktop::test {

using namespace std::chrono_literals;
using commands::Json;

// The static makes the display open once per process, and later calls reuse the result, a failure
// included. The assertion leaves only this function, so the caller goes on after a failure.
inline void ensure_display() {
  static const bool opened = shell::init_display();
  ASSERT_TRUE(opened) << "no X display (the test runs under tests/shell/with_display.sh)";
}

// Makes this process's environment that of the stack (the core reads it at start-up).
inline void adopt_env(const Env& env) {
  // An entry without a value removes the variable, so an inherited one does not show through. The
  // change holds for the whole process.
  for (const auto& [name, value] : env) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
}

// Removes a test's folder once the web engine's helper processes, which may still write their
// caches for a moment after a window has closed, are done with it.
inline void remove_page_folder(const std::filesystem::path& dir) {
  // The error code keeps a failed removal from throwing, so it can be tried again for up to 30
  // seconds. A folder that does not exist counts as removed.
  std::error_code removed;
  EXPECT_TRUE(ostrel::testing::wait_until(
      [&] {
        removed.clear();
        std::filesystem::remove_all(dir, removed);
        return !removed;
      },
      std::chrono::seconds(30)))
      << dir << ": " << removed.message();
}

inline shell::WindowOptions page_options(const std::filesystem::path& data_dir,
                                         assets::AssetTable table = assets::embedded_assets()) {
  shell::WindowOptions options;
  options.context = shell::build_app_context(table);
  options.data_dir = data_dir.string();
  options.services.app_name = "Ostrel";
  options.services.app_version = "0.1.0";
  // Runs the work on the calling thread, so it is finished when the call returns. A test that
  // needs the window's loop to go on meanwhile replaces this.
  options.services.run_in_background = [](std::function<void()> work) { work(); };
  return options;
}

// The page's value of an async function body, parsed.
inline Json page_value(shell::Window& window, const std::string& body, std::chrono::milliseconds timeout = 30s) {
  // The text is a function body, so it may await and must use return to hand back a value.
  auto out = window.run_script(body, timeout);
  if (!out) {
    ADD_FAILURE() << out.error().message << "\nin: " << body;
    // The caller gets JSON null after a failure. A comparison with null would then pass, but the
    // test is already marked as failed.
    return nullptr;
  }
  return Json::parse(*out);
}

// invoke(name, args) from the page: {"value": …} or {"error": …, "type": typeof error}.
inline Json page_invoke(shell::Window& window, const std::string& name_js, const std::string& args_js,
                        std::chrono::milliseconds timeout = 30s) {
  // Both strings are pasted in as JavaScript source, so the name goes through js(), while the
  // arguments can be an object literal such as {title: 'x'}. A rejected call is caught and
  // returned as a value, so tests can compare refusals like any other answer.
  return page_value(window,
                    "try { return {value: await window.__OSTREL_BRIDGE__.invoke(" + name_js + ", " + args_js +
                        ")}; } catch (e) { return {error: e, type: typeof e}; }",
                    timeout);
}

// A JSON string is also a JavaScript literal, with quotes and backslashes escaped: a"b becomes
// "a\"b".
inline std::string js(const std::string& text) { return Json(text).dump(); }

// The real application core behind a window: what ostrel-app's start-up builds.
class AppInWindow {
 public:
  // Any step that fails before the window is open records a failure and returns, leaving window_
  // null; check ready() before using window().
  AppInWindow()
      : stack_({{"ostrel-gateway", env_or_empty("OSTREL_REAL_GATEWAY_BIN")},
                {"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")},
                {"ostrel-diff-engine", env_or_empty("OSTREL_DIFF_ENGINE_BIN")},
                {"ostrel-cred", env_or_empty("OSTREL_CRED_BIN")}}) {
    // Must come before the launch settings are read from this process's environment.
    adopt_env(stack_.env);
    auto launched = backend::ensure_gateway_started(backend::LaunchSettings::from_process());
    if (auto* e = std::get_if<backend::LaunchError>(&launched)) {
      ADD_FAILURE() << e->message();
      return;
    }
    backend_ = std::make_unique<backend::BackendProcess>(
        std::move(std::get<std::unique_ptr<backend::GatewayChild>>(launched)));
    auto clients = commands::Clients::create();
    if (!clients) {
      ADD_FAILURE() << clients.error().message;
      return;
    }
    state_.clients = std::move(*clients);
    // Plain pointers to members of this object, which therefore has to stay where it is; the
    // callbacks below capture it too.
    state_.tasks = &tasks_;
    state_.streams = &streams_;
    commands::install_handlers(dispatcher_);
    auto options = page_options(stack_.dir / "webview");
    options.dispatch = [this](commands::CommandRequest& r) { return dispatcher_.dispatch(r); };
    options.on_close = [this] { backend_->shutdown(); };
    auto window = shell::Window::open(std::move(options));
    if (!window) {
      ADD_FAILURE() << window.error().message;
      return;
    }
    window_ = std::move(*window);
    // The events belong to the window, so they can be set only now, and before the wait, during
    // which the page may already call commands.
    state_.events = &window_->events();
    auto loaded = window_->wait_loaded(30s);
    EXPECT_TRUE(loaded) << loaded.error().message;
  }
  ~AppInWindow() {
    // The window goes first so that no new commands arrive. Streams are stopped and tasks finish
    // while the backend they may use still runs, and it is shut down last. After an early failure
    // in the constructor there may be no backend.
    window_.reset();
    streams_.stop_tasks();
    tasks_.wait_idle();
    if (backend_) backend_->shutdown();
  }

  shell::Window& window() { return *window_; }
  bool ready() const { return window_ != nullptr; }
  BundleStack& stack() { return stack_; }

  std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args) {
    ProcessRun run;
    run.argv = {"git", "-C", repo.string()};
    // A failing git command marks the test as failed but still returns its output.
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    auto result = run_process(run);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }
  std::filesystem::path make_repo(const std::string& name) {
    auto repo = stack_.dir / name;
    std::filesystem::create_directories(repo);
    git(repo, {"init", "-q"});
    std::ofstream(repo / "a.txt") << "one\n";
    git(repo, {"add", "-A"});
    // No author is passed, so the identity must come from the environment or git's configuration.
    git(repo, {"commit", "-qm", "first"});
    return repo;
  }

 private:
  BundleStack stack_;
  std::unique_ptr<backend::BackendProcess> backend_;
  ostrel::TaskExecutor tasks_{ostrel::TaskExecutor::kUnbounded}, streams_{ostrel::TaskExecutor::kUnbounded};
  // Declared before the dispatcher, which is constructed from it.
  commands::AppState state_;
  commands::Dispatcher dispatcher_{state_};
  std::unique_ptr<shell::Window> window_;
};

}  // namespace ostrel::desktop::test
