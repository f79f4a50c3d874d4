// Byte encodings that travel in texts: hexadecimal, base64 (standard and URL-safe) and
// percent-encoding of URL parts and form values, and the check of an object id's text. One owner, so that signatures,
// tokens, addresses and forms encode the same bytes the same way in every program.
#pragma once

#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel {

// Which letters hexadecimal digits above 9 are written with.
enum class HexCase {
  lower,  // object ids, digests, tokens
  upper,  // certificate pins, percent escapes
};

// Two hexadecimal digits a byte, the high half first.
std::string hex_encode(std::string_view bytes, HexCase letters = HexCase::lower);

// A full object id as git writes one: 40 (SHA-1) or 64 (SHA-256) lower-case hexadecimal digits.
bool is_full_object_id(std::string_view text);

// Standard base64 ("+", "/") with "=" padding.
std::string base64_encode(std::string_view bytes);
// The same padded form read back; INVALID_ARGUMENT "invalid base64 text" for a length that is not
// a multiple of four, a byte outside the alphabet, or padding anywhere but the last two places.
// Bits of the last character that no byte holds are ignored, as signing tools' readers do.
Result<std::string> base64_decode(std::string_view text);

// URL-safe base64 ("-", "_") without padding.
std::string base64url_encode(std::string_view bytes);
// The unpadded URL-safe form read back; INVALID_ARGUMENT "invalid base64 text" for a byte outside
// the alphabet, a length no encoding has, or stray bits in the last character (so that each
// value has exactly one text).
Result<std::string> base64url_decode(std::string_view text);

// What a path segment does with "." when percent-encoded. Servers resolve a segment that is "."
// or ".." as a dot-segment, so such a segment is always encoded whole; peers differ on whether a
// "." elsewhere stays.
enum class SegmentDots {
  kept,     // "v1.0" stays "v1.0"; only "." and ".." become "%2E" and "%2E%2E"
  encoded,  // every "." becomes "%2E"
};

// One path segment: ASCII letters, digits, "-", "_", "~" (and "." as `dots` says) stay; every
// other byte becomes %XX in upper-case hex.
std::string percent_encode_segment(std::string_view text, SegmentDots dots);
// Only ASCII letters and digits stay; every other byte becomes %XX (upper-case hex).
std::string percent_encode_alnum(std::string_view text);
// An application/x-www-form-urlencoded value: letters, digits, "-", ".", "_", "*" stay, space
// becomes "+", every other byte %XX (upper-case hex).
std::string form_encode(std::string_view text);

// %XX escapes decoded (either case of hex); an escape that is cut short or not hex is kept as
// written. With `plus_is_space` (form values), "+" reads as a space.
std::string percent_decode(std::string_view text, bool plus_is_space = false);

}  // namespace ostrel
