// Small helpers shared by the whole git service: the value-or-error type, the one
// error-to-status mapping, text trimming and lossy UTF-8, shell quoting, new ids.
#pragma once

#include <grpcpp/support/status.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ostrel/common/utf8.h"

namespace ostrel::git_core {

// A value, or the text of why there is none.
template <class T = std::monostate>
struct Expected {
  std::optional<T> value;
  std::string error;

  Expected() = default;
  Expected(T v) : value(std::move(v)) {}  // NOLINT: implicit on purpose
  static Expected fail(std::string message) {
    Expected r;
    r.error = std::move(message);
    return r;
  }
  bool ok() const { return value.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value; }
  const T& operator*() const { return *value; }
  T* operator->() { return &*value; }
  const T* operator->() const { return &*value; }
};

inline Expected<> success() { return Expected<>(std::monostate{}); }

// A libgit2 failure captured right after the failing call (libgit2 keeps only the last error
// per thread).
struct Libgit2Error {
  int code = -1;    // the failing call's return value (GIT_ENOTFOUND, ...)
  int klass = 0;    // git_error_t; 0 when libgit2 recorded none
  std::string message;
};

// Captures git_error_last() for a call that returned `code`.
Libgit2Error last_libgit2_error(int code);

// "<message>; class=<Name> (<n>); code=<Name> (<n>)", each suffix only when present.
std::string libgit2_error_text(const Libgit2Error& e);

// INTERNAL with "<code>: <context> (<error text>)".
grpc::Status map_git_err(std::string_view code, std::string_view context, const Libgit2Error& error);
grpc::Status map_git_err(std::string_view code, std::string_view context, std::string_view error_text);

// Unicode white space (the set Rust-style trimming uses: ASCII space and controls 9-13, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at both ends removed.
std::string trim_ws(std::string_view s);
bool is_unicode_ws_only(std::string_view s);


// A double-quoted shell word the shell takes literally (\, ", $ and ` escaped).
std::string shell_double_quote(std::string_view s);

// A random UUID version 4, hyphenated lower case.
std::string new_uuid_v4();

// The running executable's absolute path (lossy UTF-8), or nothing.
std::optional<std::string> current_exe_path();

}  // namespace ostrel::git_core
