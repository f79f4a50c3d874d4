/*
 * Judges an audit log by three things together: the signature of each line, its place in the
 * chain, and the seal kept beside the log. The arguments are settled first, then the key and the
 * log are read whole; a failure up to there ends with status 2 and no counts. One ChainCheck is
 * then carried through the non-blank lines in file order, and what it holds after the last one is
 * compared with the seal. The counts come before the one-line result, and status 0 needs all three
 * to agree, otherwise it is 3.
 */
#include "audit/verify_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "audit/chain.h"
#include "audit/signer.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"

namespace ostrel::mcp_sidecar::audit {

namespace {

// Reads the whole file as bytes; an empty file gives an empty text, not an error. errno is cleared
// first so that a value left by an earlier call is not reported as this file's problem, and a
// fixed code stands in when the stream sets none.
std::optional<std::string> read_text(const std::string& path, std::string& error) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno ? errno : ENOENT);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = std::strerror(errno ? errno : EIO);
    return std::nullopt;
  }
  return text.str();
}

// What the seal beside the log says of its end: nothing when the end is the sealed one, else why
// it is not proven.
std::optional<std::string> unsealed_end(const std::string& log_path, const ChainCheck& chain, EVP_PKEY* key) {
  const std::filesystem::path path = seal_path(log_path);
  std::string io_error;
  auto text = read_text(path.string(), io_error);
  if (!text)
    return "the end of the log is not sealed (no " + path.filename().string() +
           ": written by an earlier version, or removed), so lines cut from its end would not show";
  auto seal = ostrel::json::parse_strict(*text);
  // The order matters: the fields are read only once the parse and the signature hold. The kind
  // test keeps another object signed with the same key, such as a log line, from passing as the
  // seal.
  const bool valid = seal.ok() && verify_audit_event_signature(*seal, key) == SignatureCheck::kValid &&
                     seal->value("kind", "") == kSealKind && (*seal)[kSeqKey].is_number_integer() &&
                     (*seal)["head"].is_string();
  if (!valid) return "the seal of the log's end (" + path.filename().string() + ") is not valid";
  const std::int64_t sealed = (*seal)[kSeqKey].get<std::int64_t>();
  // A seal at 12 with a chain ending at 9 gives "3 signed lines are missing".
  if (chain.last_seq() < sealed)
    return (sealed - chain.last_seq() == 1 ? std::string("1 signed line is")
                                           : std::to_string(sealed - chain.last_seq()) + " signed lines are") +
           " missing from the end of the log (sealed at line " + std::to_string(sealed) + " of the chain, it ends at " +
           std::to_string(chain.last_seq()) + ")";
  if (chain.last_seq() > sealed) return "lines after sealed line " + std::to_string(sealed) + " are not sealed";
  // With equal numbers, the signatures still have to match: this catches a last line replaced by
  // another one that carries the same number.
  if (chain.last_signature() != (*seal)["head"].get<std::string>()) return "the log's last line is not the sealed one";
  return std::nullopt;
}

}  // namespace

