#include "comments/addcom.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "comments/viewer.h"
#include "console/conio.h"
#include "console/filespec.h"
#include "console/predef.h"
#include "console/screen.h"
#include "dos/core.h"
#include "reports/select.h"

namespace comments {

using catalogue::cat;
using catalogue::FileRecord;
using platform::Console;
using platform::kBel;
using platform::Key;
using platform::shown;

namespace {

constexpr uint32_t kLowCore = 4096;
constexpr unsigned kCommentRow = 12, kCategoryRow = 13, kTextCol = 14;

constexpr Key kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF5 = 0x3F00, kF6 = 0x4000,
              kF7 = 0x4100, kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400, kInsert = 0x5200,
              kDel = 0x5300, kLeft = 0x4B00, kRight = 0x4D00, kCtrlLeft = 0x7300,
              kCtrlRight = 0x7400, kHome = 0x4700;

constexpr const char* kHelp[7][2] = {
    {"PF1 - copy comment", "PF6 - delete comment"},
    {"PF2 - copy category", "PF7 - delete category"},
    {"PF3 - copy both", "PF8 - change search direction"},
    {"PF4 - skip to next", "PF9 - view file"},
    {"PF5 - add comment and advance", "PF10 - return to main menu"},
    {"ENTER - comment/category toggle", "INSERT - insert/overtype toggle"},
    {"BS - delete character left", "DEL - delete character at cursor"},
};

// A text of the editor: at most 64 characters in a 65-byte field.
struct Text {
  char c[kTextLen + 1] = {};
  int len() const { return int(std::strlen(c)); }
  void set(std::string_view s) {
    std::memset(c, 0, sizeof c);
    std::memcpy(c, s.data(), std::min<size_t>(s.size(), kTextLen));
  }
};

// What a stored comment or category shows as: one 64-column field, its control
// characters as ".". Texts from a database may be longer than the editor's own.
std::string field(std::string_view s) {
  return shown(s.substr(0, kTextLen));
}

struct Editor {
  explicit Editor(platform::Dos& d) : dos(d), con(d.con) {}
  platform::Dos& dos;
  Console& con;
  std::string copycomment, copycategory;  // the texts last stored with PF5
  Text newcomment, newcategory;
  int insert = 0;
  int direction = 1;
  unsigned row = kCommentRow;  // the active line
  int cursor = 0;              // index into the active text
  bool small = false;          // the screen is too small: only its line is shown

