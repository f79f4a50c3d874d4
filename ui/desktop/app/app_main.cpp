// ostrel-app: makes sure a gateway answers, connects the clients, builds the application context
// on a thread with a large stack, then hands the main thread to the window until it closes. The
// gateway this start-up launched stops when the window is asked to close.
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "version/version.h"
#include "app/start_up.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/run_dir.h"
#include "backend/launch.h"
#include "commands/dispatcher.h"
#include "commands/handlers.h"
#include "commands/resubscribe.h"
#include "shell/context.h"
#include "shell/page_assets.h"
#include "shell/window.h"
#include "updater/operations.h"

#ifndef OSTREL_DEVELOPMENT_BUILD
#define OSTREL_DEVELOPMENT_BUILD 0
#endif

namespace {
using namespace ostrel::desktop;

// Development builds only: with OSTREL_DEV_CALL_LOG naming a file, every answered page command
// adds one line {"cmd":…} (with "error" when it was refused), so a test of the real window learns
// what the page was told instead of reading it from pixels.
std::function<bool(commands::CommandRequest&)> logging_dispatch(commands::Dispatcher& dispatcher) {
  const char* log = OSTREL_DEVELOPMENT_BUILD ? std::getenv("OSTREL_DEV_CALL_LOG") : nullptr;
  if (!log || !*log) return [&dispatcher](commands::CommandRequest& request) { return dispatcher.dispatch(request); };
  return [&dispatcher, path = std::filesystem::path(log)](commands::CommandRequest& request) {
    request.responder = commands::Responder([inner = request.responder, path,
                                             name = request.name](commands::Answer answer) mutable {
      commands::Json line{{"cmd", name}};
      if (auto refused = commands::answer_error(answer)) line["error"] = std::move(*refused);
      // A development aid: a line it cannot write never changes the answer.
      if (auto logged = ostrel::append_line(path, line.dump(-1, ' ', false, commands::Json::error_handler_t::replace));
          !logged)
        std::cerr << "call log: " << logged.error().message << "\n";
      inner.answer(std::move(answer));
    });
    return dispatcher.dispatch(request);
  };
}

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// The generated record is large, so it is built on a thread with an 8 MiB stack.
// The page's web storage and cache live in a folder of this user's alone beside the run
// directory, never in a shared place such as /tmp when no home is known.
ostrel::Result<std::filesystem::path> webview_data_folder() {
  auto data = ostrel::user_data_folder();
  if (!data) return data;
  const std::filesystem::path folder = *data / "webview";
  if (ostrel::Result<> own = ostrel::make_own_folder(folder, "webview data folder"); !own)
    return std::move(own).error();
  return folder;
}

shell::AppContext build_context_on_large_stack() {
  struct Job {
    std::optional<shell::AppContext> context;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        try {
          job->context = shell::build_app_context(assets::embedded_assets());
        } catch (const std::exception& e) {
          std::fprintf(stderr, "the generated application context failed during creation: %s\n", e.what());
          std::_Exit(101);
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::abort();
  }
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

int app_main() {
  // Read before anything starts: a mistyped feed port must not leave a gateway behind.
  std::uint16_t feed_port = updater::kLoopbackFeedPort;
  if (OSTREL_DEVELOPMENT_BUILD) {
    auto port = updater::loopback_feed_port(std::getenv(updater::kLoopbackFeedPortVariable));
    if (!port) {
      std::cerr << "Failed to start Ostrel: " << port.error().message << "\n";
      return 1;
    }
    feed_port = *port;
  }
  std::optional<backend::BackendProcess> gateway;
  auto clients = app::start_gateway(gateway);
  if (!clients) return 1;
  backend::BackendProcess& backend = *gateway;
  updater::UpdaterOperations updates(updater::default_updater_settings(feed_port));
  ostrel::TaskExecutor tasks(commands::kCommandWorkers), streams(ostrel::TaskExecutor::kUnbounded);
  commands::AppState state;
  state.clients = std::move(*clients);
  state.tasks = &tasks;
  state.streams = &streams;
  commands::Dispatcher dispatcher(state);
  commands::install_handlers(dispatcher);
  backend.on_restarted([&state, &dispatcher] { commands::resubscribe_streams(state, dispatcher); });

  shell::AppContext context = build_context_on_large_stack();
  // The generated policy names the default feed origin; the page may reach the one in use.
  context.page_policy =
      shell::replace_connect_source(context.page_policy, updater::loopback_feed_origin(updater::kLoopbackFeedPort),
                                    updater::loopback_feed_origin(feed_port));
  if (!shell::init_display()) {
    backend.shutdown();
    std::cerr << "error while running Ostrel: no display to open the window on\n";
    return 1;
  }
  auto data_dir = webview_data_folder();
  if (!data_dir) {
    backend.shutdown();
    std::cerr << "error while running Ostrel: " << data_dir.error().message << "\n";
    return 1;
  }
  shell::WindowOptions options;
  options.data_dir = data_dir->string();
  options.context = std::move(context);
  options.dispatch = logging_dispatch(dispatcher);
  options.services.app_name = options.context.product_name;
  options.services.app_version = std::string(kAppVersion);
  options.services.run_in_background = [&tasks](std::function<void()> work) {
    tasks.spawn([work = std::move(work)](std::stop_token) { work(); });
  };
  // Update checks and installs answer the page; progress goes to the window once it is open.
  options.services.updater = [&updates, &state](std::string_view operation, const commands::Json& args) {
    if (!state.events)
      return commands::Answer(commands::failure_of(ostrel::ErrorCode::kUnavailable, "Updater is not available"));
    return updates.run(operation, args, *state.events);
  };
  options.on_close = [&backend] { backend.shutdown(); };
  auto window = shell::Window::open(std::move(options));
  if (!window) {
    backend.shutdown();
    std::cerr << "error while running Ostrel: " << window.error().message << "\n";
    return 1;
  }
  state.events = &(*window)->events();
  (*window)->run();
  // Push streams would run for ever; commands end on their own once the gateway is gone.
  backend.stop_restarts();
  streams.stop_tasks();
  tasks.wait_idle();
  state.events = nullptr;
  backend.shutdown();
  return 0;
}

}  // namespace

int main() { return app_main(); }
