/*
 * Gives the tests a harness child process that talks in lines over pipes, a temporary folder and
 * environment for a whole stack, and lookups in /proc for processes left running. A BundleStack
 * builds an Env that a HarnessProcess can merge over the current environment before it starts the
 * program. Each process that inherits the stack's marker variable can later be found through
 * processes(). A test normally sends lines, reads the answers, closes the input and waits; the
 * destructor kills a child that was not waited for. Child state lives in the pid, the three
 * descriptors, the unread output buffer and the reaped flag.
 */
#include "support/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "backend/launch.h"
#include "commands/frame.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/wait.h"
#include "commands/streams.h"

namespace ostrel::desktop::test {
using namespace commands;

void install_test_handlers(Dispatcher&) {}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, so the bytes can be
  // read as soon as the function returns. Earlier content is replaced.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  // A std::string must not be built from null, so an unset variable looks the same as an empty one
  // to the caller.
  return v ? v : "";
}

// Expects each record to end in NUL, as -z writes it. Records that start with anything but "? ",
// "1 " or "2 " are skipped.
std::set<std::pair<std::string, bool>> status_entries(const std::string& out) {
  std::set<std::pair<std::string, bool>> entries;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\0', pos);
    std::string rec = out.substr(pos, end - pos);
    pos = end + 1;
    if (rec.rfind("? ", 0) == 0) {
      entries.emplace(rec.substr(2), false);
    } else if (rec.rfind("1 ", 0) == 0 || rec.rfind("2 ", 0) == 0) {
      // "1 XY sub mH mI mW hH hI path"; a rename ("2 ...") has one more field and its origin next.
      std::size_t fields = rec[0] == '1' ? 8 : 9, i = 0;
      // Steps past one space per field, so i ends at the path and spaces inside the path survive.
      for (std::size_t f = 0; f < fields; ++f) i = rec.find(' ', i) + 1;
      std::string path = rec.substr(i);
      // X (index 2) is the staged side and Y (index 3) the unstaged one, with '.' for no change.
      // "1 M. ..." gives (path, true), "1 MM ..." gives both pairs.
      if (rec[2] != '.') entries.emplace(path, true);
      if (rec[3] != '.') entries.emplace(path, false);
      // Skips the origin path, which is a NUL-ended string of its own and would otherwise be read
      // as a record.
      if (rec[0] == '2') pos = out.find('\0', pos) + 1;
    }
  }
  return entries;
}

HarnessProcess::HarnessProcess(const std::string& program,
                               const std::map<std::string, std::optional<std::string>>& env) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. If the child held a copy of the
  // write end of its own input, close_input() would never give it an end of file.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) std::abort();
  // Room for a whole long answer (a page of history is some 400 KB), which the window gets in one
  // piece: with the default 64 KiB the harness waits for this reader after every piece. A refusal
  // keeps the default.
  ::fcntl(out[0], F_SETPIPE_SZ, 1 << 20);
  std::vector<std::string> entries;
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string s(*e);
    auto eq = s.find('=');
    if (eq != std::string::npos) merged[s.substr(0, eq)] = s.substr(eq + 1);
  }
  // A value overrides the inherited variable, and nullopt removes it.
  for (const auto& [k, v] : env) {
    if (v) merged[k] = *v;
    else merged.erase(k);
  }
  for (const auto& [k, v] : merged) entries.push_back(k + "=" + v);
  // envp points into the strings of entries, so entries must not change from here until the exec.
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The child leads a process group of its own, which lets the destructor signal its descendants
  // too. The copies dup2 makes on 0, 1 and 2 do not carry close-on-exec and survive the exec. If
  // the exec fails, the child exits with 127.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

HarnessProcess::~HarnessProcess() {
  // The group is signalled first, then the pid itself, in case the child has not yet reached
  // setpgid. After wait() has reaped the child this is skipped, since the pid may belong to
  // another process by then.
  if (!reaped_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) ::close(fd);
}

void HarnessProcess::send(const std::string& line) {
  std::string data = line + "\n";
  std::size_t done = 0;
  while (done < data.size()) {
    // A pipe may take only part of the data, so the rest is written in further rounds. An error
    // ends the send silently and shows up only as a missing answer.
    ssize_t n = ::write(in_, data.data() + done, data.size() - done);
    if (n <= 0) return;
    done += n;
  }
}

void HarnessProcess::close_input() {
  if (in_ >= 0) ::close(in_);
  // Marks the descriptor as closed, so the destructor does not close the number a second time.
  in_ = -1;
}

std::optional<std::string> HarnessProcess::read_line(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t searched = 0;  // a long line is searched for its end once, not again per read
  for (;;) {
    // The buffer is searched before the deadline is checked, so a line that has already arrived is
    // returned even with a zero timeout. Bytes after the newline stay for the next call.
    auto nl = buffer_.find('\n', searched);
    searched = buffer_.size();
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the deadline check above decides
    // whether to stop.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    // Read straight into the buffer, in large pieces.
    constexpr std::size_t kChunk = 256 * 1024;
    std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    ssize_t n = ::read(out_, buffer_.data() + had, kChunk);
    // Shrinks the buffer to what was really read. At end of output an unfinished last line stays
    // in the buffer and is not returned.
    buffer_.resize(n > 0 ? had + static_cast<std::size_t>(n) : had);
    if (n <= 0) return std::nullopt;
  }
}

