// ostrel-mcp-sidecar: the MCP server an agent host starts (standard streams), and the verifier of
// its signed audit log.
#include <malloc.h>
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "audit/verify_command.h"
#include "ostrel/common/run_dir.h"
#include "server/settings.h"
#include "server/stdio_server.h"

namespace {

constexpr const char* kUsage =
    "ostrel-mcp-sidecar \u2014 MCP server (stdio) and audit log verifier\n"
    "\n"
    "USAGE:\n"
    "  ostrel-mcp-sidecar                        Run the MCP server on stdin/stdout\n"
    "  ostrel-mcp-sidecar verify-audit <jsonl> --pubkey <pem>\n"
    "Verify the signature of every entry in an audit JSONL file\n"
    "\n"
    "ENVIRONMENT:\n"
    "  OSTREL_MCP_AUDIT_LOG       Path to the JSONL audit log (enables auditing)\n"
    "  OSTREL_MCP_AUDIT_SIGN_KEY  Path to PEM PKCS8 Ed25519 private key for per-install signing\n"
    "\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    // A host that closes our output must give a write error, not end us silently.
    ::signal(SIGPIPE, SIG_IGN);
    // A read tool's answer (a whole diff, escaped twice) takes tens of megabytes that the next
    // call needs again. Handed back to the kernel after each call, every page of them faults in
    // afresh, which cost more than the copying itself; up to 64 MiB blocks come from the heap and
    // up to 128 MiB of it stays with the process between calls.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // The run directory holds the token and the audit log: one that is not this user's own stops
    // the server before it reads or writes anything there. No home at all leaves auditing off.
    if (auto run = ostrel::ostrel_run_dir(); !run && run.error().code != ostrel::ErrorCode::kNotFound) {
      std::cerr << "ostrel-mcp-sidecar: " << run.error().message << "\n";
      return 1;
    }
    const auto settings = ostrel::mcp_sidecar::server::settings_from_env(std::cerr);
    if (auto error = ostrel::mcp_sidecar::server::run_stdio(settings)) {
      std::cerr << "ostrel-mcp-sidecar: " << *error << "\n";
      return 1;
    }
    return 0;
  }
  const std::string command = argv[1];
  if (command == "-h" || command == "help" || command == "--help") {
    std::cerr << kUsage;
    return 0;
  }
  if (command == "verify-audit") {
    std::vector<std::string> args(argv + 2, argv + argc);
    return ostrel::mcp_sidecar::audit::verify_audit_command(args, std::cout, std::cerr);
  }
  std::cerr << "ostrel-mcp-sidecar: unknown subcommand '" << command << "'\n" << kUsage;
  return 2;
}
