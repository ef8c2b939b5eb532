// The walk as a second consumer sees it: the order of the sink's calls, the
// hidden entries it asks for, and a heap model left untouched.
#include "scan/sink.h"

#include "scan/filedirx.h"
#include "scan/testing.h"

namespace scan {
namespace {

using platform::kAttrHidden;
using platform::kAttrSystem;
using platform::memdir;
using platform::memfile;
using V = std::vector<std::string>;

class Recorder : public UnlimitedSink {
 public:
  explicit Recorder(bool hidden) : hidden_(hidden) {}
  Added file(const Found& f, std::string_view path) override {
    calls.push_back("file " + std::string(path) + " " + std::to_string(f.attr));
    return Added::ok;
  }
  Added member(const Found& f, const MemberFound& m) override {
    std::string p =
        m.packing ? m.packing->method == Packing::Method::stored ? " stored" : " packed" : "";
    calls.push_back("member " + std::string(f.name.name) + "." + f.name.ext + " " +
                    std::string(m.path) + p +
                    (m.packing ? " @" + std::to_string(m.packing->offset) : ""));
    return Added::ok;
  }
  Added subdir(std::string_view path) override {
    calls.push_back("subdir " + std::string(path));
    return Added::ok;
  }
  void line(std::string_view text) override { calls.push_back("line " + std::string(text)); }
  bool hidden() override { return hidden_; }

  V calls;

 private:
  bool hidden_;
};

class Sink : public ScanTest {};

TEST_F(Sink, CallsComeInTheOrderTheHeaderGives) {
  std::string tools = arcmember("M1.COM", "abc", 3) + arcmember("M2", "xy", 9, 0, 0, 8) + kArcEnd;
  insert({disk("WORK", {
                           memfile("A.TXT", "1"),
                           memfile("TOOLS.ARC", tools),
                           memfile("IO.SYS", "", 0, 0, kAttrHidden | kAttrSystem),
                           memdir("GAMES", {memfile("G.DAT", "g"), memdir("ARCADE", {})}),
                           memdir("HIDE", {memfile("H.TXT", "")}, kAttrHidden),
                       })});
  static const struct {
    bool hidden;
    V calls;
  } cases[] = {
      {false,
       {"file A:\\A.TXT 32", "file A:\\TOOLS.ARC 32", "member M1.COM M1.COM stored @29",
        "member M2. M2 packed @61", "subdir \\GAMES", "file A:\\GAMES\\G.DAT 32",
        "subdir \\GAMES\\ARCADE", "line No files found in A:\\GAMES\\ARCADE\\*.*\n"}},
      {true,
       {"file A:\\A.TXT 32", "file A:\\TOOLS.ARC 32", "member M1.COM M1.COM stored @29",
        "member M2. M2 packed @61", "file A:\\IO.SYS 6", "subdir \\GAMES",
        "file A:\\GAMES\\G.DAT 32", "subdir \\GAMES\\ARCADE",
        "line No files found in A:\\GAMES\\ARCADE\\*.*\n", "subdir \\HIDE",
        "file A:\\HIDE\\H.TXT 32"}},
  };
  for (const auto& c : cases) {
    Recorder r(c.hidden);
    uint32_t before = platform::coreleft();
    tavofl(drives, r, "A:\\");
    EXPECT_EQ(r.calls, c.calls) << "hidden " << c.hidden;
    EXPECT_EQ(platform::coreleft(), before) << "the heap model was used";
  }
}

}  // namespace
}  // namespace scan
