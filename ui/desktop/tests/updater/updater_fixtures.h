// Shared fixtures of the updater tests: a throw-away signing key driven through the real signing
// tool (also the verification oracle), a loopback release server, installed copies and archives.
#pragma once

#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/bridge.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"

namespace ostrel::desktop::updater::test {

namespace fs = std::filesystem;

inline std::string read_whole(const fs::path& p) {
  auto text = ostrel::read_file(p);
  return text ? *text : std::string("<unreadable>");
}

inline void write_whole(const fs::path& p, std::string_view data, mode_t mode = 0644) {
  fs::create_directories(p.parent_path());
  EXPECT_TRUE(ostrel::write_file_atomic(p, data, mode).ok());
}

inline ProcessResult run_tool(std::vector<std::string> argv, const fs::path& cwd = {}) {
  ProcessRun run;
  run.argv = std::move(argv);
  run.cwd = cwd;
  return run_process(run);
}

// A key pair made for one test; signing and verifying go through the signing tool itself.
class SigningKey {
 public:
  SigningKey() {
    auto r = run_tool({"minisign", "-G", "-W", "-p", pub().string(), "-s", sec().string()});
    if (r.exit_code != 0) ADD_FAILURE() << "minisign -G failed: " << r.out << r.err;
  }
  fs::path pub() const { return dir_.path / "key.pub"; }
  fs::path sec() const { return dir_.path / "key.sec"; }
  std::string public_key_text() const { return read_whole(pub()); }

  // The signature file's text for `data`: prehashed unless `legacy`.
  std::string sign(std::string_view data, bool legacy = false, const std::string& comment = "ostrel 0.2.0") const {
    fs::path file = dir_.path / "signed.bin";
    fs::path sig = dir_.path / "signed.bin.minisig";
    write_whole(file, data);
    std::vector<std::string> argv{"minisign",    "-S", "-s",         sec().string(), "-m",
                                  file.string(), "-x", sig.string(), "-t",           comment};
    if (legacy) argv.insert(argv.begin() + 2, "-l");
    auto r = run_tool(argv);
    if (r.exit_code != 0) ADD_FAILURE() << "minisign -S failed: " << r.out << r.err;
    return read_whole(sig);
  }

  // The oracle: whether the signing tool accepts `signature` for `data` under this key.
  bool tool_verifies(std::string_view data, std::string_view signature) const {
    fs::path file = dir_.path / "checked.bin";
    fs::path sig = dir_.path / "checked.bin.minisig";
    write_whole(file, data);
    write_whole(sig, signature);
    auto r = run_tool({"minisign", "-V", "-q", "-p", pub().string(), "-m", file.string(), "-x", sig.string()});
    return r.exit_code == 0;
  }

 private:
  ostrel::testing::TempDir dir_;
};

// Replaces the text after "trusted comment: " in a signature file.
inline std::string with_trusted_comment(std::string signature, const std::string& comment) {
  const std::string marker = "\ntrusted comment: ";
  auto at = signature.find(marker);
  auto end = signature.find('\n', at + 1);
  return signature.replace(at + marker.size(), end - at - marker.size(), comment);
}

struct SeenRequest {
  std::string path;
  std::string channel;  // X-Ostrel-Update-Channel, or "<none>"
};

// A loopback HTTP server answering by exact path; anything else is 404.
class ReleaseServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  ReleaseServer() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Handler h;
      {
        std::lock_guard lock(mu_);
        seen_.push_back({req.path, req.has_header("X-Ostrel-Update-Channel")
                                       ? req.get_header_value("X-Ostrel-Update-Channel")
                                       : "<none>"});
        auto it = routes_.find(req.path);
        if (it != routes_.end()) h = it->second;
      }
      if (h) return h(req, res);
      res.status = 404;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ReleaseServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  void route(const std::string& path, Handler h) {
    std::lock_guard lock(mu_);
    routes_[path] = std::move(h);
  }
  void answer(const std::string& path, int status, std::string body = {}, std::string type = "application/json") {
    route(path, [status, body, type](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      if (!body.empty()) res.set_content(body, type.c_str());
    });
  }
  // Announces the whole length but sends only the first half, then drops the connection.
  void answer_truncated(const std::string& path, std::string body) {
    route(path, [body](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body.size(), "application/x-tar",
                               [body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) sink.write(body.data(), body.size() / 2);
                                 return false;
                               });
    });
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string endpoint() const { return url("/v1/desktop"); }
  std::vector<SeenRequest> seen() const {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::map<std::string, Handler> routes_;
  std::vector<SeenRequest> seen_;
};

