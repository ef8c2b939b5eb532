#include "shelf/records.h"

#include <gtest/gtest.h>

#include "shelf/filters.h"

namespace shelf {
namespace {

Record sample() {
  Record r;
  r.image = "/floppies/utils.img";
  r.imagesha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  r.label = "UTILS";
  r.path = "\\UTIL\\ARCS.ZIP";
  r.member = "READ \"ME\".TXT";
  r.name = "READ \"ME\".TXT";
  r.size = 1234;
  r.date = uint16_t((1993 - 1980) * 512 + 2 * 32 + 1);
  r.time = uint16_t(14 * 2048 + 3 * 32 + 29);
  r.attributes = 0x21;
  r.crc32 = 0x0000ABCD;
  r.comment = "a, b\r\nc";
  r.category = "Utilities";
  return r;
}

TEST(Records, JsonLine) {
  std::string out;
  jsonline(out, sample());
  EXPECT_EQ(out,
            "{\"image\":\"/floppies/utils.img\","
            "\"image_sha1\":\"da39a3ee5e6b4b0d3255bfef95601890afd80709\",\"label\":\"UTILS\","
            "\"path\":\"\\\\UTIL\\\\ARCS.ZIP\",\"member\":\"READ \\\"ME\\\".TXT\","
            "\"name\":\"READ \\\"ME\\\".TXT\",\"size\":1234,\"date\":\"1993-02-01\","
            "\"time\":\"14:03:58\",\"attributes\":\"RA\",\"crc32\":\"0000abcd\",\"md5\":null,"
            "\"sha1\":null,\"complete\":true,\"comment\":\"a, b\\r\\nc\","
            "\"category\":\"Utilities\",\"description\":null}\n");
}

TEST(Records, CsvRow) {
  std::string out;
  csvheader(out);
  csvrow(out, sample());
  EXPECT_EQ(out,
            "image,image_sha1,label,path,member,name,size,date,time,attributes,crc32,md5,sha1,"
            "complete,comment,category,description\r\n"
            "/floppies/utils.img,da39a3ee5e6b4b0d3255bfef95601890afd80709,UTILS,\\UTIL\\ARCS.ZIP,"
            "\"READ \"\"ME\"\".TXT\",\"READ \"\"ME\"\".TXT\",1234,1993-02-01,14:03:58,RA,0000abcd,"
            ",,true,\"a, b\r\nc\",Utilities,\r\n");
}

TEST(Records, JsonStringEscapes) {
  static const struct {
    const char* text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"tab\tback\\", "\"tab\\tback\\\\\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},    // UTF-8 passes
      {"bad\xE9!", "\"bad\xEF\xBF\xBD!\""},  // a lone byte becomes U+FFFD
      {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    std::string out;
    jsonstring(out, c.text);
    EXPECT_EQ(out, c.json) << c.text;
  }
}

TEST(Records, HumanLine) {
  Record r = sample();
  r.label = "";
  r.path = "\\UTIL\\A\x1b[2J.ZIP";
  std::string out;
  humanline(out, r, true);
  EXPECT_EQ(out,
            "/floppies/utils.img  \\UTIL\\A.[2J.ZIP > READ \"ME\".TXT  1234  1993-02-01  "
            "(no label)\n");
  r.member.reset();
  r.label = "CAF\xC3\x89";
  out.clear();
  humanline(out, r, false);
  EXPECT_EQ(out, "/floppies/utils.img  \\UTIL\\A.[2J.ZIP  1234  1993-02-01  CAF\x90\n");
  // U+009B is CSI to a UTF-8 terminal, as ESC [ is; a byte that is not UTF-8
  // in the host's path is no character at all.
  r.image =
      "/floppies/\xC2\x9B"
      "2J\x9B"
      "2J.img";
  r.path =
      "\\\xC2\x9B"
      "31mRED.TXT";
  r.label =
      "\xC2\x85"
      "CAF\xC3\x89";
  out.clear();
  humanline(out, r, true);
  EXPECT_EQ(out, "/floppies/.2J?2J.img  \\.31mRED.TXT  1234  1993-02-01  .CAF\xC3\x89\n");
}

TEST(Filters, ReadSelection) {
  Filters f;
  std::string message;
  bool json = false;
  std::vector<std::string> args = {
      "--json", "*.EXE",       "--size=100-200", "--after", "1990-01-31", "--before=1999-12-31",
      "--text", " wing  cmdr", "--disk",         "GAMES*",  "--hash",     "DA39A3EE",
      "--",     "--odd"};
  ASSERT_TRUE(readselection(args, f, message, [&](const std::vector<std::string>& a, size_t& i) {
    if (a[i] != "--json") return Took::no;
    json = true;
    return Took::yes;
  })) << message;
  EXPECT_TRUE(json);
  ASSERT_EQ(f.patterns.size(), 2u);
  EXPECT_EQ(f.patterns[0].name, "*");
  EXPECT_EQ(f.patterns[0].ext, "EXE");
  EXPECT_EQ(f.patterns[1].name, "--ODD");
  EXPECT_EQ(f.minsize, 100u);
  EXPECT_EQ(f.maxsize, 200u);
  EXPECT_EQ(f.after->packed(), (1990 - 1980) * 512 + 32 + 31);
  EXPECT_EQ(f.before->year, 1999);
  EXPECT_EQ(f.words, (std::vector<std::string>{"wing", "cmdr"}));
  EXPECT_EQ(f.disk, "GAMES*");
  EXPECT_EQ(f.hash, "da39a3ee");
}

TEST(Filters, BadValues) {
  static const std::vector<std::string> cases[] = {
      {"--size", "x"},
      {"--size", "10-"},
      {"--size", "20-10"},
      {"--size"},
      {"--after", "1990-2-3"},
      {"--before", "1990-02-30"},
      {"--after", "1900-02-29"},
      {"--hash", "abc"},
      {"--hash", "0123456g"},
      {"--hash", std::string(41, 'a')},
      {"--text", "  "},
      {"--disk="},
      {"--unknown"},
      {"-x"},
  };
  for (const auto& args : cases) {
    Filters f;
    std::string message;
    EXPECT_FALSE(readselection(args, f, message, [](const std::vector<std::string>&, size_t&) {
      return Took::no;
    })) << args[0];
    EXPECT_FALSE(message.empty()) << args[0];
  }
}

TEST(Filters, DiskMatch) {
  static const struct {
    const char* pattern;
    const char* label;
    const char* image;
    bool result;
  } cases[] = {
      {"UTILS", "UTILS      ", "/f/a.img", true},
      {"ut*", "UTILS", "/f/a.img", true},
      {"GAMES", "UTILS", "/f/a.img", false},
      {"/f/a.img", "", "/f/a.img", true},
      {"A.IMG", "", "/f/a.img", true},
      {"/f/*.img", "", "/f/sub/a.img", true},
      {"*.ima", "", "/f/a.img", false},
      {"a?img", "", "/f/a.img", true},
      {"f/a.img", "", "/f/a.img", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(diskmatch(c.pattern, c.label, c.image), c.result) << c.pattern << " " << c.image;
}

}  // namespace
}  // namespace shelf
