#include "commands/frame.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace ostrel::desktop::commands {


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

Result<const Json*> Args::required(std::string_view key) const {
  if (object_.is_object()) {
    auto it = object_.find(key);
    if (it != object_.end()) return &*it;
  }
  return fail(key, "command " + command_ + " missing required key " + std::string(key));
}

const Json* Args::optional(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<std::string> Args::text(std::string_view key) const {
  auto v = required(key);
  if (!v) return v.error();
  if (!(*v)->is_string()) return fail(key, "invalid type: " + describe_json(**v) + ", expected a string");
  return (*v)->get<std::string>();
}

Result<bool> Args::boolean(std::string_view key) const {
  auto v = required(key);
  if (!v) return v.error();
  if (!(*v)->is_boolean()) return fail(key, "invalid type: " + describe_json(**v) + ", expected a boolean");
  return (*v)->get<bool>();
}

template <class T>
Result<T> Args::integer(std::string_view key, const Json& v, std::string_view expected) const {
  // Only JSON integers: 2.0 and 1e3 are floating point to the reader.
  if (!v.is_number_integer())
    return fail(key, "invalid type: " + describe_json(v) + ", expected " + std::string(expected));
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
  } else {
    auto i = v.get<std::int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (i >= std::numeric_limits<T>::min() && i <= std::numeric_limits<T>::max()) return static_cast<T>(i);
    } else {
      if (i >= 0 && static_cast<std::uint64_t>(i) <= std::numeric_limits<T>::max()) return static_cast<T>(i);
    }
  }
  return fail(key, "invalid value: integer `" + v.dump() + "`, expected " + std::string(expected));
}

Result<std::int64_t> Args::i64(std::string_view key) const {
  auto v = required(key);
  if (!v) return v.error();
  return integer<std::int64_t>(key, **v, "i64");
}
Result<std::uint64_t> Args::u64(std::string_view key) const {
  auto v = required(key);
  if (!v) return v.error();
  return integer<std::uint64_t>(key, **v, "u64");
}
Result<std::int32_t> Args::i32(std::string_view key) const {
  auto v = required(key);
  if (!v) return v.error();
  return integer<std::int32_t>(key, **v, "i32");
}
Result<std::uint32_t> Args::u32(std::string_view key) const {
  auto v = required(key);
  if (!v) return v.error();
  return integer<std::uint32_t>(key, **v, "u32");
}

Result<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  const Json* v = optional(key);
  if (!v) return std::optional<std::string>();
  if (!v->is_string()) return fail(key, "invalid type: " + describe_json(*v) + ", expected a string");
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::optional<bool>> Args::optional_boolean(std::string_view key) const {
  const Json* v = optional(key);
  if (!v) return std::optional<bool>();
  if (!v->is_boolean()) return fail(key, "invalid type: " + describe_json(*v) + ", expected a boolean");
  return std::optional<bool>(v->get<bool>());
}

Result<std::optional<std::uint32_t>> Args::optional_u32(std::string_view key) const {
  const Json* v = optional(key);
  if (!v) return std::optional<std::uint32_t>();
  auto r = integer<std::uint32_t>(key, *v, "u32");
  if (!r) return r.error();
  return std::optional<std::uint32_t>(*r);
}

Result<std::vector<std::string>> Args::text_list(std::string_view key) const {
  auto v = required(key);
  if (!v) return v.error();
  if (!(*v)->is_array()) return fail(key, "invalid type: " + describe_json(**v) + ", expected a sequence");
  std::vector<std::string> out;
  for (const Json& e : **v) {
    if (!e.is_string()) return fail(key, "invalid type: " + describe_json(e) + ", expected a string");
    out.push_back(e.get<std::string>());
  }
  return out;
}

// ---- status text ----

std::string_view status_code_name(grpc::StatusCode code) {
  static constexpr std::string_view names[] = {
      "Ok",         "Cancelled",          "Unknown", "InvalidArgument", "DeadlineExceeded", "NotFound",
      "AlreadyExists", "PermissionDenied", "ResourceExhausted", "FailedPrecondition", "Aborted", "OutOfRange",
      "Unimplemented", "Internal",         "Unavailable", "DataLoss", "Unauthenticated"};
  auto i = static_cast<std::size_t>(code);
  return i < std::size(names) ? names[i] : "Unknown";
}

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

// ---- calls ----

bool wait_channel_ready(grpc::Channel& channel) {
  using namespace std::chrono;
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
    if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN) return false;
    if (!channel.WaitForStateChange(state, deadline)) return false;
    state = channel.GetState(true);
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> call_metadata(const grpc::ClientContext& ctx) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto* md : {&ctx.GetServerInitialMetadata(), &ctx.GetServerTrailingMetadata()})
    for (const auto& [k, v] : *md) out.emplace_back(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
  return out;
}

CallFailure not_ready_failure(std::string_view reason) {
  return CallFailure{grpc::Status(grpc::StatusCode::UNKNOWN, "Service was not ready: " + std::string(reason)), {}};
}

CallFailure call_failure(grpc::Status status, bool channel_ready, const grpc::ClientContext& ctx) {
  if (!channel_ready && status.error_code() == grpc::StatusCode::UNAVAILABLE)
    return not_ready_failure(status.error_message());
  if (status.error_code() == grpc::StatusCode::UNIMPLEMENTED &&
      status.error_message() == "No message returned for unary request")
    return CallFailure{grpc::Status(grpc::StatusCode::INTERNAL, "Missing response message."), call_metadata(ctx)};
  return CallFailure{std::move(status), call_metadata(ctx)};
}

}  // namespace ostrel::desktop::commands
