#include "ostrel/common/encoding.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cctype>

#include <random>
#include <string>
#include <vector>

namespace {

// OpenSSL's encoder is the oracle for the padded form; the URL-safe form is the same text with
// its two letters swapped and the padding dropped.
std::string openssl_base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TEST(EncodingBase64, AgreesWithOpensslAndReadsBackAtEveryTailLength) {
  std::mt19937 random(7);
  for (std::size_t size = 0; size < 70; ++size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    const std::string expected = openssl_base64(bytes);
    std::string url = expected;
    for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!url.empty() && url.back() == '=') url.pop_back();

    EXPECT_EQ(ostrel::base64_encode(bytes), expected) << size;
    EXPECT_EQ(ostrel::base64url_encode(bytes), url) << size;
    auto back = ostrel::base64_decode(expected);
    ASSERT_TRUE(back.ok()) << size;
    EXPECT_EQ(*back, bytes);
    auto url_back = ostrel::base64url_decode(url);
    ASSERT_TRUE(url_back.ok()) << size;
    EXPECT_EQ(*url_back, bytes);
  }
}

TEST(EncodingBase64, RefusesTextNoEncoderWrites) {
  struct Case {
    const char* text;
    bool url;
  };
  for (const Case& c : std::vector<Case>{
           {"QUJD=", false},   // length not a multiple of four
           {"QU=D", false},    // padding before a letter
           {"Q===", false},    // three padding characters
           {"QUJ-", false},    // URL letter in the standard form
           {"QUJD\n", false},  // line break
           {"QUJ/", true},     // standard letter in the URL form
           {"QUJDR", true},    // one character past a whole group: no byte count has it
           {"QR", true},       // "R" holds bits that no byte holds
           {"QUI=", true},     // padding in the unpadded form
       }) {
    auto decoded = c.url ? ostrel::base64url_decode(c.text) : ostrel::base64_decode(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_EQ(decoded.error().code, ostrel::ErrorCode::kInvalidArgument) << c.text;
    EXPECT_EQ(decoded.error().message, "invalid base64 text");
  }
  // The padded reader ignores the unused bits, as signing tools' readers do.
  auto lenient = ostrel::base64_decode("QR==");
  ASSERT_TRUE(lenient.ok());
  EXPECT_EQ(*lenient, "A");
}

TEST(EncodingPercent, EachRuleKeepsItsOwnCharacters) {
  struct Case {
    std::string text;
    std::string kept_dots;
    std::string encoded_dots;
    std::string alnum;
    std::string form;
  };
  for (const Case& c : std::vector<Case>{
           {"v1.0", "v1.0", "v1%2E0", "v1%2E0", "v1.0"},
           {".", "%2E", "%2E", "%2E", "."},
           {"..", "%2E%2E", "%2E%2E", "%2E%2E", ".."},
           {"...", "...", "%2E%2E%2E", "%2E%2E%2E", "..."},
           {"a b+c", "a%20b%2Bc", "a%20b%2Bc", "a%20b%2Bc", "a+b%2Bc"},
           {"-_~*", "-_~%2A", "-_~%2A", "%2D%5F%7E%2A", "-_%7E*"},
           {"group/sub", "group%2Fsub", "group%2Fsub", "group%2Fsub", "group%2Fsub"},
           {"\xC3\xA9\x01", "%C3%A9%01", "%C3%A9%01", "%C3%A9%01", "%C3%A9%01"},
       }) {
    EXPECT_EQ(ostrel::percent_encode_segment(c.text, ostrel::SegmentDots::kept), c.kept_dots) << c.text;
    EXPECT_EQ(ostrel::percent_encode_segment(c.text, ostrel::SegmentDots::encoded), c.encoded_dots) << c.text;
    EXPECT_EQ(ostrel::percent_encode_alnum(c.text), c.alnum) << c.text;
    EXPECT_EQ(ostrel::form_encode(c.text), c.form) << c.text;
    EXPECT_EQ(ostrel::percent_decode(c.kept_dots), c.text);
    EXPECT_EQ(ostrel::percent_decode(c.form, true), c.text);
  }
}

TEST(EncodingPercent, DecodingKeepsEscapesThatAreNotWhole) {
  struct Case {
    std::string text;
    bool plus_is_space;
    std::string decoded;
  };
  for (const Case& c : std::vector<Case>{
           {"%41%62", false, "Ab"},
           {"%4", false, "%4"},
           {"%", false, "%"},
           {"100%", false, "100%"},
           {"%zz%41", false, "%zzA"},
           {"a+b", false, "a+b"},
           {"a+b%2B", true, "a b+"},
           {"%00", false, std::string(1, '\0')},
       }) {
    EXPECT_EQ(ostrel::percent_decode(c.text, c.plus_is_space), c.decoded) << c.text;
  }
}

// OpenSSL's own hex writer (upper-case, colon-free with the separator turned off) is the oracle.
TEST(HexEncode, EveryByteBothCasesAsOpenSslWritesThem) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  std::string expected_upper(2 * bytes.size() + 1, '\0');
  std::size_t written = 0;
  ASSERT_EQ(OPENSSL_buf2hexstr_ex(expected_upper.data(), expected_upper.size(), &written,
                                  reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), '\0'),
            1);
  expected_upper.resize(written - 1);
  EXPECT_EQ(ostrel::hex_encode(bytes, ostrel::HexCase::upper), expected_upper);
  std::string expected_lower = expected_upper;
  for (char& c : expected_lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ostrel::hex_encode(bytes), expected_lower);
  EXPECT_EQ(ostrel::hex_encode(""), "");
}

TEST(IsFullObjectId, OnlyWholeLowerCaseIdsOfEitherHash) {
  const std::string sha1(40, 'a'), sha256(64, '0');
  struct Case {
    std::string text;
    bool id;
  };
  const Case cases[] = {
      {sha1, true},
      {sha256, true},
      {"0123456789abcdef0123456789abcdef01234567", true},
      {std::string(39, 'a'), false},  // abbreviated
      {std::string(41, 'a'), false},
      {"0123456789ABCDEF0123456789abcdef01234567", false},  // git writes ids in lower case
      {std::string(39, 'a') + "g", false},
      {std::string(39, 'a') + '\0', false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ostrel::is_full_object_id(c.text), c.id) << c.text;
}

}  // namespace
