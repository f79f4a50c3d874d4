#include "ostrel/common/encoding.h"

#include <cstdint>

namespace ostrel {
namespace {

constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

std::string encode_base64(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(v >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  std::uint32_t v = byte(i) << 16;
  if (rest == 2) v |= byte(i + 1) << 8;
  out += alphabet[(v >> 18) & 63];
  out += alphabet[(v >> 12) & 63];
  if (rest == 2) out += alphabet[(v >> 6) & 63];
  if (pad) out.append(3 - rest, '=');
  return out;
}

int sextet(char c, char c62, char c63) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == c62) return 62;
  if (c == c63) return 63;
  return -1;
}

// Unpadded text of sextets back to bytes (the caller has checked the length). `exact_tail`
// refuses bits of the last character that no byte holds.
Result<std::string> decode_sextets(std::string_view text, char c62, char c63, bool exact_tail) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int v = sextet(c, c62, c63);
    if (v < 0) return invalid_argument("invalid base64 text");
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  if (exact_tail && bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return invalid_argument("invalid base64 text");
  return out;
}

bool is_alnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

template <class Keep>
std::string percent_encode(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 15];
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string hex_encode(std::string_view bytes, HexCase letters) {
  const char* digits = letters == HexCase::upper ? kUpperHex : kLowerHex;
  // Written in place: the history listing turns every id of each page it serves into hex.
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = digits[b >> 4];
    out[2 * i + 1] = digits[b & 15];
  }
  return out;
}

bool is_full_object_id(std::string_view text) {
  return (text.size() == 40 || text.size() == 64) && text.find_first_not_of(kLowerHex) == std::string_view::npos;
}

std::string base64_encode(std::string_view bytes) { return encode_base64(bytes, kStandardAlphabet, true); }
std::string base64url_encode(std::string_view bytes) { return encode_base64(bytes, kUrlAlphabet, false); }

Result<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return invalid_argument("invalid base64 text");
  std::size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  return decode_sextets(text.substr(0, text.size() - pad), '+', '/', false);
}

Result<std::string> base64url_decode(std::string_view text) {
  if (text.size() % 4 == 1) return invalid_argument("invalid base64 text");
  return decode_sextets(text, '-', '_', true);
}

std::string percent_encode_segment(std::string_view text, SegmentDots dots) {
  const bool keep_dots = dots == SegmentDots::kept && text != "." && text != "..";
  return percent_encode(text, [&](unsigned char c) {
    return is_alnum(c) || c == '-' || c == '_' || c == '~' || (c == '.' && keep_dots);
  });
}

std::string percent_encode_alnum(std::string_view text) { return percent_encode(text, is_alnum); }

std::string form_encode(std::string_view text) {
  std::string out = percent_encode(
      text, [](unsigned char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '*' || c == ' '; });
  for (char& c : out)
    if (c == ' ') c = '+';
  return out;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus_is_space) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ostrel
