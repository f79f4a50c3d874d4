#include "base/context.h"

#include <cstdlib>

#include "base/errors.h"
#include "ostrel/common/run_dir.h"

namespace ostrel::git_core {

Globals& make_process_globals() {
  static Globals g;
  static bool ready = [] {
    g.run_dir = ostrel_run_dir();
    if (std::getenv("OSTREL_DISABLE_CREDENTIAL_HELPER") == nullptr) {
      // git runs a helper value starting with "!" through the shell: the path is quoted as a
      // literal shell word.
      if (auto exe = current_exe_path()) g.credential_helper = "!" + shell_double_quote(*exe) + " credential-helper";
    }
    return true;
  }();
  (void)ready;
  return g;
}

void init_globals(Globals& g, const std::filesystem::path& run_dir) {
  g.run_dir = run_dir;
  g.credential_helper.reset();
}

}  // namespace ostrel::git_core
