/*
 * Starts real programs, git runs, a scripted gRPC backend and a gateway for the tests, and takes
 * each down again in its destructor. A request made with raw_call travels as plain bytes over the
 * gateway's socket, through the forwarder, to a RawBackend, where a Call reactor records it and
 * hands it to a worker that runs the test's handler. The reply comes back message by message
 * through the reactor's write callbacks. The Hooks object holds what the calls share: a mutex
 * guards the record, and the counters are atomic. Failures to set up throw, so a test never goes
 * on with half a fixture.
 */
#include "support/harness.h"

#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <grpc/grpc.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/alarm.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ostrel/common/executor.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/wait.h"
#include "ostrel/common/unique_fd.h"
#include "ostrel/proto/traits.h"

extern char** environ;

namespace ostrel::gateway::test {
namespace {
// gRPC shuts its library down (joining its executor threads, which can take seconds) whenever its
// last object goes away; tests create and drop servers all the time, so the library stays up.
const bool kGrpcKeptUp = (grpc_init(), true);
}  // namespace

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/gwXXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return ::ostrel::testing::wait_until(done, timeout);
}

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
                 const std::filesystem::path& output) {
  // Merging through a map leaves one entry per name, so an override replaces the inherited value
  // instead of standing beside it.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    // Only the first equals sign splits: A=b=c gives the name A and the value b=c.
    auto eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v) merged[k] = *v;
    else merged.erase(k);
  }
  // Its own group, so the end reaches what it starts; and it ends with the test program, even one
  // killed for its time limit.
  SpawnRequest req;
  req.argv = argv;
  for (const auto& [k, v] : merged) req.env.push_back(k + "=" + v);
  req.own_group = true;
  req.stdout_fd = STDOUT_FILENO;
  req.stderr_fd = STDERR_FILENO;
  UniqueFd out_fd;
  if (!output.empty()) {
    // Append mode keeps earlier output when a test starts a second program on the same file.
    // Close-on-exec keeps this descriptor itself out of other children.
    out_fd = UniqueFd(::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (out_fd.fd < 0) throw std::runtime_error("cannot open " + output.string());
    req.stdout_fd = req.stderr_fd = out_fd.fd;
  }
  SpawnResult started = spawn_process(req);
  if (!started.ok()) throw std::runtime_error("cannot start " + argv[0]);
  pid_ = started.pid;
}

Process::~Process() {
  // Once the child is reaped its pid may belong to another process, so no signal may be sent to
  // it.
  if (pid_ <= 0 || reaped_) return;
  ::kill(-pid_, SIGTERM);
  ::kill(pid_, SIGTERM);
  // Polling running() also reaps the child, so a program that obeys SIGTERM ends the wait early
  // and leaves no zombie.
  if (!wait_until([&] { return !running(); }, std::chrono::seconds(5))) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    // SIGKILL only ends the process; this collects it.
    wait();
  }
}

bool Process::running() {
  if (reaped_) return false;
  int st;
  // With WNOHANG the result is 0 while the child still runs. A finished child can be collected
  // just once, so its status is kept here for a later wait().
  pid_t r = ::waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    reaped_ = true;
    status_ = st;
    return false;
  }
  return true;
}

int Process::wait() {
  if (!reaped_) {
    // A signal handled by the test program can interrupt waitpid, which is no exit of the child,
    // so the call is repeated.
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {}
    reaped_ = true;
  }
  // This is the raw wait status, not the exit code: exit 3 arrives as 768 (3 << 8), and 0 means a
  // clean exit.
  return status_;
}

namespace {

// State letter and parent pid from /proc/<pid>/stat.
bool read_stat(pid_t pid, char* state, pid_t* ppid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The command name stands in parentheses and may hold spaces and parentheses itself, so the last
  // one is the end of it. From "42 (my (x) prog) S 7 ..." the rest starts at "S 7", giving state S
  // and parent 7.
  auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 2));
  rest >> *state >> *ppid;
  return true;
}

}  // namespace

bool process_alive(pid_t pid) {
  char state;
  pid_t ppid;
  return read_stat(pid, &state, &ppid) && state != 'Z' && state != 'X';
}

