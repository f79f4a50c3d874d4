// The frame every command runs in: arguments read with the interface's exact error texts, one
// call in its repository's order (reads wait for nothing), and failed calls turned into the one
// failure (code, message, reason) the page sees.
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/common/json_reader.h"
#include "commands/bridge.h"
#include "commands/clients.h"
#include "commands/record.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/formats/record_fields.h"

namespace ostrel::desktop::commands {

// ---- arguments -------------------------------------------------------------------------------

// "invalid args `{key}` for command `{command}`: {reason}".
std::string arg_error(std::string_view key, std::string_view command, std::string_view reason);

// Reads the arguments of a command: each value with the words of the one JSON reader
// (ostrel/formats/record_fields.h), every problem wrapped in the command's argument error text.
class Args {
 public:
  Args(const Json& object, std::string_view command) : object_(object), command_(command) {}

  // A required key: missing, null or of another type is refused.
  template <class T>
  Result<T> value(std::string_view key) const {
    auto v = required(key);
    if (!v) return v.error();
    T out{};
    if (auto problem = formats::record_fields::read_value(**v, out)) return fail(key, *problem);
    return out;
  }
  // A key that may be left out or null.
  template <class T>
  Result<std::optional<T>> optional_value(std::string_view key) const {
    const Json* v = optional(key);
    if (!v) return std::optional<T>();
    T out{};
    if (auto problem = formats::record_fields::read_value(*v, out)) return fail(key, *problem);
    return std::optional<T>(std::move(out));
  }
  // A record under a required key, read in the arguments' form (see ReadRules) unless other
  // rules are given; `name` is the struct's name in the texts.
  template <Record R>
  Result<R> record(std::string_view key, std::string_view name) const {
    return record<R>(key, ReadRules{.name = name, .argument_form = true});
  }
  template <Record R>
  Result<R> record(std::string_view key, const ReadRules& rules) const {
    auto v = required(key);
    if (!v) return v.error();
    auto r = read_record<R>(**v, rules);
    if (!r) return fail(key, r.error().message);
    return r;
  }
  // The value of a required key as it is (null too), or the missing-key error.
  Result<const Json*> required(std::string_view key) const;
  // The value of a key that must be there and not null, or the missing-key error.
  Result<const Json*> non_null(std::string_view key) const;

  Result<std::string> text(std::string_view key) const { return value<std::string>(key); }
  Result<bool> boolean(std::string_view key) const { return value<bool>(key); }
  Result<std::int64_t> i64(std::string_view key) const { return value<std::int64_t>(key); }
  Result<std::uint64_t> u64(std::string_view key) const { return value<std::uint64_t>(key); }
  Result<std::int32_t> i32(std::string_view key) const { return value<std::int32_t>(key); }
  Result<std::uint32_t> u32(std::string_view key) const { return value<std::uint32_t>(key); }
  Result<std::optional<std::string>> optional_text(std::string_view key) const {
    return optional_value<std::string>(key);
  }
  Result<std::optional<bool>> optional_boolean(std::string_view key) const { return optional_value<bool>(key); }
  Result<std::optional<std::uint32_t>> optional_u32(std::string_view key) const {
    return optional_value<std::uint32_t>(key);
  }
  Result<std::vector<std::string>> text_list(std::string_view key) const {
    return value<std::vector<std::string>>(key);
  }
  // Absent or null is the empty list.
  Result<std::vector<std::string>> optional_text_list(std::string_view key) const {
    auto list = optional_value<std::vector<std::string>>(key);
    if (!list) return list.error();
    return std::move(*list).value_or(std::vector<std::string>{});
  }

 private:
  // Null when absent or null.
  const Json* optional(std::string_view key) const;
  Error fail(std::string_view key, std::string_view reason) const;

