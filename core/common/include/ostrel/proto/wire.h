// Strict reading and canonical writing of gitclient.v1 messages.
//
// protobuf's own parser is lenient (it skips a known field sent with the wrong wire type and keeps
// unknown fields); every program must instead reject such input with one exact text and drop unknown
// fields, so each received buffer is first checked against the message's descriptor here.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::wire {

inline constexpr int kRecursionLimit = 100;
inline constexpr std::size_t kMaxMessageBytes = 4 * 1024 * 1024;
// gRPC's own receive cap on every server and channel: above it gRPC refuses a message
// (RESOURCE_EXHAUSTED) before our checker copies it; up to it the checker refuses anything above
// kMaxMessageBytes with its own OUT_OF_RANGE text.
inline constexpr int kTransportReceiveLimit = 2 * static_cast<int>(kMaxMessageBytes);

struct DecodeError {
  std::string description;
  // (message name, field name) pairs, innermost first.
  std::vector<std::pair<std::string, std::string>> path;

  void push(std::string message, std::string field) { path.emplace_back(std::move(message), std::move(field)); }
  std::string text() const;
};

struct CheckResult {
  std::optional<DecodeError> error;
  bool has_unknown_fields = false;  // only meaningful when there is no error
};

// Validates `bytes` as an encoding of `type` under the protocol's decoding rules.
CheckResult check(const google::protobuf::Descriptor& type, std::string_view bytes);

// Parses `bytes` into `out` after checking them; unknown fields are dropped.
std::optional<DecodeError> decode(std::string_view bytes, google::protobuf::Message& out);

// Serializes `msg` canonically: -0.0 floats are not written.
std::string encode(const google::protobuf::Message& msg);

// Whether a message of `type` can hold a float anywhere below it (the only fields that writing
// canonically may change).
bool may_hold_float(const google::protobuf::Descriptor& type);

// True when writing `msg` needs the float fix-up (some float field holds -0.0).
bool has_negative_zero(const google::protobuf::Message& msg);
// Turns every -0.0 float in `msg` (recursively) into 0.0.
void clear_negative_zero(google::protobuf::Message& msg);

}  // namespace ostrel::wire
