#include "scan/labels.h"

#include "config/config.h"
#include "console/conio.h"
#include "scan/filedirx.h"

namespace scan {

std::optional<platform::CoreText> putlabel(platform::Dos& dos, std::string_view root) {
  platform::Console& con = dos.con;
  con.print("Enter desired volume name: ");
  auto name = console::getvolname(con);
  if (!name) return std::nullopt;
  int drive = drivenumber(root);
  // The rename names the label as it is on the disk, even a damaged one.
  auto current = rawlabel(dos, root);
  if (current) {
    if (drive != 0 && dos.drives.renamelabel(drive, *current, name->str())) {
      con.print("Volume label changed\n");
      return name;
    }
    con.print("%cUnable to change volume name\n", platform::kBel);
    return std::nullopt;
  }
  if (drive != 0 && dos.drives.createlabel(drive, name->str())) {
    con.print("New volume label written\n");
    return name;
  }
  con.print("Unable to write volume name\n");
  return std::nullopt;
}

void labeldisk(platform::Dos& dos) {
  // Only shown, so even a damaged label is worth showing before it is replaced.
  auto label = rawlabel(dos, config::cfg.wild);
  if (!label)
    dos.con.print("\nDisk is not labeled\n");
  else
    dos.con.print("\nVolume name: %s\n", platform::shown(*label).c_str());
  putlabel(dos, config::cfg.root);
}

}  // namespace scan
