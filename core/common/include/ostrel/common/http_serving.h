// The serving thread of a loopback HTTP server (the proposal bridge, peers that tests stand up):
// started once the server is bound, and stopped and joined by its owner. The server's own stop
// does nothing before its accept loop runs, so starting returns only once the loop runs: a stop
// that follows at once is never lost and the join never waits forever. For programs that link
// the HTTP server library.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace ostrel {

// A server on a listening socket that we bound ourselves (a Unix socket): the HTTP library of this
// platform binds TCP addresses only. It closes the socket when it stops.
class SocketHttpServer : public httplib::Server {
 public:
  void serve_on(int listening_fd) { svr_sock_ = listening_fd; }
};

class HttpServing {
 public:
  // Serves `server` (bound already) until stop(); `on_exit(served)` runs on the serving thread
  // when the loop ends, with what the loop answered (false when the listener failed).
  explicit HttpServing(httplib::Server& server, std::function<void(bool served)> on_exit = {}) : server_(server) {
    // The server makes its task queue once its loop is running: the real sign that a stop now
    // reaches it.
    auto make_queue = server.new_task_queue;
    server.new_task_queue = [this, make_queue]() -> httplib::TaskQueue* {
      mark_started();
      return make_queue ? make_queue() : new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT);
    };
    thread_ = std::thread([this, on_exit = std::move(on_exit)] {
      const bool served = server_.listen_after_bind();
      mark_started();  // a listener that failed at once never makes its queue
      if (on_exit) on_exit(served);
    });
    std::unique_lock lock(mutex_);
    started_cv_.wait(lock, [this] { return started_; });
  }
  ~HttpServing() { stop(); }
  HttpServing(const HttpServing&) = delete;
  HttpServing& operator=(const HttpServing&) = delete;

  // Stops the server and joins the serving thread. Idempotent.
  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void mark_started() {
    std::lock_guard lock(mutex_);
    started_ = true;
    started_cv_.notify_all();
  }

  httplib::Server& server_;
  std::mutex mutex_;
  std::condition_variable started_cv_;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace ostrel
