// The service token every call between our programs carries (metadata "x-ostrel-token"), and the
// two gRPC pieces that send and check it.
#pragma once

#include <grpcpp/security/auth_metadata_processor.h>
#include <grpcpp/support/client_interceptor.h>

#include <memory>
#include <string>

namespace ostrel {

inline constexpr char kServiceTokenHeader[] = "x-ostrel-token";
inline constexpr char kBadTokenText[] = "missing or invalid service token";

// The token programs present to each other: OSTREL_SERVICE_TOKEN when set, else the file
// "security/service_token" in the run directory (32 random bytes as hex, mode 0600), created
// atomically by whichever program needs it first. Read once per process. Throws std::system_error.
std::string service_token();

// Client side: adds the token to every call of a channel.
std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface> service_token_sender();

// Server side: refuses a call without the token (or with another) with UNAUTHENTICATED
// kBadTokenText, and consumes the token so handlers never see or forward it.
std::shared_ptr<grpc::AuthMetadataProcessor> service_token_check();

}  // namespace ostrel
