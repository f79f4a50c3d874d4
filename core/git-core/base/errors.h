// Errors of the git service: the value-or-error type, libgit2 failures captured with their class
// and code words, and the one formatting of a git failure ("<CODE>: <context> (<error text>)").
#pragma once

#include <grpcpp/support/status.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>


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

}  // namespace ostrel::git_core
