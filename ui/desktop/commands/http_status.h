// The status code a failed HTTP answer from a peer stands for, so the page can tell a refusal
// from an outage without reading the text.
#pragma once

#include "ostrel/common/error.h"

namespace ostrel::desktop::commands {

inline ErrorCode http_status_code(int status) {
  switch (status) {
    case 400: return ErrorCode::kInvalidArgument;
    case 401: return ErrorCode::kUnauthenticated;
    case 403: return ErrorCode::kPermissionDenied;
    case 404: return ErrorCode::kNotFound;
    case 409: return ErrorCode::kAborted;
    case 412: return ErrorCode::kFailedPrecondition;
    case 413: return ErrorCode::kResourceExhausted;
    case 429: return ErrorCode::kResourceExhausted;
    case 501: return ErrorCode::kUnimplemented;
    default: return status >= 500 ? ErrorCode::kUnavailable : ErrorCode::kUnknown;
  }
}

}  // namespace ostrel::desktop::commands
