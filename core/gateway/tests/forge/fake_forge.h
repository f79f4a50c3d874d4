// A loopback HTTP(S) server standing in for a forge: routes by exact path, records every raw
// request (target with its query as sent, headers), answers 404 for anything else.
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/proto/messages.h"

namespace ostrel::gateway::test {

struct ForgeRequest {
  std::string method, path, target;
  httplib::Headers headers;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string("<none>") : it->second;
  }
  bool has(const std::string& name) const { return headers.count(name) > 0; }
};

// Runs from construction to destruction on a thread of its own. Tests may add or replace routes
// and read the records while it serves, because mu_ guards both.
class FakeForge {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  FakeForge() : server_(std::make_unique<httplib::Server>()) { start(); }
  FakeForge(const std::string& cert, const std::string& key)
      : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())), tls_(true) {
    start();
  }
  ~FakeForge() {
    // The loop must end before the join, or the join would wait for ever; both come before server_
    // is destroyed, which the thread still uses.
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  // JSON reply with status 200 unless given.
  void json(const std::string& path, std::string body, int status = 200, httplib::Headers extra = {}) {
    // Captured by value, since the handler is called long after json() has returned.
    route(path, [body, status, extra](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      for (const auto& [k, v] : extra) res.set_header(k, v);
      res.set_content(body, "application/json");
    });
  }
  void route(const std::string& path, Handler h) {
    std::lock_guard lock(mu_);
    routes_[path] = std::move(h);
  }

  int port() const { return port_; }
  std::string base(const std::string& path = "") const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<ForgeRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  void start() {
    // One catch-all pattern looks the path up per request, so a route replaced between two calls
    // takes effect at once.
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Handler h;
      {
        std::lock_guard lock(mu_);
        // The path is already decoded and the target is not: "/o%20w" as target has the path "/o
        // w", and routes are keyed by the latter.
        requests_.push_back({req.method, req.path, req.target, req.headers});
        auto it = routes_.find(req.path);
        // Copied out so that the handler runs without the lock and a slow one does not block
        // requests().
        if (it != routes_.end()) h = it->second;
      }
      if (h) {
        h(req, res);
      } else {
        res.status = 404;
        res.set_content(R"({"message":"Not Found"})", "application/json");
      }
    });
    // Binding happens before the thread starts, so port_ is final when base() is first used.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() before the loop runs would leave the loop running for ever.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::map<std::string, Handler> routes_;
  std::vector<ForgeRequest> requests_;
};

// The ids of listed pull requests, in their order.
inline std::vector<std::string> pull_request_ids(const std::vector<gitclient::v1::PullRequestDetail>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.summary().id().value());
  return out;
}

}  // namespace ostrel::gateway::test
