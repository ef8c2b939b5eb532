#include "shelf/commands.h"
#include "shelf/store.h"

namespace shelf {

int runadd(const Invocation& inv) {
  std::string problem;
  std::string path = shelfpath(inv.shelf, problem);
  if (path.empty()) {
    complain(problem);
    return kNothingDone;
  }
  auto store = Store::open(path, Access::write, problem);
  if (!store) {
    complain(problem);
    return kNothingDone;
  }
  return kAllDone;
}

}  // namespace shelf
