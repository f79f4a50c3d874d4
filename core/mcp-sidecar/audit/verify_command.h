// `verify-audit <jsonl> --pubkey <pem>`: checks every line of an audit log against a public key
// and its place in the log's chain, and reports the counts. Exit status 0 (all verified, or
// unsigned lines of a log not yet chained), 2 (usage or reading), 3 (a line failed).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ostrel::mcp_sidecar::audit {

int verify_audit_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ostrel::mcp_sidecar::audit
