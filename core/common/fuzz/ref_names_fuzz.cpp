// The reference-name checks over arbitrary names. Escaping must give printable UTF-8 whatever the
// bytes; a name taken for a new branch is also a well-formed full branch reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ostrel/base/utf8.h"
#include "ostrel/git/ref_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  const bool full = ostrel::git::is_valid_refname(name);
  const bool onelevel = ostrel::git::is_valid_refname(name, true);
  if (full && !onelevel) std::abort();  // allowing one level refuses nothing more

  const std::string shown = ostrel::git::escaped_name(name);
  if (!ostrel::is_valid_utf8(shown)) std::abort();
  for (unsigned char c : shown)
    if (c < 0x20 || c == 0x7f) std::abort();  // a control byte reached the text a person reads

  const bool branch_ok = !ostrel::git::refuse_branch_name(name);
  if (branch_ok && !ostrel::git::is_valid_refname("refs/heads/" + std::string(name))) std::abort();
  (void)ostrel::git::refuse_existing_branch_name(name);
  (void)ostrel::git::refuse_tag_name(name);
  (void)ostrel::git::refuse_remote_name(name);
  (void)ostrel::git::refuse_existing_remote_name(name);
  return 0;
}
