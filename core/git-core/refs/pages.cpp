/*
 * Looks for a query anywhere in a name, folding only the bytes A to Z, so "MAIN" is found in
 * "origin/main" while accented letters must match exactly.
 */
#include "refs/pages.h"

namespace ostrel::git_core::refs {

bool name_matches(std::string_view name, std::string_view query) {
  if (query.empty()) return true;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto it = std::search(name.begin(), name.end(), query.begin(), query.end(),
                        [&](char a, char b) { return lower(a) == lower(b); });
  return it != name.end();
}

}  // namespace ostrel::git_core::refs