int HarnessProcess::wait(std::chrono::milliseconds timeout) {
  // The result is the raw waitpid status, to be taken apart with WIFEXITED and its relatives.
  // Later calls return the stored value.
  if (reaped_) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (::waitpid(pid_, &status_, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reaped_ = true;
  return status_;
}

std::string HarnessProcess::stderr_text() {
  std::string text;
  // Without O_NONBLOCK the read would block on an empty pipe while the child still runs. Each call
  // returns only what has arrived since the one before.
  int flags = ::fcntl(err_, F_GETFL);
  ::fcntl(err_, F_SETFL, flags | O_NONBLOCK);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(err_, buf, sizeof buf)) > 0) text.append(buf, n);
  return text;
}

std::vector<pid_t> child_pids(pid_t parent) {
  std::vector<pid_t> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    // Names that are not numbers turn into 0 and are skipped.
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The program name stands in parentheses and may itself hold spaces or ')', so parsing starts
    // after the last one: "42 (a) b) S 7" gives state S and parent 7.
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z') out.push_back(pid);
  }
  ::closedir(d);
  return out;
}

bool process_alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Only the environment decides, as a plain substring search over its NUL-separated entries. The
// calling process is left out, and an environ that cannot be read counts as empty.
std::vector<pid_t> find_processes(const std::string& marker) {
  std::vector<pid_t> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (env.find(marker) != std::string::npos && process_alive(pid)) out.push_back(pid);
  }
  ::closedir(d);
  return out;
}

BundleStack::BundleStack(const std::map<std::string, std::string>& programs) {
  std::string tmpl = "/tmp/oa-XXXXXX";
  if (!::mkdtemp(tmpl.data())) std::abort();
  // Resolves links in the temporary path, so that the paths and the marker derived from it have
  // one spelling.
  dir = std::filesystem::canonical(tmpl);
  run = dir / "run";
  bundle = dir / "b";
  std::filesystem::create_directories(bundle);
  std::filesystem::create_directories(dir / "home");
  std::ofstream(dir / "gitconfig") << "[user]\n\tname = T\n\temail = t@example.com\n[init]\n\tdefaultBranch = main\n";
  for (const char* name : backend::kBundlePrograms) {
    auto it = programs.find(name);
    std::string target = it != programs.end() ? it->second : env_or_empty("OSTREL_FAKE_BACKEND_BIN");
    if (std::string(name) == "ostrel-gateway" && it == programs.end()) target = env_or_empty("OSTREL_REAL_GATEWAY_BIN");
    std::filesystem::create_symlink(target, bundle / name);
  }
  std::set<int> used;
  auto port = [&] {
    int p;
    // Draws again when a port was already handed out, so no two backends share an address.
    do p = ostrel::testing::free_loopback_port();
    while (!used.insert(p).second);
    return "127.0.0.1:" + std::to_string(p);
  };
  std::string git_core = port(), diff = port(), indexer = port(), search = port(), cred = port(), ai = port();
  env = Env{
      // The gateway looks for its backends beside its real file, then on the search path.
      {"PATH", bundle.string() + ":" + env_or_empty("PATH")},
      {"HOME", (dir / "home").string()},
      {"GIT_CONFIG_GLOBAL", (dir / "gitconfig").string()},
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"OSTREL_RUN_DIR", run.string()},
      {"OSTREL_GATEWAY_BIN", (bundle / "ostrel-gateway").string()},
      {"OSTREL_GATEWAY_ADDR", std::nullopt},
      {"OSTREL_SKIP_BACKEND_AUTOSTART", std::nullopt},
      {"OSTREL_DETACH_GATEWAY_PROCESS", std::nullopt},
      {"OSTREL_DO_NOT_MANAGE_GATEWAY_PROCESS", std::nullopt},
      {"OSTREL_SERVICE_TOKEN", std::nullopt},
      {"OSTREL_DISABLE_MCP_HANDSHAKE", ""},
      {"APP_E2E_MARKER", dir.string()},
      {"OSTREL_REPO_ADDR", "http://" + git_core},
      {"OSTREL_GIT_CORE_ADDR", git_core},
      {"OSTREL_DIFF_ADDR", "http://" + diff},
      {"OSTREL_DIFF_ENGINE_ADDR", diff},
      {"OSTREL_INDEXER_ADDR", indexer},
      {"OSTREL_SEARCH_ADDR", search},
      {"OSTREL_CRED_ADDR", cred},
      {"OSTREL_AI_ADDR", "http://" + ai},
      {"OSTREL_AI_ENGINE_ADDR", ai},
  };
}

BundleStack::~BundleStack() {
  // The error_code overload keeps a failed removal from throwing out of the destructor. Processes
  // of the stack are not stopped here.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::vector<pid_t> BundleStack::processes() const { return find_processes("APP_E2E_MARKER=" + dir.string()); }

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return ::ostrel::testing::wait_until(done, timeout);
}

}  // namespace ostrel::desktop::test
