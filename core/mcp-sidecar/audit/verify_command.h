// `verify-audit <jsonl> --pubkey <pem>`: checks every line of an audit log against a public key
// and reports the counts. Exit status 0 (all verified or unsigned), 2 (usage or reading), 3.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ostrel::mcp_sidecar::audit {

int verify_audit_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ostrel::mcp_sidecar::audit
