#include "base/failure_reason.h"

#include <array>
#include <cctype>
#include <initializer_list>
#include <string>

#include "ostrel/common/text.h"

namespace ostrel::git_core {
namespace {

struct ReasonWords {
  ErrorReason reason;
  std::initializer_list<std::string_view> phrases;
};

// Among phrases of several words, then among single words, the first entry with a phrase in the
// text wins: a refusal by policy before whatever the refused command said, conflicts before the
// files they touch, a worktree's taken branch before the bare "already exists".
const std::array<ReasonWords, 18>& reason_words() {
  static const std::array<ReasonWords, 18> kWords{{
      {ErrorReason::kPolicyBlocked,
       {"blocked by repository policy", "policy violation", "signed commits are required", "signed commit is required",
        "signed-off-by is required", "dco required", "requires dco", "unsigned merges are not allowed",
        "protected branch"}},
      {ErrorReason::kNotARepository,
       {"not a git repository", "repository not found", "failed to discover repository", "could not find repository",
        "could not find a repository", "invalid git repository"}},
      {ErrorReason::kMissingIdentity,
       {"author identity unknown", "committer identity unknown", "please tell me who you are",
        "unable to auto-detect email address", "user.email", "user.name"}},
      {ErrorReason::kSigningFailed,
       {"gpg failed to sign the data", "signing failed", "failed to write commit object", "no secret key",
        "secret key not available", "pinentry", "failed to sign"}},
      {ErrorReason::kNothingToCommit, {"nothing to commit", "no changes added to commit", "nothing added to commit"}},
      {ErrorReason::kHookFailed,
       {"hook declined", "pre-commit", "commit-msg", "prepare-commit-msg", "post-commit hook"}},
      {ErrorReason::kConflict,
       {"requires resolution", "conflict", "needs merge", "unmerged", "resolve your current index first"}},
      {ErrorReason::kPatchRejected,
       {"patch failed", "patch does not apply", "does not apply", "does not match index", "cannot apply binary patch",
        "failed to apply"}},
      {ErrorReason::kWouldOverwrite, {"would be overwritten", "overwritten by checkout"}},
      {ErrorReason::kTargetNotFound, {"unknown revision", "reference not found", "target not found"}},
      {ErrorReason::kNoUpstream, {"no upstream", "has no upstream branch", "no configured push destination"}},
      {ErrorReason::kAuthFailed,
       {"authentication failed", "permission denied", "unauthorized", "access denied", "could not read username",
        "could not authenticate", "publickey"}},
      {ErrorReason::kNetwork,
       {"could not resolve host", "failed to connect", "timed out", "unable to access", "network", "connection reset",
        "name or service not known"}},
      // A rejected push: "non-fast-forward" and "fetch first" from git, "not present locally" from
      // the remote's own refusal text; a merge or pull told to fast-forward only that cannot.
      {ErrorReason::kNonFastForward,
       {"has diverged", "diverged from", "non-fast-forward", "fetch first",
        "contains commits that are not present locally", "not possible to fast-forward", "cannot fast-forward",
        "not a fast-forward", "fast-forward only"}},
      {ErrorReason::kBranchInUse,
       {"checked out at", "cannot delete branch", "cannot rename the current branch", "cannot rename branch"}},
      {ErrorReason::kNotMerged, {"not fully merged"}},
      {ErrorReason::kWorktreeBusy,
       {"already locked", "contains modified or untracked files", "main working tree", "is locked", "is busy"}},
      {ErrorReason::kAlreadyExists, {"already exists", "a branch named", "a tag named", "destination path"}},
  }};
  return kWords;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The failure's text without what the caller named: the context a "WORD.CODE: <context> (<git's
// words>)" failure starts with (the repository's folder), quoted names ('topic', "v1") and the
// tab-indented file lists git prints. A branch called "unmerged" or a folder called "network" says
// nothing about why git failed. An apostrophe inside a word ("couldn't") quotes nothing.
std::string own_words(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  if (std::size_t colon = text.find(": "); colon != std::string_view::npos && colon > 0 &&
                                           text.substr(0, colon).find_first_of(" \n") == std::string_view::npos &&
                                           text.substr(0, colon).find('.') != std::string_view::npos) {
    std::size_t open = text.find(" (", colon + 2);
    if (open != std::string_view::npos && text.ends_with(')')) at = open + 1;
  }
  bool line_start = true;
  while (at < text.size()) {
    char c = text[at];
    if (line_start && c == '\t') {
      std::size_t end = text.find('\n', at);
      at = end == std::string_view::npos ? text.size() : end;
      continue;
    }
    line_start = c == '\n';
    if ((c == '\'' || c == '"') && (at == 0 || !is_word_char(text[at - 1]))) {
      std::size_t close = at + 1;
      while ((close = text.find(c, close)) != std::string_view::npos && close + 1 < text.size() &&
             is_word_char(text[close + 1]))
        ++close;
      if (close != std::string_view::npos) {
        out += ' ';
        at = close + 1;
        continue;
      }
    }
    out += c;
    ++at;
  }
  return out;
}

}  // namespace

ErrorReason git_failure_reason(std::string_view text) {
  if (text.empty()) return ErrorReason::kNone;
  const std::string lowered = ascii_lower(own_words(text));
  // Phrases of several words first: no reference name holds a space, so only git's words (and a
  // rare file name) can give them; a single word may still be a name git leaves unquoted ("The
  // current branch conflict has no upstream branch").
  for (bool several : {true, false})
    for (const auto& [reason, phrases] : reason_words())
      for (std::string_view phrase : phrases)
        if ((phrase.find(' ') != std::string_view::npos) == several && lowered.find(phrase) != std::string::npos)
          return reason;
  return ErrorReason::kNone;
}

Error with_git_reason(Error error) {
  if (error.reason == ErrorReason::kNone) error.reason = git_failure_reason(error.message);
  return error;
}

}  // namespace ostrel::git_core