  Text& active() { return row == kCommentRow ? newcomment : newcategory; }
  unsigned col() const { return kTextCol + unsigned(cursor); }
  void place() { console::moveto(con, row, col()); }
};

enum class Step { kStay, kNext, kEnd, kNoMemory };

void insertindicator(Console& con, int insert, unsigned col, unsigned row, unsigned attr) {
  console::moveto(con, 25, 68);
  console::reverse(con);
  con.put(insert == 1 ? " INSERT  ON " : " INSERT OFF ");
  console::attribute(con, attr);
  console::moveto(con, row, col);
}

void directionindicator(Console& con, int direction, unsigned col, unsigned row, unsigned attr) {
  console::reverse(con);
  console::moveto(con, 25, 45);
  con.put(direction > 0 ? " Searching  forward " : " Searching backward ");
  console::moveto(con, row, col);
  console::attribute(con, attr);
}

void frame(Console& con) {
  console::clearscreen(con);
  console::moveto(con, 1, 15);
  con.put("Add comments menu\n");
  con.put("\nDisk id:             Subdirectory:\nFile name:\n");
  con.put("\nCopy buffer:\n\n\nCurrent file:\n\n\nNew comment:\n   category:");
}

void keyhelp(Console& con) {
  console::normal(con);
  console::moveto(con, 15, 1);
  console::eraseeol(con);
  con.put("\n");
  console::eraseeol(con);
  con.put("\n");
  for (const auto& row : kHelp) {
    con.print("%-40s%s", row[0], row[1]);
    console::eraseeol(con);
    con.put("\n");
  }
  console::eraseeol(con);
}

// A stored text on its row, or the row cleared when there is none.
void showstored(Console& con, unsigned row, const platform::MaybeText& text) {
  console::moveto(con, row, kTextCol);
  if (text)
    con.print("%-64s", field(text->str()).c_str());
  else
    console::eraseeol(con);
}

// The file's fields, the copy buffer, its stored texts and the memory warning.
void drawfile(Editor& ed, uint16_t index) {
  Console& con = ed.con;
  const FileRecord& f = *cat.files[index];
  console::bold(con);
  // Cut to their fields: a longer text would wrap onto the labels, drawn only once.
  console::moveto(con, 3, 10);
  con.print("%-11.11s", shown(catalogue::volumeof(f).name.str()).c_str());
  console::moveto(con, 3, 36);
  con.print("%-44.44s", shown(catalogue::dirof(f).str()).c_str());
  console::moveto(con, 4, 12);
  con.print("%s.%-11s", shown(f.name).c_str(), shown(f.ext).c_str());
  console::moveto(con, 4, 25);
  // At least as wide as the shortest .ARC form: a shorter name after a
  // longer one would leave some of it on the row.
  if (f.member())
    con.print("%-7s       ", ("[" + shown(catalogue::containername(f)) + "]").c_str());
  else
    con.print("%-14s", "");
  console::moveto(con, 6, kTextCol);
  con.print("%-64s", field(ed.copycomment).c_str());
  console::moveto(con, 7, kTextCol);
  con.print("%-64s", field(ed.copycategory).c_str());
  showstored(con, 9, f.comment);
  showstored(con, 10, f.category);
  console::moveto(con, 15, 20);
  if (uint32_t left = platform::coreleft(); left < kLowCore)
    con.print("Warning, only %lu bytes of core left   ", (unsigned long)left);
  else
    console::eraseeol(con);
}

void showfile(Editor& ed, uint16_t index) {
  Console& con = ed.con;
  cat.unsaved = 1;
  drawfile(ed, index);
  console::moveto(con, kCategoryRow, kTextCol);
  console::eraseeol(con);
  console::moveto(con, kCommentRow, kTextCol);
  console::eraseeol(con);
  ed.row = kCommentRow;
  ed.cursor = 0;
  ed.newcomment = Text{};
  ed.newcategory = Text{};
}

// A new text on its row, the rest of the row cleared, the cursor behind it.
void putnew(Editor& ed, unsigned row, const Text& t) {
  console::moveto(ed.con, row, kTextCol);
  ed.con.put(shown(t.c));
  console::eraseeol(ed.con);
}

void copyin(Text& t, const platform::MaybeText& stored, const std::string& copy) {
  t.set(stored ? stored->str() : std::string_view(copy));
}

void activate(Editor& ed, unsigned row) {
  ed.row = row;
  ed.cursor = ed.active().len();
}

// PF6 and PF7.
void deletestored(Editor& ed, unsigned row, platform::MaybeText& stored) {
  if (!stored) return;
  stored.reset();
  console::moveto(ed.con, row, kTextCol);
  console::normal(ed.con);
  ed.con.put("(deleted)");
  console::eraseeol(ed.con);
  console::bold(ed.con);
  ed.place();
}

// DEL and BS: the character at the cursor goes, the rest of the line moves left.
void removeat(Editor& ed) {
  Text& t = ed.active();
  std::memmove(t.c + ed.cursor, t.c + ed.cursor + 1, size_t(t.len() - ed.cursor));
  ed.place();
  ed.con.print("%s ", shown(t.c + ed.cursor).c_str());
  ed.place();
}

void typechar(Editor& ed, uint8_t ch) {
  if (ed.cursor > kTextLen - 1) {
    ed.con.print("%c", kBel);
    return;
  }
  Text& t = ed.active();
  if (ed.insert == 1) {
    console::inschar(t.c, char(ch), ed.cursor, kTextLen);
    ed.con.put(shown(t.c + ed.cursor));
    console::moveto(ed.con, ed.row, ed.col() + 1);
  } else {
    if (ed.cursor == t.len()) t.c[ed.cursor + 1] = '\0';
    t.c[ed.cursor] = char(ch);
    ed.con.put(shown(std::string(1, char(ch))));
  }
  ed.cursor++;
}

// PF5 for one text: an empty or all-blank text changes nothing. False when core
// ran out; the file then keeps the text it had.
bool store(const Text& t, platform::MaybeText& stored, std::string& copy) {
  if (std::string_view(t.c).find_first_not_of(' ') == std::string_view::npos) return true;
  auto text = platform::CoreText::make(t.c);
  if (!text) return false;
  stored = std::move(*text);
  copy = t.c;
  return true;
}

bool isblank(char c) {
  return c == ' ';
}

Step key(Editor& ed, uint16_t index, Key k) {
  Console& con = ed.con;
  FileRecord& f = *cat.files[index];
  Text& t = ed.active();
  switch (k) {
    case kF1:
      copyin(ed.newcomment, f.comment, ed.copycomment);
      putnew(ed, kCommentRow, ed.newcomment);
      activate(ed, kCommentRow);
      return Step::kStay;
    case kF2:
      copyin(ed.newcategory, f.category, ed.copycategory);
      putnew(ed, kCategoryRow, ed.newcategory);
      activate(ed, kCategoryRow);
      return Step::kStay;
    case kF3:
      copyin(ed.newcomment, f.comment, ed.copycomment);
      copyin(ed.newcategory, f.category, ed.copycategory);
      putnew(ed, kCategoryRow, ed.newcategory);
      putnew(ed, kCommentRow, ed.newcomment);
      activate(ed, kCommentRow);
      return Step::kStay;
    case kF4:
      return Step::kNext;
    case kF5:
      if (!store(ed.newcomment, f.comment, ed.copycomment) ||
          !store(ed.newcategory, f.category, ed.copycategory))
        return Step::kNoMemory;
      return Step::kNext;
    case kF6:
      deletestored(ed, 9, f.comment);
      return Step::kStay;
    case kF7:
      deletestored(ed, 10, f.category);
      return Step::kStay;
    case kF8:
      ed.direction = -ed.direction;
      directionindicator(con, ed.direction, ed.col(), ed.row, 1);
      return Step::kStay;
    case kF9:
      viewfile(ed.dos, index);
      keyhelp(con);
      insertindicator(con, ed.insert, ed.col(), ed.row, 1);
      return Step::kStay;
    case kF10:
      return Step::kEnd;
    case kInsert:
      ed.insert = 1 - ed.insert;
      insertindicator(con, ed.insert, ed.col(), ed.row, 1);
      return Step::kStay;
    case kDel:
      if (ed.cursor < t.len()) removeat(ed);
      return Step::kStay;
    case kLeft:
      if (ed.cursor > 0) ed.cursor--;
      ed.place();
      return Step::kStay;
    case kRight:
      if (ed.cursor < t.len()) ed.cursor++;
      ed.place();
      return Step::kStay;
    case kCtrlLeft:
      if (ed.cursor == 0) return Step::kStay;
      ed.cursor--;
      while (ed.cursor > 0 && isblank(t.c[ed.cursor])) ed.cursor--;
      while (ed.cursor > 0 && !isblank(t.c[ed.cursor - 1])) ed.cursor--;
      ed.place();
      return Step::kStay;
    case kCtrlRight:
      while (ed.cursor < t.len() && !isblank(t.c[ed.cursor])) ed.cursor++;
      while (ed.cursor < t.len() && isblank(t.c[ed.cursor])) ed.cursor++;
      ed.place();
      return Step::kStay;
    case kHome:
      ed.cursor = 0;
      ed.place();
      return Step::kStay;
  }
  uint8_t ch = platform::keychar(k);
  switch (ch) {
    case 0x1B:
    case 0x09:
    case 0x0A:
      con.print("%c", kBel);
      return Step::kStay;
    case 0x00: {
      int letter = console::altletter(platform::keyscan(k));
      if (letter < 0) {
        con.print("%c", kBel);
        return Step::kStay;
      }
      ed.newcategory.set(console::predefined[letter]);
      putnew(ed, kCategoryRow, ed.newcategory);
      activate(ed, kCategoryRow);
      return Step::kStay;
    }
    case 0x08:
      if (ed.cursor > 0) {
        ed.cursor--;
        removeat(ed);
      }
      return Step::kStay;
    case 0x0D:
      activate(ed, kCommentRow + kCategoryRow - ed.row);
      ed.place();
      return Step::kStay;
  }
  typechar(ed, ch);
  return Step::kStay;
}

// Why the editor does not run on this screen.
void saysmall(Console& con, const std::string& small) {
  con.put("The editor ");
  con.pututf8(small);
}

// The whole screen again as it stood, after a resize or a stop: a terminal
// too small for it gets the one line that says so, until it is large enough.
void redraw(Editor& ed, uint16_t index) {
  Console& con = ed.con;
  console::normal(con);
  auto small = console::toosmall(con);
  ed.small = small.has_value();
  if (small) {
    console::clearscreen(con);
    saysmall(con, *small);
    return;
  }
  frame(con);
  keyhelp(con);
  insertindicator(con, ed.insert, 1, 1, 0);
  directionindicator(con, ed.direction, 1, 1, 0);
  drawfile(ed, index);
  putnew(ed, kCategoryRow, ed.newcategory);
  putnew(ed, kCommentRow, ed.newcomment);
  ed.place();
}

// The five 65-byte buffers, counted on the heap for as long as the editor runs.
bool takebuffers(std::vector<platform::CoreBlock>& buffers) {
  for (int i = 0; i < 5; i++) {
    auto b = platform::CoreBlock::make(kTextLen + 1);
    if (!b) return false;
    buffers.push_back(std::move(*b));
  }
  return true;
}

// The walk over the order from its first position, until the files run out (true)
// or the editor is to end.
std::optional<Step> walk(Editor& ed, const Selection& sel) {
  insertindicator(ed.con, ed.insert, 1, 1, 0);
  directionindicator(ed.con, ed.direction, 1, 1, 0);
  int pos = 0;
  while (pos >= 0 && pos < cat.nfiles) {
    uint16_t index = cat.order[size_t(pos)];
    if (sel.selfile(index)) {
      pos += ed.direction;
      continue;
    }
    showfile(ed, index);
    Step s = Step::kStay;
    while (s == Step::kStay) {
      Key k = ed.con.bioskey(true);
      if (k == Console::kRedraw)
        redraw(ed, index);
      else if (ed.small && k != kF10)
        ed.con.print("%c", kBel);  // a key that could not be seen acting is not taken
      else
        s = key(ed, index, k);
    }
    if (s != Step::kNext) return s;
    pos += ed.direction;
  }
  return std::nullopt;
}

}  // namespace

void addcom(platform::Dos& dos, const Selection& sel) {
  Console& con = dos.con;
  if (auto small = console::toosmall(con)) {
    saysmall(con, *small);
    con.put("\n");
    return;
  }
  if (sel.getsel(dos) == console::Outcome::abandoned) return;
  frame(con);
  keyhelp(con);
  Editor ed(dos);
  std::vector<platform::CoreBlock> buffers;
  Step end = Step::kEnd;
  if (!takebuffers(buffers)) {
    end = Step::kNoMemory;
  } else {
    for (;;) {
      if (auto s = walk(ed, sel)) {
        end = *s;
        break;
      }
      if (sel.specalone()) {
        console::moveto(con, 15, 1);
        console::bold(con);
        con.put("No more matching files, enter new file spec: ");
        console::normal(con);
        console::eraseeol(con);
        if (sel.newspec(con) == console::Outcome::done) {
          console::moveto(con, 15, 1);
          console::eraseeol(con);
          continue;
        }
      }
      console::moveto(con, 24, 1);
      console::bold(con);
      con.put("No more files match specification, returning to main menu\n");
      break;
    }
  }
  if (end == Step::kNoMemory) {
    con.print("%c", kBel);
    console::moveto(con, 24, 1);
    con.put("Out of memory in addcom\n");
  }
  buffers.clear();
  console::normal(con);
  console::moveto(con, 25, 45);
  console::eraseeol(con);
  con.put("\n");
}

const Selection& selection() {
  static const Selection files{
      [](platform::Dos& dos) { return reports::getsel(dos.con); },
      reports::selfile,
      [] { return reports::sel.count == 1 && reports::sel.flags[1] != 0; },
      [](Console& con) { return console::fnparse(con, reports::sel.name, reports::sel.ext); },
  };
  return files;
}

}  // namespace comments
