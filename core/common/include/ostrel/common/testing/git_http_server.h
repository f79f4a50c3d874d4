// A loopback HTTP server that serves the bare repositories under one folder through
// `git http-backend` (run as a CGI program per request), behind Basic authentication. Tests use it
// to show that credentials reach git only through our credential helper.
#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <optional>
#include <vector>

#include "ostrel/common/encoding.h"
#include "ostrel/common/http_serving.h"
#include "ostrel/common/process.h"

namespace ostrel::testing {

// Answers each GET or POST by comparing its Authorization header with one precomputed value, then
// handing the request to a fresh git process and translating that program's CGI output back into
// an HTTP response. The constructor registers the handlers, binds a port and only then starts
// serving, so port() and url() are usable once it returns. Handlers and the test share the two
// counters, which tell how often git came with and without the right credentials.
class GitHttpServer {
 public:
  GitHttpServer(std::filesystem::path project_root, std::string user, std::string password)
      : root_(std::move(project_root)),
        expected_("Basic " + base64_encode(user + ":" + password)),
        user_(std::move(user)) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    http_.Get(".*", handler);
    http_.Post(".*", handler);
    port_ = http_.bind_to_any_port("127.0.0.1");
    serving_.emplace(http_);
  }
  // The handlers capture `this`, so the object must stay at one address.
  GitHttpServer(const GitHttpServer&) = delete;
  GitHttpServer& operator=(const GitHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/<name>"
  std::string url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }
  // Requests answered 401 (no or wrong credentials).
  int refused() const { return refused_; }
  // Requests that carried the expected credentials.
  int accepted() const { return accepted_; }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") != expected_) {
      ++refused_;
      res.status = 401;
      // The challenge makes git look for credentials and repeat the request, so one successful git
      // command can raise both counters.
      res.set_header("WWW-Authenticate", "Basic realm=\"git\"");
      return;
    }
    ++accepted_;
    std::string query;
    // For "/r.git/info/refs?service=git-upload-pack" the query is "service=git-upload-pack";
    // without a "?" it stays empty.
    if (auto q = req.target.find('?'); q != std::string::npos) query = req.target.substr(q + 1);
    ProcessRun run;
    run.argv = {"git", "http-backend"};
    run.input = req.body;
    // HOME and GIT_CONFIG_NOSYSTEM keep the machine's own git configuration out of the result.
    // GIT_HTTP_EXPORT_ALL serves repositories that have no export marker file, and a set
    // REMOTE_USER is what lets http-backend accept pushes by default.
    run.env = std::vector<std::string>{"PATH=/usr/local/bin:/usr/bin:/bin",
                                       "GIT_PROJECT_ROOT=" + root_.string(),
                                       "GIT_HTTP_EXPORT_ALL=1",
                                       "GIT_CONFIG_NOSYSTEM=1",
                                       "HOME=" + root_.string(),
                                       "PATH_INFO=" + req.path,
                                       "QUERY_STRING=" + query,
                                       "REQUEST_METHOD=" + req.method,
                                       "REMOTE_USER=" + user_,
                                       "REMOTE_ADDR=127.0.0.1",
                                       "CONTENT_TYPE=" + req.get_header_value("Content-Type"),
                                       "CONTENT_LENGTH=" + std::to_string(req.body.size()),
                                       "GIT_PROTOCOL=" + req.get_header_value("Git-Protocol")};
    auto cgi = run_process(run);
    // The first blank line ends the CGI headers; `skip` is the length of the separator found, so
    // the body starts exactly after it.
    auto split = cgi.out.find("\r\n\r\n");
    size_t skip = 4;
    if (split == std::string::npos) {
      split = cgi.out.find("\n\n");
      skip = 2;
    }
    // Also the answer when git printed nothing; the exit code is not consulted.
    if (split == std::string::npos) {
      res.status = 500;
      return;
    }
    std::string content_type = "application/octet-stream";
    std::istringstream head(cgi.out.substr(0, split));
    for (std::string line; std::getline(head, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon), value = line.substr(colon + 2);
      // CGI passes the status as a header: "404 Not Found" becomes 404, since stoi stops at the
      // space.
      if (name == "Status") res.status = std::stoi(value);
      else if (name == "Content-Type") content_type = value;
      else res.set_header(name, value);
    }
    // Content-Type was held back for this call, which sets that header itself.
    res.set_content(cgi.out.substr(split + skip), content_type);
  }

  std::filesystem::path root_;
  std::string expected_;
  std::string user_;
  httplib::Server http_;
  int port_ = 0;
  // Atomic because handlers run on the server's threads while the test reads the counts.
  std::atomic<int> refused_{0};
  std::atomic<int> accepted_{0};
  std::optional<HttpServing> serving_;  // last: stopped and joined before the rest goes
};

}  // namespace ostrel::testing
