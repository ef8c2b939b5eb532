// The 26 predefined categories on Alt+A .. Alt+Z, the table that turns an
// Alt+letter scan code into its letter, and the E option that edits them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace comments {

/// Longest predefined category.
constexpr int kCategoryLen = 22;

/// The texts, index 0 for A; empty means none. They live for the whole run.
extern std::array<std::string, 26> predefined;

/// Letter index 0..25 of an Alt+letter scan code, or -1 when it is no letter.
int altletter(uint8_t scan);

/// Mode 0: the start-up set-up with the four defaults. Mode 1: the E dialog.
/// Any other mode does nothing.
void categories(platform::Console& con, int mode);

}  // namespace comments
