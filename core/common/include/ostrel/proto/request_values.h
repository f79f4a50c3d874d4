// The values no request of any service may carry, checked in one place for every server as each
// request is read: a NUL in a path field (C strings, libgit2 and git cut the path there, so it
// would name another file) and a page token past 4 KiB (tokens are ours and short; a long one is
// never a page anyone was given).
#pragma once

#include <google/protobuf/message.h>

#include <cstddef>
#include <optional>
#include <string>

namespace ostrel::wire {

inline constexpr std::size_t kPageTokenLimit = 4096;

// The INVALID_ARGUMENT text for `request` when one of its path fields (at any depth: "path",
// "paths", "path_hint", "from_path", ...) holds a NUL byte, "<field> must not contain a NUL byte",
// or a page token field ("page_token", "cursor") is longer than kPageTokenLimit, "<field> is longer
// than 4096 bytes". Nothing for a good request, and for any message that is no service's request.
std::optional<std::string> refuse_request_values(const google::protobuf::Message& request);

}  // namespace ostrel::wire
