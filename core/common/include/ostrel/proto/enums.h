// Checked conversions from the int32 carried on the wire to gitclient.v1 enumerations, and the
// printable value names some programs write into texts.
#pragma once

#include <google/protobuf/generated_enum_reflection.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "gitclient.pb.h"

namespace ostrel::proto {

inline constexpr std::string_view kInvalidEnumValue = "invalid enumeration value";

// The value for an accepted number, std::nullopt (meaning "invalid enumeration value") otherwise.
template <class E>
std::optional<E> enum_from_int(int32_t value) {
  const auto* desc = google::protobuf::GetEnumDescriptor<E>();
  if (desc->FindValueByNumber(value) == nullptr) return std::nullopt;
  return static_cast<E>(value);
}

// Value names: "Unspecified", "Merge", "CherryPick", ... (numbers outside the enumeration give "").
std::string_view value_name(gitclient::v1::ConflictOperation v);
std::string_view value_name(gitclient::v1::RebaseOperationKind v);
std::string_view value_name(gitclient::v1::ResetMode v);
// "UNSPECIFIED", "OPEN", "DRAFT", "MERGED", "CLOSED".
std::string_view value_name(gitclient::v1::PullRequestState v);

}  // namespace ostrel::proto
