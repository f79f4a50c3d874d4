// The chain of signed audit lines: each signed line carries "seq" (1, 2, … in file order) and
// "prev_signature" (the signature of the line before it, "" for none), both inside its signed
// bytes, so a deleted, replayed or reordered line breaks the chain where it happened.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

#include "audit/signer.h"
#include "ostrel/common/error.h"

namespace ostrel::mcp_sidecar::audit {

inline constexpr char kSeqKey[] = "seq";
inline constexpr char kPrevSignatureKey[] = "prev_signature";

// The seal of a signed log's end: "<log>.seal" beside it, one signed JSON object naming the last
// line's "seq" and its signature ("head"), rewritten whole after every signed line while the log
// is still locked. A chain alone cannot show lines cut from its end; the seal can.
inline constexpr char kSealKind[] = "audit_seal";
std::filesystem::path seal_path(const std::filesystem::path& log);
// The seal's content before signing: {"head", "kind", "seq"}.
nlohmann::json seal_event(std::int64_t seq, const std::string& head);

// Signs `event` as the line after the file's last one and appends it, then seals the new end,
// holding an exclusive lock of the file meanwhile, so sidecars sharing the log extend one chain.
// Creates the file (mode 0600) when missing. Fails with the text of what could not be done.
Result<> append_chained_line(const std::filesystem::path& path, nlohmann::json event, const AuditSigner& signer);

// Follows the chain through a log, one non-blank line at a time in file order. Lines before the
// first chained one (a log written before lines were chained) are not part of it; from that line
// on, every line must be chained.
class ChainCheck {
 public:
  // Whether `line` (null when it could not be read) keeps the chain: a chained line must be signed
  // and carry the next number (1 for the first) and the previous line's signature; an unchained
  // line may only come before the chain starts.
  bool keeps_chain(const nlohmann::json& line);

  // Whether a chained line was seen, and the last one's number and signature.
  bool started() const { return started_; }
  std::int64_t last_seq() const { return last_seq_; }
  const std::string& last_signature() const { return last_signature_; }

 private:
  bool started_ = false;
  std::int64_t last_seq_ = 0;
  std::string last_signature_;  // of the line before, "" when it had none
};

}  // namespace ostrel::mcp_sidecar::audit
