// The protocol's wire rules, checked on exact bytes.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <cmath>
#include <limits>

#include "ostrel/proto/enums.h"
#include "ostrel/proto/gitclient.h"
#include "ostrel/proto/wire.h"

namespace v1 = gitclient::v1;
using ostrel::wire::decode;
using ostrel::wire::encode;

namespace {

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

template <class M>
std::string decode_error(const std::string& in) {
  M msg;
  auto err = decode(in, msg);
  return err ? err->text() : std::string("ok");
}

const std::string kPrefix = "failed to decode Protobuf message: ";

}  // namespace

TEST(WireEncode, GoldenBytes) {
  v1::StatusRequest absent;
  EXPECT_EQ(encode(absent), "");
  v1::StatusRequest empty_id;
  empty_id.mutable_repo_id();
  EXPECT_EQ(encode(empty_id), bytes({10, 0}));

  v1::FileChange negative;
  negative.set_change(static_cast<v1::FileChangeKind>(-1));
  EXPECT_EQ(encode(negative), bytes({16, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1}));

  v1::CloneRequest list;
  for (const char* p : {"a", "", "b"}) list.add_sparse_patterns(p);
  EXPECT_EQ(encode(list), bytes({42, 1, 'a', 42, 0, 42, 1, 'b'}));

  v1::FileResult packed;
  packed.add_match_indices(1);
  packed.add_match_indices(300);
  EXPECT_EQ(encode(packed), bytes({18, 3, 1, 0xAC, 0x02}));
}

TEST(WireEncode, FloatsFollowImplicitPresence) {
  v1::AiConfigRequest m;
  m.set_temperature(0.0f);
  EXPECT_EQ(encode(m), "");
  m.set_temperature(-0.0f);
  EXPECT_EQ(encode(m), "") << "-0.0 must not be written";
  m.set_temperature(std::numeric_limits<float>::quiet_NaN());
  std::string nan = encode(m);
  ASSERT_EQ(nan.size(), 5u);
  EXPECT_EQ(nan[0], 37);

  // Nested: a -0.0 deep inside a message is dropped as well, and the original is untouched.
  v1::GenerateResolutionResponse outer;
  ASSERT_NO_FATAL_FAILURE(outer.set_confidence(-0.0f));
  EXPECT_EQ(encode(outer), "");
  EXPECT_TRUE(std::signbit(outer.confidence()));
}

struct DecodeCase {
  const char* name;
  std::string input;
  std::string expected;  // "ok" or the full error text without the common prefix
};

TEST(WireDecode, ErrorTexts) {
  const std::vector<DecodeCase> cases = {
      {"field number 0", bytes({0}), "invalid tag value: 0"},
      {"key above u32", bytes({0x80, 0x80, 0x80, 0x80, 0x10}), "invalid key value: 4294967296"},
      {"wire type 6", bytes({0x0e}), "invalid wire type value: 6"},
      {"wire type 7", bytes({0x0f}), "invalid wire type value: 7"},
      {"message sent as varint", bytes({8, 1}),
       "StatusRequest.repo_id: invalid wire type: Varint (expected LengthDelimited)"},
      {"nested string not utf-8", bytes({10, 3, 10, 1, 0xff}),
       "RepoId.value: StatusRequest.repo_id: invalid string value: data is not UTF-8 encoded"},
      {"length beyond input", bytes({10, 5, 10}), "StatusRequest.repo_id: buffer underflow"},
      {"record past nested end", bytes({10, 2, 10, 5, 'a', 'b', 'c', 'd', 'e'}),
       "StatusRequest.repo_id: delimited length exceeded"},
      {"lone end group", bytes({0x2c}), "unexpected end group tag"},
      {"mismatched end group", bytes({0x2b, 0x34}), "unexpected end group tag"},
      {"unterminated group", bytes({0x2b}), "invalid varint"},
      {"truncated key", bytes({0x80}), "invalid varint"},
      {"eleven byte varint", bytes({0x28, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}),
       "invalid varint"},
      {"unknown fields of every kind",
       bytes({0x28, 1, 0x31, 1, 2, 3, 4, 5, 6, 7, 8, 0x3a, 1, 'x', 0x45, 1, 2, 3, 4, 0x4b, 0x50, 1, 0x4c, 10, 0}),
       "ok"},
      {"unknown fixed32 cut off", bytes({0x45, 1, 2}), "buffer underflow"},
  };
  for (const auto& c : cases) {
    std::string want = c.expected == "ok" ? "ok" : kPrefix + c.expected;
    EXPECT_EQ(decode_error<v1::StatusRequest>(c.input), want) << c.name;
  }
}

