#include "dos/textio.h"

#include <gtest/gtest.h>

#include <random>

#include "testing/memfiles.h"

namespace platform {
namespace {

// The rule written out plainly, a byte at a time, as the oracle of the
// buffered reader: at most n bytes, each reduced to 7 bits, up to a newline.
bool plaingetln(std::string& buf, int n, InStream& in) {
  buf.clear();
  for (int i = 0; i < n; i++) {
    int c = in.getc();
    if (c < 0) return false;
    c &= 0x7F;
    if (c == '\n') return true;
    if (i < n - 1) buf += char(c);
  }
  return true;
}

// BufIn::getln must read exactly as the plain rule, whatever the
// buffer size and wherever a line crosses a block.
TEST(BufIn, GetlnReadsAsTheConsoleRoutine) {
  static const struct {
    const char* bytes;
    int n;
  } cases[] = {
      {"DORNAVIK\n3.0\n", 9},
      {"DORNAVIKX\n", 9},
      {"0123456789\nrest", 9},
      {"abc", 9},
      {"", 9},
      {"\n\n\n", 2},
      {"a\x8A"
       "b\n",
       9},
      {"\xC1\xC2\n", 9},
      {"cr\r\n", 9},
      {"12345678", 9},
      {"1234567\n", 9},
      {"x\ny", 1},
  };
  for (const auto& c : cases) {
    for (size_t bufsize : {1, 2, 3, 7, 64}) {
      SCOPED_TRACE(testing::Message() << c.bytes << " n=" << c.n << " buffer " << bufsize);
      auto plain = readstring(c.bytes);
      auto buffered = readstring(c.bytes);
      BufIn in(*buffered, bufsize);
      for (int line = 0; line < 4; line++) {
        std::string want, got;
        bool a = plaingetln(want, c.n, *plain);
        bool b = in.getln(got, c.n);
        EXPECT_EQ(a, b);
        EXPECT_EQ(want, got);
      }
    }
  }
}

// Random bytes, len below 400: one in `odds` is drawn from the alphabet, the
// rest are lower-case letters.
template <size_t N>
std::string randombytes(std::mt19937& rng, unsigned odds, const unsigned char (&alphabet)[N]) {
  std::string bytes;
  size_t len = rng() % 400;
  for (size_t i = 0; i < len; i++)
    bytes += char(rng() % odds ? 'a' + rng() % 26 : alphabet[rng() % N]);
  return bytes;
}

// Reads bytes to the end through the byte-at-a-time model and through BufIn's
// read at every buffer size; both must give the same lines and the same end.
template <typename Model, typename Read>
void samelines(const std::string& bytes, int round, std::initializer_list<int> lengths,
               std::initializer_list<size_t> bufsizes, Model model, Read read) {
  for (int n : lengths) {
    for (size_t bufsize : bufsizes) {
      SCOPED_TRACE(testing::Message() << "round " << round << " n=" << n << " buffer " << bufsize);
      auto plain = readstring(bytes);
      auto buffered = readstring(bytes);
      BufIn in(*buffered, bufsize);
      for (;;) {
        std::string want, got;
        bool a = model(want, n, *plain);
        bool b = read(in, got, n);
        ASSERT_EQ(a, b);
        ASSERT_EQ(want, got);
        if (!a) break;
      }
    }
  }
}

// The line reader scans eight bytes at a time: lines of every length around
// that width, newlines (0Ah and 8Ah) at every place in a word and high bytes
// must read exactly as the byte-at-a-time console routine reads them.
TEST(BufIn, GetlnMatchesTheConsoleRoutineOnRandomLines) {
  std::mt19937 rng(7);
  const unsigned char alphabet[] = {'a', 'Z', '\n', 0x8A, 0xFF, 0x80, 0x0D, 0x7F, 0x0A | 0x80, 0};
  for (int round = 0; round < 200 && !HasFatalFailure(); round++) {
    samelines(
        randombytes(rng, 4, alphabet), round, {1, 2, 8, 9, 16, 17, 255},
        {size_t(1), size_t(5), size_t(8), size_t(13), size_t(1) << 16},
        [](std::string& line, int n, InStream& in) { return plaingetln(line, n, in); },
        [](BufIn& in, std::string& line, int n) { return in.getln(line, n); });
  }
}

// gettext keeps every byte and ends a line only at 0Ah; the length rule is getln's.
bool textmodel(std::string& line, int n, InStream& in) {
  line.clear();
  for (int i = 0; i < n; i++) {
    int c = in.getc();
    if (c < 0) return false;
    if (c == '\n') return true;
    if (i < n - 1) line += char(c);
  }
  return true;
}

TEST(BufIn, GettextKeepsEveryByte) {
  std::mt19937 rng(11);
  const unsigned char alphabet[] = {'\n', 0x8A, 0xFF, 0x80, 0x82, 0x0D, 0x7F, 0};
  for (int round = 0; round < 200 && !HasFatalFailure(); round++) {
    samelines(randombytes(rng, 3, alphabet), round, {1, 2, 9, 255},
              {size_t(1), size_t(5), size_t(8), size_t(1) << 16}, textmodel,
              [](BufIn& in, std::string& line, int n) { return in.gettext(line, n); });
  }
}

TEST(BufIn, WordsAndBlocks) {
  auto s =
      readstring(std::string("\x34\x12\xFF\xFF"
                             "abcde\x01",
                             10));
  BufIn in(*s, 3);
  EXPECT_EQ(in.get16(), 0x1234);
  EXPECT_EQ(in.get16(), 0xFFFF);
  char buf[8];
  EXPECT_EQ(in.read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "abcde");
  EXPECT_EQ(in.get16(), -1);  // one byte short
  EXPECT_EQ(in.getc(), -1);
}

class FailingOut : public OutStream {
 public:
  int failat, calls = 0;
  std::string bytes;
  explicit FailingOut(int n) : failat(n) {}
  bool write(const void* p, size_t n) override {
    if (++calls >= failat) return false;
    bytes.append(static_cast<const char*>(p), n);
    return true;
  }
  bool close() override { return true; }
};

TEST(BufOut, StopsAtTheFirstFailedWrite) {
  FailingOut sink(2);
  BufOut out(sink, 4);
  EXPECT_TRUE(out.write("abcd"));  // the first block goes out
  EXPECT_TRUE(out.write("ef"));
  EXPECT_FALSE(out.flush());  // the second does not
  EXPECT_FALSE(out.putln("more"));
  EXPECT_FALSE(out.flush());
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(sink.bytes, "abcd");
  EXPECT_EQ(sink.calls, 2);
}

TEST(Getln, LinesAndLimits) {
  auto in = readstring("12345678\n1234567890\nlast");
  BufIn lines(*in);
  std::string buf;
  ASSERT_TRUE(lines.getln(buf, 9));
  EXPECT_EQ(buf, "12345678");
  ASSERT_TRUE(lines.getln(buf, 9));
  EXPECT_EQ(buf, "12345678");  // the 9th is lost
  ASSERT_TRUE(lines.getln(buf, 9));
  EXPECT_EQ(buf, "0");
  EXPECT_FALSE(lines.getln(buf, 9));  // a last line without a newline
  auto hi = readstring("\xC1\xE2\n");
  BufIn high(*hi);
  ASSERT_TRUE(high.getln(buf, 9));
  EXPECT_EQ(buf, "Ab");  // 7 bits
}

TEST(Putln, WritesTheNewline) {
  StringOut out;
  BufOut lines(out);
  EXPECT_TRUE(lines.putln("3.0"));
  EXPECT_TRUE(lines.flush());
  EXPECT_EQ(out.bytes, "3.0\n");
}

}  // namespace
}  // namespace platform
