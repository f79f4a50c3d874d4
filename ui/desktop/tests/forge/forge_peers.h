// Loopback peers of the forge connectivity tests: a throw-away CA with one server certificate
// for every forge name used, an HTTPS fake forge that records each request's headers, and a
// CONNECT proxy that tunnels every host to that forge (host normalisation drops ports, so the
// forge can only be reached under its own names through a proxy).
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/common/process.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::desktop::test {

// A CA and a server certificate signed by it for the given names, written under `dir`.
struct ThrowAwayCa {
  ThrowAwayCa(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    std::filesystem::create_directories(dir);
    ca_cert = dir / "ca.pem";
    cert = dir / "server.pem";
    key = dir / "server-key.pem";
    auto ca_key = (dir / "ca-key.pem").string(), csr = (dir / "server.csr").string(), ext = (dir / "ext.cnf").string();
    std::string san = "subjectAltName=";
    for (std::size_t i = 0; i < names.size(); ++i) san += (i ? ",DNS:" : "DNS:") + names[i];
    {
      std::FILE* f = std::fopen(ext.c_str(), "w");
      std::fputs((san + "\n").c_str(), f);
      std::fclose(f);
    }
    run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         ca_key, "-out", ca_cert.string(), "-days", "1", "-subj", "/CN=Throw-away test CA"});
    run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         key.string(), "-out", csr, "-subj", "/CN=" + names.front()});
    run({"openssl", "x509", "-req", "-in", csr, "-CA", ca_cert.string(), "-CAkey", ca_key, "-CAcreateserial", "-out",
         cert.string(), "-days", "1", "-extfile", ext});
    // The pin form: SHA-256 of the DER certificate, as `openssl x509 -outform DER | sha256sum` gives it.
    auto der = run({"openssl", "x509", "-in", cert.string(), "-outform", "DER"});
    ostrel::ProcessRun sum_run;
    sum_run.argv = {"sha256sum"};
    sum_run.input = der;
    auto sum = ostrel::run_process(sum_run);
    digest = sum.out.substr(0, 64);
  }

  static std::string run(const std::vector<std::string>& argv) {
    ostrel::ProcessRun run;
    run.argv = argv;
    auto r = ostrel::run_process(run);
    if (r.exit_code != 0) throw std::runtime_error(argv[0] + " " + argv[1] + " failed: " + r.err);
    return r.out;
  }

  std::filesystem::path ca_cert, cert, key;
  std::string digest;  // lower-case hex, as sha256sum prints it
};

struct RecordedRequest {
  std::string path, target;
  httplib::Headers headers;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string("<none>") : it->second;
  }
};

// Answers routes by exact path (404 otherwise) and records every request.
class FakeForge {
 public:
  FakeForge(const std::filesystem::path& cert, const std::filesystem::path& key) : server_(cert.c_str(), key.c_str()) {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::pair<int, std::string> reply{404, R"({"message":"Not Found"})"};
      {
        std::lock_guard lock(mu_);
        requests_.push_back({req.path, req.target, req.headers});
        if (auto it = routes_.find(req.path); it != routes_.end()) reply = it->second;
      }
      res.status = reply.first;
      res.set_content(reply.second, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~FakeForge() {
    server_.stop();
    thread_.join();
  }
  void json(const std::string& path, std::string body, int status = 200) {
    std::lock_guard lock(mu_);
    routes_[path] = {status, std::move(body)};
  }
  std::vector<RecordedRequest> take() {
    std::lock_guard lock(mu_);
    return std::exchange(requests_, {});
  }
  int port() const { return port_; }

 private:
  httplib::SSLServer server_;
  std::mutex mu_;
  std::map<std::string, std::pair<int, std::string>> routes_;
  std::vector<RecordedRequest> requests_;
  int port_ = 0;
  std::thread thread_;
};

// Tunnels each CONNECT to 127.0.0.1:<port>, whatever host was asked for, and records the targets.
class ConnectProxy {
 public:
  explicit ConnectProxy(int forge_port) : forge_port_(forge_port) {
    port_ = ::ostrel::testing::listen_on_loopback(fd_);
    accept_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::lock_guard lock(mu_);
        tunnels_.emplace_back([this, c] { tunnel(c); });
      }
    });
  }
  ~ConnectProxy() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    accept_.join();
    std::lock_guard lock(mu_);
    for (auto& t : tunnels_) t.join();
  }
  int port() const { return port_; }
  std::vector<std::string> take_targets() {
    std::lock_guard lock(mu_);
    return std::exchange(targets_, {});
  }

 private:
  void tunnel(int client) {
    std::string head;
    char buf[16384];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) return (void)::close(client);
      head.append(buf, static_cast<std::size_t>(n));
    }
    std::string line = head.substr(0, head.find("\r\n"));
    if (line.rfind("CONNECT ", 0) != 0) {
      const char no[] = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
      (void)!::send(client, no, sizeof no - 1, MSG_NOSIGNAL);
      return (void)::close(client);
    }
    {
      std::lock_guard lock(mu_);
      targets_.push_back(line.substr(8, line.find(' ', 8) - 8));
    }
    int server = ::ostrel::testing::connect_loopback(forge_port_);
    if (server < 0) return (void)::close(client);
    const char ok[] = "HTTP/1.1 200 Connection established\r\n\r\n";
    (void)!::send(client, ok, sizeof ok - 1, MSG_NOSIGNAL);
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!stopping_) {
      if (::poll(fds, 2, 200) < 0) break;
      bool done = false;
      for (int i = 0; i < 2 && !done; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        if (n <= 0 || ::send(fds[1 - i].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) done = true;
      }
      if (done) break;
    }
    ::close(server);
    ::close(client);
  }

  int forge_port_;
  int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::vector<std::string> targets_;
  std::vector<std::thread> tunnels_;
  std::thread accept_;
};

}  // namespace ostrel::desktop::test