inline constexpr char kCheckPath[] = "/v1/desktop/linux/x86_64/0.1.0";

// Events the updater sent, in order.
class RecordingSink : public commands::EventSink {
 public:
  Result<> emit(std::string_view name, const commands::Json& payload) override {
    std::lock_guard lock(mu_);
    events.emplace_back(std::string(name), payload);
    return success();
  }
  std::mutex mu_;
  std::vector<std::pair<std::string, commands::Json>> events;
};

// Every entry below `root`: relative path -> kind, mode and content (or link target).
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(fs::symlink_status(root))) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    struct stat st;
    ::lstat(p.c_str(), &st);
    std::string rel = fs::relative(p, root).string();
    std::string mode = std::to_string(st.st_mode & 07777);
    if (S_ISLNK(st.st_mode)) out[rel] = "link " + fs::read_symlink(p).string();
    else if (S_ISDIR(st.st_mode)) out[rel] = "dir " + mode;
    else out[rel] = "file " + mode + " " + read_whole(p);
  }
  return out;
}

// An installed copy's files: the program, two sidecars and a link among them.
inline void make_copy(const fs::path& folder, const std::string& version) {
  write_whole(folder / "ostrel-app", "app " + version, 0755);
  write_whole(folder / "sidecars/ostrel-gateway", "gateway " + version, 0755);
  write_whole(folder / "sidecars/ostrel-git-core", "git-core " + version, 0755);
  fs::create_symlink("ostrel-gateway", folder / "sidecars/gateway-current");
}

// `folder`'s content as an archive, written by the system's tar.
inline std::string tar_folder(const fs::path& folder, const std::string& format = "ustar") {
  auto r = run_tool({"tar", "--format=" + format, "-C", folder.string(), "-cf", "-", "."});
  if (r.exit_code != 0) ADD_FAILURE() << "tar failed: " << r.err;
  return r.out;
}

// One hand-written ustar entry (header and padded data), for archives tar would not write.
inline std::string ustar_entry(const std::string& name, char type, const std::string& data = {},
                               const std::string& link = {}, unsigned mode = 0644) {
  std::string h(512, '\0');
  auto put = [&h](std::size_t at, const std::string& s) { h.replace(at, s.size(), s); };
  auto octal = [](unsigned long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llo", width - 1, v);
    return std::string(buf);
  };
  put(0, name.substr(0, 100));
  put(100, octal(mode, 8));
  put(108, octal(0, 8));
  put(116, octal(0, 8));
  put(124, octal(type == '0' ? data.size() : 0, 12));
  put(136, octal(0, 12));
  h[156] = type;
  put(157, link);
  put(257, std::string("ustar\0"
                       "00",
                       8));
  put(148, "        ");
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  put(148, octal(sum, 7) + std::string(1, '\0'));
  std::string out = h;
  if (type == '0') {
    out += data;
    out.append((512 - data.size() % 512) % 512, '\0');
  }
  return out;
}

inline std::string ustar_end() { return std::string(1024, '\0'); }

// A hand-written archive of a valid installed copy plus `extra` entries.
inline std::string copy_archive_with(const std::string& extra) {
  return ustar_entry("ostrel-app", '0', "app evil", {}, 0755) + ustar_entry("sidecars/", '5', {}, {}, 0755) + extra +
         ustar_end();
}

}  // namespace ostrel::desktop::updater::test
