#pragma once
// A refusal of the parsing runtime that no text being diffed can cause: a grammar or query
// compiled into this program that it rejects (the language tests compile every grammar's
// queries), or a call it documents as failing only for arguments this code never passes.
// Such a fault is a build or programming error, so it stops the program with its text
// instead of becoming a value.
#include <string>

namespace structural_diff {

// Writes "structural diff stopped: <what>" to standard error and aborts.
[[noreturn]] void stop_on_runtime_fault(const std::string& what);

}  // namespace structural_diff
