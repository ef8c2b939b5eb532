#include "comments/categories.h"

#include "console/conio.h"
#include "console/predef.h"

namespace comments {

using console::altletter;
using console::kCategoryLen;
using console::predefined;

// Texts may come from a configuration file, so they reach the screen through shown().
static void edit(platform::Console& con) {
  auto cell = [](int k) { return platform::shown(predefined[k]); };
  con.print("%sPredefined categories (with Alt key):\n\n", "\e[H\e[2J");
  for (int i = 0; i < 8; i++)
    con.print("%c: \e[1m%-22s\e[0m %c: \e[1m%-22s\e[0m %c: \e[1m%-22s\e[0m\n", 'A' + i,
              cell(i).c_str(), 'J' + i, cell(9 + i).c_str(), 'S' + i, cell(18 + i).c_str());
  con.print("%c: \e[1m%-22s\e[0m %c: \e[1m%-22s\e[0m\n", 'I', cell(8).c_str(), 'R',
            cell(17).c_str());
  con.print("\e[13;1HHit ALT+key to be changed, or any other to continue: ");
  for (;;) {
    platform::Key key = con.bioskey();
    if (platform::keychar(key) != 0) return;
    int k = altletter(platform::keyscan(key));
    if (k < 0) return;
    con.print("\e[15;1HEnter string for Alt-%c: ", 'A' + k);
    auto line = console::getname(con, kCategoryLen + 1, 0);
    predefined[k] = line ? line->str() : "";
    con.print("\e[%d;%dH\e[1m%-22s\e[0m\e[15;1H%s\e[13;54H", k % 9 + 3, k / 9 * 26 + 4,
              cell(k).c_str(), "\e[K");
  }
}

void categories(platform::Console& con, CategoryMode mode) {
  if (mode == CategoryMode::setup) console::predefsetup();
  if (mode == CategoryMode::edit) edit(con);
}

}  // namespace comments
