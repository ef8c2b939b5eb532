#include "scan/remove.h"

#include "catalogue/catalogue.h"
#include "catalogue/diskdel.h"
#include "config/config.h"
#include "console/conio.h"
#include "dos/dosname.h"
#include "scan/filedirx.h"

namespace scan {

namespace {

void notfound(platform::Console& con, std::string_view name) {
  con.print("Volume %11s not found in database\n", platform::shown(name).c_str());
}

}  // namespace

void removedisks(platform::Dos& dos) {
  platform::Console& con = dos.con;
  for (;;) {
    con.print("\nHit \e[1mSPACE\e[0m to read volume name from disk, \e[1mE\e[0m to enter by\n");
    con.print("hand, or \e[1mENTER\e[0m to return to main menu: ");
    uint8_t c = con.readecho();
    c = uint8_t(platform::dosupper(char(c)));
    con.print("\n");
    if (c == 0x0D) return;
    catalogue::cat.unsaved = 1;
    if (c == 'E') {
      con.print("Enter name of volume to remove: ");
      auto typed = console::getvolname(con);
      if (!typed) continue;
      if (!catalogue::diskdel(con, typed->str(), "deleted")) notfound(con, typed->str());
    } else if (c == ' ') {
      auto label = volumelabel(dos, config::cfg.wild);
      if (!label) {
        con.print("No volume name found\n");
        continue;
      }
      if (!catalogue::diskdel(con, label->str(), "deleted")) notfound(con, label->str());
    } else {
      console::what(con);
      return;
    }
  }
}

}  // namespace scan