TEST(WireDecode, FieldKindsAndNames) {
  // A varint that runs off the end inside a known scalar names the field.
  EXPECT_EQ(decode_error<v1::StatusUpdate>(bytes({16, 0xff})), kPrefix + "StatusUpdate.seq: invalid varint");
  // A float field cut off.
  EXPECT_EQ(decode_error<v1::AiConfigRequest>(bytes({37, 0, 0})),
            kPrefix + "AiConfigRequest.temperature: buffer underflow");
  // A oneof member reports the oneof's name.
  EXPECT_EQ(decode_error<v1::SearchResult>(bytes({10, 3, 10, 1, 0xc3})),
            kPrefix + "FileResult.path: SearchResult.result_type: invalid string value: data is not UTF-8 encoded");
  // A field-less message validates keys and skips everything else.
  EXPECT_EQ(decode_error<v1::StageResponse>(bytes({8, 1, 18, 0})), "ok");
  EXPECT_EQ(decode_error<v1::StageResponse>(bytes({8, 1, 0})), kPrefix + "invalid tag value: 0");
}

TEST(WireDecode, ValuesFollowTheRules) {
  v1::FileChange fc;
  // bool as varint 2 is true; int32 above 2^31-1 keeps its low 32 bits.
  ASSERT_FALSE(decode(bytes({0x30, 2, 0x40, 0x85, 0x80, 0x80, 0x80, 0x08}), fc));
  EXPECT_TRUE(fc.tracked());
  EXPECT_EQ(fc.additions(), std::numeric_limits<int32_t>::min() + 5);

  // Two records of one message field merge; unknown fields vanish on re-encode.
  v1::StatusUpdate su;
  ASSERT_FALSE(decode(bytes({10, 3, 10, 1, 'a', 0x78, 7, 10, 0, 34, 1, 'h'}), su));
  EXPECT_TRUE(su.has_repo_id());
  EXPECT_EQ(su.repo_id().value(), "a");
  EXPECT_EQ(encode(su), bytes({10, 3, 10, 1, 'a', 34, 1, 'h'}));

  // Packed and one-per-record forms of the repeated scalar mix, in order.
  v1::FileResult fr;
  ASSERT_FALSE(decode(bytes({18, 2, 1, 2, 16, 3, 18, 1, 4}), fr));
  EXPECT_EQ(std::vector<uint32_t>(fr.match_indices().begin(), fr.match_indices().end()),
            (std::vector<uint32_t>{1, 2, 3, 4}));

  // An absent message field and an empty one stay apart.
  v1::StatusRequest a, b;
  ASSERT_FALSE(decode("", a));
  ASSERT_FALSE(decode(bytes({10, 0}), b));
  EXPECT_FALSE(a.has_repo_id());
  EXPECT_TRUE(b.has_repo_id());
}

