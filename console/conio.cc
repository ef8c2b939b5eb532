#include "console/conio.h"

#include <cstdio>
#include <cstdlib>

#include "console/predef.h"
#include "dos/dosname.h"

namespace console {

using platform::Console;
using platform::kBel;

int yesno(Console& con, int def) {
  char shown = def == 1 ? 'Y' : def == 0 ? 'N' : ' ';
  for (;;) {
    con.print("%c\b", shown);
    uint8_t c = con.readecho() & 0xDF;
    int answer = -1;
    if (c == 'Y') answer = 1;
    if (c == 'N') answer = 0;
    if (c == (0x0D & 0xDF) && (def == 0 || def == 1)) answer = def;
    if (answer >= 0) {
      con.print("\n");
      return answer;
    }
    con.print("\nY or N answer required: ");
  }
}

std::optional<platform::CoreText> getname(Console& con, uint16_t size, int upcase) {
  auto buf = platform::CoreText::make("", size);
  if (!buf) {
    con.print("%cOut of memory in getname\n", kBel);
    return std::nullopt;
  }
  std::string text;
  while (text.size() < size) {
    platform::Key k = con.bioskey();
    uint8_t ch = platform::keychar(k);
    if (ch == 0x0D) break;
    if (ch != 0) {
      if (text.empty()) con.print("%s", "\e[K");
      if (upcase) ch = uint8_t(platform::dosupper(char(ch)));
      if (ch == 0x08) {
        if (!text.empty()) {
          text.pop_back();
          con.print("\b \b");
        }
      } else if (ch < 0x20 || ch == 0x7F || text.size() + 1 >= size) {
        con.print("%c", kBel);
      } else {
        text += char(ch);
        con.print("%c", ch);
      }
      continue;
    }
    int letter = altletter(platform::keyscan(k));
    if (letter < 0 || predefined[letter].empty()) {
      con.print("%c", kBel);
      continue;
    }
    std::string add = predefined[letter].substr(0, size - 1 - text.size());
    if (upcase)
      for (char& c : add) c = platform::dosupper(c);
    text += add;
    con.print("%s%s", platform::shown(add).c_str(), "\e[K");
  }
  con.print("\n");
  if (text.empty()) return std::nullopt;
  buf->assign(text);
  return buf;
}

std::optional<platform::CoreText> getvolname(Console& con) {
  auto name = getname(con, 12, 1);
  if (name) name->assign(std::string(name->str()) + std::string(11 - name->str().size(), ' '));
  return name;
}

long getnum(Console& con, long def) {
  for (;;) {
    con.print(": %-8ld\e[8D", def);
    auto line = getname(con, 10, 1);
    if (!line) return def;
    long n;
    if (std::sscanf(line->c_str(), "%ld", &n) == 1) return n;
    con.print("%cMust enter a number (or just hit return for default)", kBel);
  }
}

Outcome askover(Console& con, platform::Files& files, std::string_view name) {
  if (!files.exists(name)) return Outcome::done;
  con.print("File %s already exists, OK to overwrite it (Y/N)? ", platform::shown(name).c_str());
  return yesno(con, -1) == 0 ? Outcome::abandoned : Outcome::done;
}

void hitkey(Console& con) {
  con.print("Hit any key for main menu...");
  con.readnoecho();
  con.print("\r%s", "\e[K");
}

void what(Console& con) {
  con.print("\n%cWhat?\n", kBel);
}

void inschar(char* field, char ch, int pos, int len) {
  for (int i = len - 1; i > pos; i--) field[i] = field[i - 1];
  field[pos] = ch;
  field[len] = '\0';
}

}  // namespace console
