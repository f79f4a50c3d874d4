// The hygiene dialog's view of a repository's root ".gitignore" and ".gitattributes": their
// content, the lines worth adding, the stacks the root shows and the LFS facts; and saving both
// files whole. Each file is replaced atomically and never through a symbolic link, so a cloned
// link cannot make a save write outside the working tree.
#pragma once

#include <filesystem>
#include <string_view>

#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::hygiene {

// The attributes lines every repository is offered first, in this order.
inline constexpr std::string_view kAttributesBaseline[] = {"* text=auto", "*.sh text eol=lf", "*.bat text eol=crlf",
                                                           "*.ps1 text eol=crlf"};

// The snapshot, already in its protocol form; never fails (unreadable things read as empty).
gitclient::v1::GetRepoHygieneResponse get_repo_hygiene_snapshot(const std::filesystem::path& repo);

// Writes ".gitignore" then ".gitattributes" (trailing white space dropped, one final line feed when
// anything remains). A failed ".gitignore" write leaves ".gitattributes" unwritten. INTERNAL with
// the operating system's error text.
Result<> save_repo_hygiene_snapshot(const std::filesystem::path& repo, std::string_view gitignore,
                                    std::string_view gitattributes);

}  // namespace ostrel::git_core::hygiene
