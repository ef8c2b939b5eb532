// The volume listing of the main menu's V option: every catalogued disk with
// its space, counts, indexed date and bootable flag, by name or by free space.
// The order is the listing's own; the Catalogue's volumes never move.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace reports {

/// 0: by volume name; 1: by free space, the most first. Read by volcmp.
extern uint16_t volsortmode;

/// Negative when volume a goes first, positive when b does, 0 when equal.
int volcmp(uint16_t a, uint16_t b);

/// The V option. The Catalogue holds at least one volume.
void vollist(platform::Dos& dos);

}  // namespace reports