std::vector<pid_t> child_pids(pid_t parent) {
  std::vector<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    char state;
    pid_t ppid;
    // A process can vanish between the listing and this read; read_stat then returns false and the
    // entry is skipped.
    if (read_stat(pid, &state, &ppid) && ppid == parent && state != 'Z') out.push_back(pid);
  }
  return out;
}

int git(const std::filesystem::path& repo, std::vector<std::string> args) {
  std::vector<std::string> argv = {"/usr/bin/git", "-C", repo.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The fixed identity lets commits work on a machine where git has no user set up, and the two
  // config variables keep local settings from changing results.
  Process p(argv, {{"GIT_CONFIG_GLOBAL", "/dev/null"},
                   {"GIT_CONFIG_NOSYSTEM", "1"},
                   {"GIT_AUTHOR_NAME", "Tess"},
                   {"GIT_AUTHOR_EMAIL", "tess@example.test"},
                   {"GIT_COMMITTER_NAME", "Tess"},
                   {"GIT_COMMITTER_EMAIL", "tess@example.test"}});
  return p.wait();
}

BackendReply reply_with(std::vector<std::string> messages, grpc::Status status) {
  BackendReply r;
  r.messages = std::move(messages);
  r.status = std::move(status);
  return r;
}

struct RawBackend::Hooks final : grpc::CallbackGenericService {
  RawBackend* owner;
  RawBackend::Handler handler;
  // Enough workers for the blocked handlers a test holds at once plus the calls that must pass them.
  TaskExecutor work{8};
  mutable std::mutex mu;
  std::vector<BackendCall> calls;
  std::atomic<int> in_flight{0};

  // One reactor per call. It owns the buffers because gRPC reads and writes them after StartRead
  // and StartWrite have returned, and it lives until OnDone, which comes only after Finish.
  class Call final : public grpc::ServerGenericBidiReactor {
   public:
    Call(Hooks* hooks, grpc::GenericCallbackServerContext* ctx) : hooks_(hooks), ctx_(ctx) { StartRead(&in_); }
    void OnReadDone(bool ok) override {
      // This path ends before in_flight is raised, so it must not go through finish(), which
      // lowers it.
      if (!ok) return Finish(grpc::Status(grpc::StatusCode::INTERNAL, "no request"));
      BackendCall call{ctx_->method(), wire::byte_buffer_to_string(in_), {}};
      for (const auto& [k, v] : ctx_->client_metadata())
        call.metadata.emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
      {
        std::lock_guard lock(hooks_->mu);
        hooks_->calls.push_back(call);
      }
      int now = ++hooks_->in_flight;
      int seen = hooks_->owner->max_in_flight_;
      // Raises the maximum without a lock. A failed exchange reloads seen: with now at 3 and
      // another call storing 4 meanwhile, the loop ends and 4 stays.
      while (now > seen && !hooks_->owner->max_in_flight_.compare_exchange_weak(seen, now)) {}
      // The handler may block, so it runs on a worker and leaves gRPC's callback thread free.
      // Metadata is added before next(), since the first write sends the headers.
      hooks_->work.post([this, call](std::stop_token) {
        reply_ = hooks_->handler(call);
        for (auto& [k, v] : reply_.headers) ctx_->AddInitialMetadata(k, v);
        for (auto& [k, v] : reply_.trailers) ctx_->AddTrailingMetadata(k, v);
        next();
      });
    }
    void OnWriteDone(bool ok) override {
      if (ok) next();
      else finish();
    }
    void OnCancel() override { ++hooks_->owner->cancelled_; }
    void OnDone() override { delete this; }

   private:
    void next() {
      if (index_ < reply_.messages.size()) {
        grpc::Slice s(reply_.messages[index_++]);
        out_ = grpc::ByteBuffer(&s, 1);
        // The index has already moved on, so 1 means the first message. Three messages with a gap
        // of 100 ms go out at once, then after 100 ms, then after 100 ms more.
        if (index_ > 1 && reply_.message_gap.count() > 0) {
          gap_ = std::make_unique<grpc::Alarm>();  // one alarm per pause: an alarm is set once
          gap_->Set(std::chrono::system_clock::now() + reply_.message_gap, [this](bool) { StartWrite(&out_); });
        } else {
          StartWrite(&out_);
        }
      } else {
        finish();
      }
    }
    void finish() {
      // The count drops before Finish, because the reactor may be deleted as soon as Finish is
      // called.
      --hooks_->in_flight;
      Finish(reply_.status);
    }
    Hooks* hooks_;
    grpc::GenericCallbackServerContext* ctx_;
    grpc::ByteBuffer in_, out_;
    BackendReply reply_;
    std::size_t index_ = 0;
    std::unique_ptr<grpc::Alarm> gap_;  // the pause before the next message
  };

  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* ctx) override {
    return new Call(this, ctx);
  }
};

