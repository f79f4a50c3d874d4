// The service token every call between our programs carries (metadata "x-ostrel-token"), and the
// two gRPC pieces that send and check it.
#pragma once

#include <grpcpp/security/auth_metadata_processor.h>
#include <grpcpp/support/client_interceptor.h>

#include <memory>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel {

inline constexpr char kServiceTokenHeader[] = "x-ostrel-token";
inline constexpr char kBadTokenText[] = "missing or invalid service token";

// The token programs present to each other: OSTREL_SERVICE_TOKEN when set, else the file
// "security/service_token" in the run directory (32 random bytes as hex, mode 0600), created
// atomically by whichever program needs it first. A token from the environment is also written
// to that file (when it holds another), since the programs git starts for us never get the
// variable. The run directory must pass ostrel_run_dir()'s check, and a token file must be this
// user's with no group or other bits (check_private_file), or the token is refused with that
// text: a token another user planted or can read opens every service to them. Resolved once per
// process; every program asks for it at start and stops on the error.
Result<std::string> service_token();

// The same rule without the per-process memory.
Result<std::string> resolve_service_token();

// Client side: adds the token to every call of a channel (none when service_token() failed, so
// every call is refused).
std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface> service_token_sender();

// Server side: refuses a call without the token (or with another) with UNAUTHENTICATED
// kBadTokenText, and consumes the token so handlers never see or forward it. Refuses every call
// when service_token() failed.
std::shared_ptr<grpc::AuthMetadataProcessor> service_token_check();

// Whether a presented secret equals the expected one, in a time that does not depend on where
// they first differ: a listener other local users can reach must not tell them how much of a
// guess was right.
bool equal_secret(std::string_view presented, std::string_view expected);

}  // namespace ostrel
