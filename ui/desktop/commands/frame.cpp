/*
 * Supports command handlers on both sides of a gRPC call. Args reads values from a command's JSON
 * arguments and words the errors for missing ones. The rest waits for a channel to connect and
 * turns a finished call's status and metadata into a CallFailure, which can then be rendered as
 * one line of text or reduced to the code, message and reason of a Failure.
 */
#include "commands/frame.h"

#include <cstdio>

#include "ostrel/common/rpc/status.h"

namespace ostrel::desktop::commands {

// For key "id", command "x" and reason "r" the text is: invalid args `id` for command `x`: r.
std::string arg_error(std::string_view key, std::string_view command, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

Error Args::fail(std::string_view key, std::string_view reason) const {
  return Error{ErrorCode::kInvalidArgument, arg_error(key, command_, reason)};
}

// Only the key's presence counts: an explicit null is returned as a value. Arguments that are not
// an object are treated as lacking the key.
Result<const Json*> Args::required(std::string_view key) const {
  if (object_.is_object()) {
    auto it = object_.find(key);
    if (it != object_.end()) return &*it;
  }
  return fail(key, "command " + command_ + " missing required key " + std::string(key));
}

// Stricter than required: a null value gets the same error as a missing key.
Result<const Json*> Args::non_null(std::string_view key) const {
  if (const Json* v = optional(key)) return v;
  return fail(key, "command " + command_ + " missing required key " + std::string(key));
}

// Missing key, null value and non-object arguments all give nullptr. Otherwise the pointer leads
// into the arguments object and is valid no longer than that is.
const Json* Args::optional(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

// ---- status text ----

std::string_view status_code_name(grpc::StatusCode code) { return code_name(static_cast<ErrorCode>(code)); }

// Bytes of 0x80 and above pass through unchanged, so UTF-8 text stays readable.
std::string quote_message(std::string_view message) {
  std::string out = "\"";
  for (unsigned char c : message) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string status_text(const CallFailure& failure) {
  std::string out = "status: ";
  out += status_code_name(failure.status.error_code());
  out += ", message: ";
  out += quote_message(failure.status.error_message());
  out += ", details: [";
  // Details are raw bytes, shown as decimal numbers: the bytes 08 05 print as [8, 5]. The unsigned
  // cast keeps high bytes from showing as negative.
  const std::string& details = failure.status.error_details();
  for (std::size_t i = 0; i < details.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(static_cast<unsigned char>(details[i]));
  }
  out += "], metadata: {";
  for (std::size_t i = 0; i < failure.metadata.size(); ++i) {
    if (i) out += ", ";
    out += quote_message(failure.metadata[i].first) + ": " + quote_message(failure.metadata[i].second);
  }
  out += "}";
  return out;
}

std::string status_text(const grpc::Status& status) { return status_text(CallFailure{status, {}}); }

// Metadata is not carried over, and the details are not copied as such.
Failure failure_of(const CallFailure& failure) {
  return Failure{std::string(status_code_name(failure.status.error_code())), failure.status.error_message(),
                 std::string(reason_name(status_reason(failure.status)))};
}

// ---- calls ----

bool wait_channel_ready(grpc::Channel& channel) {
  using namespace std::chrono;
  // Passing true also asks an idle channel to start connecting; without it the wait below could
  // sit on an idle channel until the deadline.
  auto state = channel.GetState(true);
  if (state == GRPC_CHANNEL_READY) return true;
  if (state == GRPC_CHANNEL_TRANSIENT_FAILURE) {
    // A gateway that came back is tried at once rather than after the back-off.
    grpc::experimental::ChannelResetConnectionBackoff(&channel);
    if (!channel.WaitForStateChange(state, system_clock::now() + milliseconds(1500))) return false;
    state = channel.GetState(true);
  }
  // A Unix or loopback connect settles at once; the bound only guards against a wedged peer.
  auto deadline = system_clock::now() + seconds(20);
  while (state != GRPC_CHANNEL_READY) {
    // Gives up at the first failed attempt instead of waiting through gRPC's retries.
    if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN) return false;
    if (!channel.WaitForStateChange(state, deadline)) return false;
    state = channel.GetState(true);
  }
  return true;
}

// Call it once the RPC has ended, when the server's metadata has arrived. Initial entries come
// before trailing ones, and repeated keys are kept. The entries are copied by length because
// gRPC's references are not null-terminated and belong to the context.
std::vector<std::pair<std::string, std::string>> call_metadata(const grpc::ClientContext& ctx) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto* md : {&ctx.GetServerInitialMetadata(), &ctx.GetServerTrailingMetadata()})
    for (const auto& [k, v] : *md) out.emplace_back(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
  return out;
}

CallFailure not_ready_failure(std::string_view reason) {
  return CallFailure{grpc::Status(grpc::StatusCode::UNKNOWN, "Service was not ready: " + std::string(reason)), {}};
}

// channel_ready is what the wait before the call found. UNAVAILABLE on a channel that never became
// ready is reported as the service not being ready, without metadata.
CallFailure call_failure(grpc::Status status, bool channel_ready, const grpc::ClientContext& ctx) {
  if (!channel_ready && status.error_code() == grpc::StatusCode::UNAVAILABLE)
    return not_ready_failure(status.error_message());
  // gRPC reports a unary call that ended without a response as UNIMPLEMENTED. Matching the exact
  // message keeps methods the server really lacks from being turned into INTERNAL.
  if (status.error_code() == grpc::StatusCode::UNIMPLEMENTED &&
      status.error_message() == "No message returned for unary request")
    return CallFailure{grpc::Status(grpc::StatusCode::INTERNAL, "Missing response message."), call_metadata(ctx)};
  return CallFailure{std::move(status), call_metadata(ctx)};
}

}  // namespace ostrel::desktop::commands
