// A loopback AI provider: the chat and model-list routes of the six providers, recording every
// request and answering with a scripted reply.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::ai_engine::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;  // raw "a=b&c=d"
  httplib::Headers headers;
  std::string body;
  // An absent header and an empty one both come back as an empty string; has_header tells them
  // apart.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
};

struct ScriptedReply {
  // Every argument has a default and the constructor is not explicit, so a bare status converts:
  // reply_with(500) sends a 500 with an empty JSON-typed body.
  ScriptedReply(int status_code = 200, std::string reply_body = {}, std::string type = "application/json",
                std::string redirect_to = {}, std::chrono::milliseconds wait = std::chrono::milliseconds(0))
      : status(status_code),
        body(std::move(reply_body)),
        content_type(std::move(type)),
        location(std::move(redirect_to)),
        delay(wait) {}
  int status;
  std::string body;
  std::string content_type;
  std::string location;  // for redirects
  std::chrono::milliseconds delay;
};

// Serves from its own thread as soon as it is constructed. Handlers run on the server's threads
// while the test scripts replies and reads requests, so mu_ guards the lists and the default
// reply.
class FakeProvider {
 public:
  FakeProvider() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      ScriptedReply reply;
      {
        std::lock_guard lock(mu_);
        RecordedRequest r{req.method, req.path, "", req.headers, req.body};
        std::string q;
        // Joined from the parameters httplib has already parsed, so escapes appear decoded: a%20b
        // is recorded as "a b".
        for (const auto& [k, v] : req.params) q += (q.empty() ? "" : "&") + k + "=" + v;
        r.query = q;
        requests_.push_back(std::move(r));
        // Queued replies are used once each, oldest first; when none is left, the standing reply_
        // answers.
        reply = replies_.empty() ? reply_ : replies_.front();
        if (!replies_.empty()) replies_.erase(replies_.begin());
      }
      // The delay runs after the lock is released, so other requests are still recorded and
      // answered meanwhile. It sleeps in 20 ms steps so that a long delay notices stopping_ soon.
      if (reply.delay.count() > 0) {
        auto until = std::chrono::steady_clock::now() + reply.delay;
        while (!stopping_ && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      res.status = reply.status;
      if (!reply.location.empty()) res.set_header("Location", reply.location);
      res.set_content(reply.body, reply.content_type);
    };
    server_.Post(R"(/.*)", handler);
    server_.Get(R"(/.*)", handler);
    // Binding comes before the thread starts, so port_ is set before anyone can read it. The loop
    // below then holds the constructor until the server accepts requests.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~FakeProvider() {
    // Must be set before the server is stopped and the thread joined, or a handler in the middle
    // of its delay would hold up the destructor for the rest of it.
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Every request gets this reply unless a queued one is waiting.
  void reply_with(ScriptedReply reply) {
    std::lock_guard lock(mu_);
    reply_ = std::move(reply);
  }
  void queue(ScriptedReply reply) {
    std::lock_guard lock(mu_);
    replies_.push_back(std::move(reply));
  }
  // Returns a copy taken under the lock, so the caller can walk it while further requests arrive.
  std::vector<RecordedRequest> requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<RecordedRequest> requests_;
  std::vector<ScriptedReply> replies_;
  ScriptedReply reply_;
  std::atomic<bool> stopping_{false};
};

}  // namespace ostrel::ai_engine::testing
