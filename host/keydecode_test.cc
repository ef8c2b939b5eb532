#include "host/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Decodes all keys of a byte string; a "|" stands for a pause longer than the
// ESC wait, shorter than the wait inside a sequence (the next read brings the rest).
std::vector<Key> decodeall(const std::string& bytes) {
  size_t pos = 0;
  ByteSource next = [&](int timeoutms) -> int {
    if (pos < bytes.size() && bytes[pos] == '|') {
      if (timeoutms >= 0 && timeoutms <= kEscPauseMs) return -1;
      pos++;
    }
    if (pos >= bytes.size()) return timeoutms >= 0 ? -1 : -2;
    return static_cast<unsigned char>(bytes[pos++]);
  };
  KeyDecoder decoder(next);
  std::vector<Key> keys;
  while (auto k = decoder.next()) keys.push_back(*k);
  return keys;
}

TEST(Keydecode, Sequences) {
  static const struct {
    const char* bytes;
    Key key;
  } cases[] = {
      {"a", 0x1E61},
      {"A", 0x1E41},
      {"\r", 0x1C0D},
      {"\n", 0x1C0D},
      {"\x7f", 0x0E08},
      {"\x08", 0x0E08},
      {"\x03", 0x2E03},
      {"\x1b[A", 0x4800},
      {"\x1b[B", 0x5000},
      {"\x1b[C", 0x4D00},
      {"\x1b[D", 0x4B00},
      {"\x1bOA", 0x4800},
      {"\x1b[H", 0x4700},
      {"\x1b[F", 0x4F00},
      {"\x1b[1~", 0x4700},
      {"\x1b[4~", 0x4F00},
      {"\x1b[2~", 0x5200},
      {"\x1b[3~", 0x5300},
      {"\x1b[5~", 0x4900},
      {"\x1b[6~", 0x5100},
      {"\x1bOP", 0x3B00},
      {"\x1bOS", 0x3E00},
      {"\x1b[11~", 0x3B00},
      {"\x1b[15~", 0x3F00},
      {"\x1b[17~", 0x4000},
      {"\x1b[21~", 0x4400},
      {"\x1b[[A", 0x3B00},
      {"\x1b[[E", 0x3F00},
      {"\x1b[1;5D", 0x7300},
      {"\x1b[1;5C", 0x7400},
      {"\x1bOd", 0x7300},
      {"\x1b"
       "b",
       0x3000},
      {"\x1b"
       "B",
       0x3000},
      {"\x1bq", 0x1000},
      {"\x1bO", 0x1800},  // Alt+Shift+O: nothing follows, so no SS3 sequence
      {"\x1b|", 0x011B},
      {"\xc3\xa9", 0x0082},
      {"\xe2\x96\x91", 0x00B0},
      {"\xe2\x82\xac", 0x0000},
  };
  for (const auto& c : cases) {
    auto keys = decodeall(c.bytes);
    ASSERT_EQ(keys.size(), 1u) << "bytes " << c.bytes;
    EXPECT_EQ(keys[0], c.key) << "bytes " << c.bytes;
  }
}

TEST(Keydecode, LoneEscThenKey) {
  auto keys = decodeall("\x1b|x");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], 0x011B);
  EXPECT_EQ(keys[1], 0x2D78);
}

// A sequence that reaches the program in pieces is still one key.
TEST(Keydecode, SplitAcrossReads) {
  static const struct {
    const char* bytes;
    Key key;
  } cases[] = {
      {"\x1b[|1|5|~", 0x3F00},    {"\x1b[2|1~", 0x4400}, {"\x1bO|P", 0x3B00},
      {"\x1b[1;|5D", 0x7300},     {"\x1b[|[A", 0x3B00},  {"\xc3|\xa9", 0x0082},
      {"\xe2|\x96|\x91", 0x00B0},
  };
  for (const auto& c : cases) {
    auto keys = decodeall(c.bytes);
    ASSERT_EQ(keys.size(), 1u) << "bytes " << c.bytes;
    EXPECT_EQ(keys[0], c.key) << "bytes " << c.bytes;
  }
}

// A broken UTF-8 sequence is one key without a meaning; the byte that broke
// it starts the next key.
TEST(Keydecode, BrokenCharacterKeepsTheNextKey) {
  static const struct {
    const char* bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"\xc3(", {0x0000, 0x0A28}},
      {"\xe2\x96x", {0x0000, 0x2D78}},
      {"\xf0\x9f\x98\r", {0x0000, 0x1C0D}},
      {"\xc3\x1b[A", {0x0000, 0x4800}},
      {"\xc3\xc3\xa9", {0x0000, 0x0082}},
      {"\xe2|x", {0x0000, 0x2D78}},
      {"\xa9x", {0x0000, 0x2D78}},  // a lone continuation byte
      {"\xf8x", {0x0000, 0x2D78}},  // no lead byte at all
      {"\xc3", {0x0000}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeall(c.bytes), c.keys) << "bytes " << c.bytes;
}

// A byte that cannot be part of a CSI or SS3 sequence (ESC, a control
// character, one beyond ASCII) ends it and starts the next key.
TEST(Keydecode, BrokenSequenceKeepsTheNextKey) {
  static const struct {
    const char* bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"\x1b[1\x1b[A", {0x0000, 0x4800}},  {"\x1b[1;5\r", {0x0000, 0x1C0D}},
      {"\x1b[\xc3\xa9", {0x0000, 0x0082}}, {"\x1b[[\x1b[B", {0x0000, 0x5000}},
      {"\x1bO\x03", {0x0000, 0x2E03}},     {"\x1b[1;5C", {0x7400}},  // whole ones stay as they were
  };
  for (const auto& c : cases) EXPECT_EQ(decodeall(c.bytes), c.keys) << "bytes " << c.bytes;
}

TEST(Keydecode, EndOfInputEndsTheKeys) {
  EXPECT_TRUE(decodeall("").empty());
}

}  // namespace
}  // namespace platform
