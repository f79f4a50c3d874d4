// The gateway channel and the fifteen service clients over it. Calls share each client's stub and
// run side by side; only one repository's changes wait for each other, in the order they were made.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ostrel/common/error.h"
#include "ostrel/common/rpc/call_order.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/proto/wire.h"

namespace ostrel::desktop::commands {

// Where a call waits before it starts: nowhere (a read), or behind the earlier calls of its line
// (the changes of one repository, keyed by its id or path; the line "" for changes that name none).
struct CallOrder {
  bool read = false;
  std::string line;

  // The order of one call of `Service`, from the methods its request and response types belong
  // to and the repository its request names.
  template <class Service, class Req, class Resp>
  static CallOrder of(const Req& request) {
    // Only the repository service carries long operations (clone, fetch, push, rebase). Every
    // other client keeps one call at a time: a stream's events (a snapshot's chunks) must not
    // interleave with the next call's, and the AI engine takes its calls one by one.
    if constexpr (!std::is_same_v<Service, v1::RepositoryService>) return CallOrder{false, {}};
    static const bool read = [] {
      const auto* service =
          google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(Service::service_full_name());
      return service != nullptr && is_read_call(*service, *Req::descriptor(), *Resp::descriptor());
    }();
    if (read) return CallOrder{true, {}};
    return CallOrder{false, repository_key(request)};
  }
};

// A service client of the application. A long operation (clone, fetch, push, rebase, merge) holds
// up neither reads nor other repositories, while one repository's changes still reach the gateway
// in the order the page made them (the gateway keeps that order on to the backend).
template <class Service>
class AppClient : public ServiceClient<Service> {
 public:
  using ServiceClient<Service>::ServiceClient;
  using ServiceClient<Service>::call;
  using Stub = typename Service::Stub;

  // Runs `f(stub)` once the earlier calls of `order`'s line have finished, holding the line until
  // it returns; a read waits for nothing. When `f` returns a status, a reply that could not be
  // read is reported with its own status and text.
  template <class F>
  auto call(const CallOrder& order, F&& f) -> std::invoke_result_t<F, Stub&> {
    struct Turn {
      KeyedLines* lines;
      const std::string& line;
      ~Turn() {
        if (lines) lines->leave(line);
      }
    } turn{order.read ? nullptr : &lines_, order.line};
    if (turn.lines) lines_.enter(order.line);
    if constexpr (std::is_same_v<std::invoke_result_t<F, Stub&>, grpc::Status>) {
      wire::clear_receive_failure();
      grpc::Status st = std::forward<F>(f)(this->stub());
      if (auto failure = wire::take_receive_failure()) return *failure;
      return st;
    } else {
      return std::forward<F>(f)(this->stub());
    }
  }

 private:
  KeyedLines lines_;
};

struct Clients {
  std::shared_ptr<grpc::Channel> channel;
  std::shared_ptr<AppClient<v1::RepositoryService>> repository;
  std::shared_ptr<AppClient<v1::DiffService>> diff;
  std::shared_ptr<AppClient<v1::IndexerService>> indexer;
  std::shared_ptr<AppClient<v1::PullRequestService>> pull_request;
  std::shared_ptr<AppClient<v1::CiService>> ci;
  std::shared_ptr<AppClient<v1::SystemService>> system;
  std::shared_ptr<AppClient<v1::SparseService>> sparse;
  std::shared_ptr<AppClient<v1::PartialCloneService>> partial_clone;
  std::shared_ptr<AppClient<v1::WorktreeService>> worktree;
  std::shared_ptr<AppClient<v1::MaintenanceService>> maintenance;
  std::shared_ptr<AppClient<v1::PolicyService>> policy;
  std::shared_ptr<AppClient<v1::HookService>> hook;
  std::shared_ptr<AppClient<v1::CredentialService>> credential;
  std::shared_ptr<AppClient<v1::SearchService>> search;
  std::shared_ptr<AppClient<v1::AIService>> ai;

  // One lazily connected channel: OSTREL_GATEWAY_ADDR over TCP with the service token when set,
  // else "gateway.sock" in the run directory. Never waits for the gateway. Plain-text errors:
  // "Unable to locate home directory", the system's text, or "invalid URI".
  static Result<Clients> create();
  static Clients over(std::shared_ptr<grpc::Channel> channel);
};

// The run directory of the commands (created), or "Unable to locate home directory" / the
// system's text.
Result<std::filesystem::path> ui_run_dir();

// The URI of an OSTREL_GATEWAY_ADDR value: trimmed, trailing "/" removed, "http://" added when
// there is no scheme; "invalid URI" when no authority remains.
Result<std::string> gateway_uri(std::string_view value);

}  // namespace ostrel::desktop::commands
