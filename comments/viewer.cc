#include "comments/viewer.h"

#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "console/conio.h"
#include "console/screen.h"
#include "dos/core.h"
#include "dos/textio.h"
#include "scan/filedirx.h"
#include "scan/names.h"

namespace comments {

using catalogue::cat;
using platform::Console;

namespace {

constexpr platform::Key kF10 = 0x4400;
constexpr int kLine = 80;                    // the path and line buffer
constexpr unsigned kTop = 14, kBottom = 22;  // the window, rows counted from 0
constexpr int kPage = 9;

// "Hit any key": one whole key, so that the scan code of a function or cursor
// key is not left over for the next DOS read of the menu. Ctrl-C is the break
// key here as in a DOS read, without DOS's "^C" and new line: on row 24 they
// would scroll the editor's screen, whose labels are drawn only once.
void anykey(Console& con) {
  while (platform::keychar(con.bioskey()) == 0x03) Console::breakflag = 1;
}

// A drive's note in lines of the window's width less one, broken at a blank
// where there is one: the end of a note often names what was wrong.
std::vector<std::string> wrap(std::string text) {
  constexpr size_t kWidth = 79;
  std::vector<std::string> lines;
  while (text.size() > kWidth) {
    size_t cut = text.rfind(' ', kWidth);
    if (cut == std::string::npos || cut == 0) cut = kWidth;
    lines.push_back(text.substr(0, cut));
    text.erase(0, text[cut] == ' ' ? cut + 1 : cut);
  }
  lines.push_back(text);
  return lines;
}

// While the viewer runs, what the drive has to say (a missing image, a damaged
// disk) goes into the window, which the editor redraws afterwards, and not over
// the lines being edited.
class DriveTalk {
 public:
  explicit DriveTalk(platform::Dos& dos)
      : drives_(dos.drives), askretry_(drives_.askretry), warn_(drives_.warn) {
    Console& con = dos.con;
    // One refusal is one question: after a No the label read and the open
    // that follow fail without asking again.
    if (askretry_)
      drives_.askretry = [this, &con](const std::string& problem) {
        if (refused_) return false;
        console::moveto(con, kTop, 1);  // its lines start below, in the window
        refused_ = !askretry_(problem);
        return !refused_;
      };
    drives_.warn = [this, &con](const std::string& problem) {
      for (const std::string& line : wrap(platform::shown(problem))) pending_.push_back(line);
      if (ready_) show(con);
    };
  }
  /// The window is cleared: what was said before can be shown now.
  void windowready(Console& con) {
    ready_ = true;
    show(con);
  }
  /// Shows what is still unsaid in the window, cleared first.
  void flush(Console& con) {
    if (ready_ || pending_.empty()) return;
    console::scrollwindow(con, kTop, kBottom, 0);
    windowready(con);
  }
  ~DriveTalk() {
    drives_.askretry = askretry_;
    drives_.warn = warn_;
  }

 private:
  platform::Drives& drives_;
  std::function<bool(const std::string&)> askretry_;
  std::function<void(const std::string&)> warn_;
  std::vector<std::string> pending_;
  bool ready_ = false;
  bool refused_ = false;  // the user has answered No to Retry

  // Each line is one more at the bottom of the window.
  void show(Console& con) {
    for (const std::string& line : pending_) {
      console::scrollwindow(con, kTop, kBottom, 1);
      console::moveto(con, kBottom + 1, 1);
      con.put(line);
    }
    pending_.clear();
  }
};

// What the drive said before the refusal comes first: it tells why. utf8: the
// message is written in UTF-8, not code page 437.
void refuse(Console& con, DriveTalk& talk, const std::string& message, bool utf8 = false) {
  talk.flush(con);
  console::moveto(con, 24, 1);
  console::bold(con);
  if (utf8)
    con.pututf8(message);
  else
    con.put(message);
  console::eraseeol(con);
  anykey(con);
}

void prompt(Console& con, const char* text) {
  console::moveto(con, 24, 21);
  console::bold(con);
  con.put(text);
  console::normal(con);
  console::eraseeol(con);
}

// A line as the window shows it: no carriage return at its end, a tab as one
// blank, anything else that does not print as ".".
std::string viewable(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  for (char& c : line) {
    if (c == '\t') c = ' ';
    if (c < 0x20 || c > 0x7E) c = '.';
  }
  return line;
}

// The file's DOS path: the indexing root path, for a file outside Root its
// directory in place of the root's backslash, then NAME.EXT.
std::string filepath(const catalogue::FileRecord& f) {
  std::string path = config::cfg.root;
  if (f.subdir != 0) {
    path = path.substr(0, 2) + catalogue::dirof(f).c_str() + "\\";
  }
  return path + f.name + "." + f.ext;
}

// True when a labelled disk other than the file's own is in the drive (said so).
bool wrongdisk(platform::Dos& dos, DriveTalk& talk, const catalogue::FileRecord& f) {
  // A changer puts in the file's disk when one of its images holds it.
  int drive = scan::drivenumber(config::cfg.wild);
  if (drive && dos.drives.putin(drive, catalogue::volumeof(f).name.str())) return false;
  auto label = scan::rawlabel(dos, config::cfg.wild);
  // A label DOS could not have written was never taken as a name: as if none.
  if (!label || !scan::goodlabel(*label) || *label == catalogue::volumeof(f).name.str())
    return false;
  refuse(dos.con, talk, "Wrong disk, label is " + platform::shown(*label) + "   Hit any key..");
  return true;
}

// True when F10 was pressed at the page stop.
bool pagestop(Console& con) {
  return con.bioskey() == kF10;
}

}  // namespace

void viewfile(platform::Dos& dos, uint16_t index) {
  Console& con = dos.con;
  DriveTalk talk(dos);
  const catalogue::FileRecord& f = *cat.files[index];
  // Its window and row 24 would fall off a smaller screen.
  if (auto small = console::toosmall(con)) {
    refuse(con, talk, "The viewer " + *small, true);
    return;
  }
  if (f.member()) {
    refuse(con, talk, "Sorry, viewing member of .ARC file not implemented.  Hit any key..");
    return;
  }
  if (wrongdisk(dos, talk, f)) return;
  auto buffer = platform::CoreBlock::make(kLine);
  if (!buffer) {
    refuse(con, talk, "Out of memory, hit any key..");
    return;
  }
  std::string path = filepath(f);
  auto in = dos.drives.open(path);
  if (!in) {
    refuse(con, talk, "File " + platform::shown(path) + " not found, hit any key..");
    return;
  }
  prompt(con, "PF10 to return, any other to continue");
  console::scrollwindow(con, kTop, kBottom, 0);
  talk.windowready(con);
  int shownlines = 0;
  std::string line;
  platform::BufIn text(*in);
  while (text.getln(line, kLine)) {
    console::scrollwindow(con, kTop, kBottom, 1);
    console::moveto(con, kBottom + 1, 1);
    con.put(viewable(line));
    if (++shownlines == kPage) {
      shownlines = 0;
      if (pagestop(con)) return;
    }
  }
  in.reset();
  buffer.reset();
  prompt(con, "PF10 to return");
  while (con.bioskey() != kF10) {
  }
}

}  // namespace comments
