#pragma once
// Language guess from a file's path and its new text: mode line, interpreter line, "<?hh",
// Objective-C header markers, file-name patterns, then an XML declaration.
#include <optional>
#include <string_view>

#include "parse/language.h"

namespace structural_diff {

std::optional<Language> guess(std::string_view path, std::string_view text);

// The single tests, exposed for the tests of their edge cases.
std::optional<Language> from_emacs_mode_header(std::string_view text);
std::optional<Language> from_shebang(std::string_view text);
std::optional<Language> from_file_name(std::string_view path);

}  // namespace structural_diff