  const Json& object_;
  std::string command_;
};

// ---- calls -----------------------------------------------------------------------------------

// A failed call: its status with the metadata that came with it.
struct CallFailure {
  grpc::Status status;
  std::vector<std::pair<std::string, std::string>> metadata;
};

template <class T>
using CallResult = std::variant<T, CallFailure>;

// "status: {code name}, message: {quoted}, details: [{bytes}], metadata: {map}".
std::string status_text(const CallFailure& failure);
std::string status_text(const grpc::Status& status);
std::string_view status_code_name(grpc::StatusCode code);
// The message as a quoted literal with escapes.
std::string quote_message(std::string_view message);

// The failure as the page receives it: code name, message, and the reason the service sent.
Failure failure_of(const CallFailure& failure);

// Waits until the channel can take a request (a failed connection is tried again at once).
// False when it reports a failure instead.
bool wait_channel_ready(grpc::Channel& channel);

// The response headers and trailers of a finished call.
std::vector<std::pair<std::string, std::string>> call_metadata(const grpc::ClientContext& ctx);

// Maps the transport's statuses to the texts of the frame: a channel that was not ready and an
// OK reply without a message.
CallFailure call_failure(grpc::Status status, bool channel_ready, const grpc::ClientContext& ctx);

// Unknown "Service was not ready: {reason}".
CallFailure not_ready_failure(std::string_view reason);

// One unary call on the stub: readiness, request, reply.
template <class Service, class Req, class Resp>
std::optional<CallFailure> unary_exchange(ServiceClient<Service>& client, typename Service::Stub& stub,
                                          grpc::Status (Service::Stub::*method)(grpc::ClientContext*, const Req&,
                                                                                Resp*),
                                          const Req& request, Resp& reply) {
  bool ready = wait_channel_ready(*client.channel());
  grpc::ClientContext ctx;
  wire::clear_receive_failure();
  grpc::Status st = (stub.*method)(&ctx, request, &reply);
  if (auto decode = wire::take_receive_failure()) st = *decode;
  if (!st.ok()) return call_failure(std::move(st), ready, ctx);
  return std::nullopt;
}

// One unary call in its repository's order: a read starts at once; a call that changes a
// repository waits for that repository's earlier changing calls.
template <class Service, class Req, class Resp>
CallResult<Resp> unary_call(AppClient<Service>& client,
                            grpc::Status (Service::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                            const Req& request) {
  Resp reply;
  std::optional<CallFailure> failure;
  client.call(CallOrder::of<Service, Req, Resp>(request), [&](typename Service::Stub& stub) {
    failure = unary_exchange(client, stub, method, request, reply);
    return grpc::Status::OK;
  });
  if (failure) return std::move(*failure);
  return reply;
}

// One unary call beside any other on the same client (the stub is safe to share): a call that
// waits on an outside host, such as a forge, must never hold one bound for another host.
template <class Service, class Req, class Resp>
CallResult<Resp> parallel_unary_call(ServiceClient<Service>& client,
                                     grpc::Status (Service::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                                     const Req& request) {
  Resp reply;
  if (auto failure = unary_exchange(client, client.stub(), method, request, reply)) return std::move(*failure);
  return reply;
}

// An accepted server stream: the context and reader travel together to the task that reads it.
template <class Resp>
struct OpenStream {
  std::unique_ptr<grpc::ClientContext> context;
  std::unique_ptr<grpc::ClientReader<Resp>> reader;
};

// Opens a server stream in its repository's order, keeping its place until the response head
// arrived.
template <class Service, class Req, class Resp>
CallResult<OpenStream<Resp>> open_stream(
    AppClient<Service>& client,
    std::unique_ptr<grpc::ClientReader<Resp>> (Service::Stub::*method)(grpc::ClientContext*, const Req&),
    const Req& request) {
  OpenStream<Resp> out;
  std::optional<CallFailure> failure;
  client.call(CallOrder::of<Service, Req, Resp>(request), [&](typename Service::Stub& stub) {
    bool ready = wait_channel_ready(*client.channel());
    out.context = std::make_unique<grpc::ClientContext>();
    if (!ready) {
      failure = not_ready_failure("transport error");
      return 0;
    }
    out.reader = (stub.*method)(out.context.get(), request);
    out.reader->WaitForInitialMetadata();
    return 0;
  });
  if (failure) return std::move(*failure);
  return out;
}

}  // namespace ostrel::desktop::commands
