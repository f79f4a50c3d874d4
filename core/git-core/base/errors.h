// Errors of the git service. Domain code returns ostrel::Result / ostrel::Error (ostrel/common/error.h);
// here: libgit2 failures captured with their class and code words, and the one formatting of a
// git failure ("<CODE>: <context> (<error text>)", INTERNAL).
#pragma once

#include "ostrel/common/error.h"

#include <string>
#include <string_view>
#include <utility>


namespace ostrel::git_core {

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
Error git_failure(std::string_view code, std::string_view context, const Libgit2Error& error);
Error git_failure(std::string_view code, std::string_view context, std::string_view error_text);

}  // namespace ostrel::git_core