int verify_audit_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> log_path;
  std::optional<std::string> key_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--pubkey") {
      // The next argument is taken as the path whatever it looks like, and a later --pubkey
      // replaces an earlier one. As the last argument it clears the path, so the missing-key
      // message below follows.
      key_path = i + 1 < args.size() ? std::optional<std::string>(args[++i]) : std::nullopt;
    } else if (arg.starts_with("-") || log_path) {
      err << "verify-audit: unexpected argument '" << arg << "'\n";
      return 2;
    } else {
      log_path = arg;
    }
  }
  if (!log_path) {
    err << "verify-audit: missing <path-to-jsonl>\n";
    return 2;
  }
  if (!key_path) {
    err << "verify-audit: missing --pubkey <pem-path>\n";
    return 2;
  }
  std::string io_error;
  auto pem = read_text(*key_path, io_error);
  if (!pem) {
    err << "verify-audit: cannot read pubkey " << *key_path << ": " << io_error << "\n";
    return 2;
  }
  auto key = parse_public_key_pem(*pem);
  if (auto* error = std::get_if<SignerError>(&key)) {
    err << "verify-audit: invalid pubkey: " << error->text << "\n";
    return 2;
  }
  auto log = read_text(*log_path, io_error);
  if (!log) {
    err << "verify-audit: cannot read " << *log_path << ": " << io_error << "\n";
    return 2;
  }
  // Borrowed from `key`, which has to stay alive until the seal has been checked.
  EVP_PKEY* public_key = std::get<Pkey>(key).get();
  std::uint64_t verified = 0, failed = 0, unsigned_lines = 0, malformed = 0;
  std::vector<std::uint64_t> failure_lines;
  std::uint64_t number = 0;
  ChainCheck chain;
  for (std::string_view line : split_lines(*log)) {
    // Blank lines are counted here though not checked, so the reported numbers are the file's own,
    // from 1: a bad line after one blank line is reported as 2.
    ++number;
    if (is_blank(line)) continue;
    auto event = ostrel::json::parse_strict(line);
    const SignatureCheck check =
        event.ok() ? verify_audit_event_signature(*event, public_key) : SignatureCheck::kNotObject;
    // A line out of its place in the chain (one before it deleted, replayed, moved) or an unsigned
    // line amid chained ones fails, whatever its own signature says.
    const bool in_place = chain.keeps_chain(event.ok() ? *event : nlohmann::json());
    // Each failing line raises one counter and adds one number, so verified plus the size of
    // failure_lines is the number of lines checked.
    auto fail = [&](std::uint64_t& count) {
      ++count;
      failure_lines.push_back(number);
    };
    // Checked against a key, a line proves nothing unless it is signed: an unsigned one fails too
    // (a forged line, a log whose signatures were stripped).
    switch (check) {
      case SignatureCheck::kValid: in_place ? void(++verified) : fail(failed); break;
      case SignatureCheck::kInvalid: fail(failed); break;
      case SignatureCheck::kUnsigned: in_place ? fail(unsigned_lines) : fail(failed); break;
      default: fail(malformed); break;
    }
  }
  out << "verified: " << verified << "\n"
      << "failed:   " << failed << "\n"
      << "unsigned: " << unsigned_lines << "\n"
      << "malformed: " << malformed << "\n";
  if (!failure_lines.empty()) {
    out << "failure_lines: [";
    for (std::size_t i = 0; i < failure_lines.size(); ++i) out << (i ? ", " : "") << failure_lines[i];
    out << "]\n";
  }
  // Lines cut from the end leave an intact chain: only the seal shows them.
  const std::optional<std::string> end_problem =
      chain.started() ? unsealed_end(*log_path, chain, public_key) : std::nullopt;
  // Without the first test, an empty log would count as proven.
  const bool proven = verified > 0 && failure_lines.empty() && !end_problem;
  if (proven) {
    out << "result: verified\n";
  } else if (verified + failed + unsigned_lines + malformed == 0) {
    out << "result: not verified: the log holds no audit line\n";
  } else if (unsigned_lines > 0 && verified + failed + malformed == 0) {
    out << "result: not verified: the log is unsigned (it was written without a signing key; set "
           "OSTREL_MCP_AUDIT_SIGN_KEY for the sidecar to sign it)\n";
  } else if (failure_lines.empty() && end_problem) {
    // Reached only when the lines themselves are in order; when some of them fail, the result
    // below speaks of those and leaves the seal's problem out.
    out << "result: not verified: " << *end_problem << "\n";
  } else {
    out << "result: not verified: " << failure_lines.size() << " of " << verified + failure_lines.size()
        << " lines are altered, out of place, unsigned or unreadable\n";
  }
  return proven ? 0 : 3;
}

}  // namespace ostrel::mcp_sidecar::audit