RawBackend::RawBackend(Handler handler) : hooks_(std::make_unique<Hooks>()) {
  // Owner and handler must be set before the server starts, as a call can arrive right away.
  hooks_->owner = this;
  hooks_->handler = std::move(handler);
  grpc::ServerBuilder builder;
  apply_server_defaults(builder);
  // Port 0 lets the system pick a free port, which is written to port_ for address(); tests
  // running side by side don't collide.
  builder.AddListeningPort("127.0.0.1:0", backend_server_credentials(), &port_);
  builder.RegisterCallbackGenericService(hooks_.get());
  server_ = builder.BuildAndStart();
  if (!server_) throw std::runtime_error("raw backend could not start");
}

RawBackend::~RawBackend() {
  // Calls still open after two seconds are cancelled.
  server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
  hooks_->work.stop();
}

std::vector<BackendCall> RawBackend::calls() const {
  // Returns a copy taken under the lock, so a test can look at it while more calls arrive.
  std::lock_guard lock(hooks_->mu);
  return hooks_->calls;
}

InProcessGateway::InProcessGateway(const std::string& backend_address) {
  auto ch = forwarding::make_gateway_backend_channel(backend_address, std::chrono::milliseconds(2000));
  clients = forwarding::InnerClients::over(ch, ch, ch, ch, ch, ch);
  forwarder_ = std::make_unique<forwarding::Forwarder>(clients);
  grpc::ServerBuilder builder;
  apply_server_defaults(builder);
  builder.AddListeningPort("unix:" + (dir.path / "gateway.sock").string(), unix_server_credentials());
  builder.RegisterCallbackGenericService(forwarder_.get());
  server_ = builder.BuildAndStart();
  if (!server_) throw std::runtime_error("in-process gateway could not start");
}

// The members go in reverse order afterwards: server, forwarder, clients, then the folder with the
// socket.
InProcessGateway::~InProcessGateway() { server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2)); }

std::shared_ptr<grpc::Channel> InProcessGateway::channel() const {
  return make_unix_channel(dir.path / "gateway.sock");
}

grpc::Status raw_call(const std::shared_ptr<grpc::Channel>& channel, const std::string& method,
                      const std::string& request, std::string* reply,
                      const std::vector<std::pair<std::string, std::string>>& metadata,
                      std::multimap<std::string, std::string>* reply_metadata) {
  grpc::GenericStub stub(channel);
  grpc::ClientContext ctx;
  for (const auto& [k, v] : metadata) ctx.AddMetadata(k, v);
  grpc::Slice s(request);
  grpc::ByteBuffer req(&s, 1), resp;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  grpc::Status status;
  // The callback uses this function's locals by reference, so the function must not return before
  // done is set.
  stub.UnaryCall(&ctx, method, grpc::StubOptions(), &req, &resp, [&](grpc::Status st) {
    std::lock_guard lock(mu);
    status = std::move(st);
    done = true;
    cv.notify_all();
  });
  std::unique_lock lock(mu);
  cv.wait(lock, [&] { return done; });
  // On failure the caller's reply string stays as it was, while metadata is still collected below.
  if (status.ok() && reply) *reply = wire::byte_buffer_to_string(resp);
  if (reply_metadata) {
    for (const auto& [k, v] : ctx.GetServerInitialMetadata())
      reply_metadata->emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
    // Trailing metadata may be read only after the call has finished. It joins the initial
    // metadata in one multimap, so a key sent in both appears twice.
    for (const auto& [k, v] : ctx.GetServerTrailingMetadata())
      reply_metadata->emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
  }
  return status;
}

}  // namespace ostrel::gateway::test
