#include "shell/options.h"

#include "catalogue/dbfile.h"
#include "catalogue/diskdel.h"
#include "comments/addcom.h"
#include "comments/categories.h"
#include "config/config.h"
#include "reports/dirlist.h"
#include "reports/sort.h"
#include "reports/vollist.h"
#include "scan/diskadd.h"
#include "scan/labels.h"
#include "scan/remove.h"

namespace shell {

namespace {

using platform::Dos;

void flipexpert(Dos&) {
  config::cfg.expert = config::cfg.expert == 0 ? 1 : 0;
}

constexpr Option kOptions[] = {
    {'A', Guard::kNone, scan::diskadd},
    {'B', Guard::kFiles, [](Dos& dos) { reports::dirlist(dos, reports::ListMode::backup); }},
    {'C', Guard::kFiles, [](Dos& dos) { comments::addcom(dos); }},
    {'D', Guard::kNone, [](Dos& dos) { statistics(dos.con); }},
    {'E', Guard::kNone,
     [](Dos& dos) { comments::categories(dos.con, comments::CategoryMode::edit); }},
    {'F', Guard::kFiles, [](Dos& dos) { reports::dirlist(dos, reports::ListMode::find); }},
    {'G', Guard::kNone, [](Dos& dos) { catalogue::getqel(dos, config::maxima()); }},
    {'I', Guard::kNone, [](Dos& dos) { config::setdrive(dos.con); }},
    {'L', Guard::kNone, scan::labeldisk},
    {'N', Guard::kDisks, [](Dos& dos) { renamedisk(dos.con); }},
    {'O', Guard::kNone, [](Dos& dos) { config::setconf(dos, config::ConfMode::dialog); }},
    {'P', Guard::kFiles, [](Dos& dos) { reports::dirlist(dos, reports::ListMode::print); }},
    {'Q', Guard::kNone, nullptr},
    {'R', Guard::kDisks, scan::removedisks},
    {'S', Guard::kFiles, [](Dos& dos) { reports::getsort(dos.con); }},
    {'V', Guard::kDisks, reports::vollist},
    {'W', Guard::kFiles, [](Dos& dos) { catalogue::putqel(dos, config::cfg.bak); }},
    {'X', Guard::kNone, flipexpert},
};

}  // namespace

const Option* findoption(uint8_t key) {
  for (const Option& o : kOptions)
    if (o.key == key) return &o;
  return nullptr;
}

}  // namespace shell