// Keys and lengths may be written in more bytes than they need (up to ten): each form reads as
// the plain one, whatever the message level, also beside an unknown field with such a key.
TEST(WireDecode, PaddedKeysAndLengthsReadAsPlainOnes) {
  const struct {
    const char* what;
    std::string in;
  } cases[] = {
      {"key of six bytes", bytes({0x8a, 0x80, 0x80, 0x80, 0x80, 0x00, 3, 10, 1, 'a'})},
      {"key of ten bytes", bytes({0x8a, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 3, 10, 1, 'a'})},
      {"length of six bytes", bytes({10, 0x83, 0x80, 0x80, 0x80, 0x80, 0x00, 10, 1, 'a'})},
      {"nested key", bytes({10, 8, 0x8a, 0x80, 0x80, 0x80, 0x80, 0x00, 1, 'a'})},
      {"nested length", bytes({10, 8, 10, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 'a'})},
      {"unknown field first", bytes({0xfa, 0x86, 0xfa, 0xfa, 0x86, 0x00, 0, 10, 3, 10, 1, 'a'})},
  };
  for (const auto& c : cases) {
    v1::StatusUpdate su;
    const auto error = decode(c.in, su);
    ASSERT_FALSE(error) << c.what << ": " << error->text();
    EXPECT_EQ(su.repo_id().value(), "a") << c.what;
    EXPECT_EQ(encode(su), bytes({10, 3, 10, 1, 'a'})) << c.what;
  }
}

namespace {

// The protocol has no self-nesting message, so the depth budget is checked on a schema of our own.
const google::protobuf::Descriptor* node_descriptor(google::protobuf::DescriptorPool& pool) {
  google::protobuf::FileDescriptorProto file;
  file.set_name("node.proto");
  file.set_syntax("proto3");
  auto* msg = file.add_message_type();
  msg->set_name("Node");
  auto* f = msg->add_field();
  f->set_name("child");
  f->set_number(1);
  f->set_type(google::protobuf::FieldDescriptorProto::TYPE_MESSAGE);
  f->set_type_name(".Node");
  f->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
  return pool.BuildFile(file)->message_type(0);
}

std::string nested(int levels) {
  std::string inner;
  for (int i = 0; i < levels; ++i) {
    std::string outer;
    outer.push_back(10);
    std::size_t n = inner.size();
    do {
      unsigned char b = n & 0x7f;
      n >>= 7;
      outer.push_back(static_cast<char>(n ? b | 0x80 : b));
    } while (n);
    inner = outer + inner;
  }
  return inner;
}

std::string nested_groups(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s.push_back(0x2b);  // field 5, start group
  for (int i = 0; i < levels; ++i) s.push_back(0x2c);  // field 5, end group
  return s;
}

}  // namespace

TEST(WireDecode, NestingLimitIsOneHundredLevels) {
  google::protobuf::DescriptorPool pool;
  const auto* node = node_descriptor(pool);
  EXPECT_FALSE(ostrel::wire::check(*node, nested(100)).error);
  auto err = ostrel::wire::check(*node, nested(101)).error;
  ASSERT_TRUE(err);
  EXPECT_EQ(err->description, "recursion limit reached");
  EXPECT_EQ(err->path.size(), 101u);  // the failing field and each enclosing one

  // Groups skipped as unknown fields spend the same budget.
  EXPECT_FALSE(ostrel::wire::check(*v1::StatusRequest::descriptor(), nested_groups(100)).error);
  EXPECT_EQ(decode_error<v1::StatusRequest>(nested_groups(101)), kPrefix + "recursion limit reached");
}

TEST(Enums, CheckedConversion) {
  using ostrel::proto::enum_from_int;
  EXPECT_TRUE(enum_from_int<v1::Forge>(5));
  EXPECT_FALSE(enum_from_int<v1::Forge>(6));
  EXPECT_FALSE(enum_from_int<v1::ConflictOperation>(5));
  EXPECT_TRUE(enum_from_int<v1::HookKind>(99));
  EXPECT_FALSE(enum_from_int<v1::HookKind>(100));
  EXPECT_FALSE(enum_from_int<v1::HookKind>(-1));
  EXPECT_EQ(ostrel::proto::value_name(v1::CONFLICT_OPERATION_CHERRY_PICK), "CherryPick");
  EXPECT_EQ(ostrel::proto::value_name(v1::RESET_MODE_HARD), "Hard");
  EXPECT_EQ(ostrel::proto::value_name(static_cast<v1::ResetMode>(9)), "");
}
