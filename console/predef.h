// The 26 predefined categories on Alt+A .. Alt+Z and the table that turns an
// Alt+letter scan code into its letter. The line editor offers them as it reads;
// the E option (comments/categories.h) edits them; the configuration file keeps them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace console {

/// Longest predefined category.
constexpr int kCategoryLen = 22;

/// The texts, index 0 for A; empty means none. They live for the whole run.
extern std::array<std::string, 26> predefined;

/// Letter index 0..25 of an Alt+letter scan code, or -1 when it is no letter.
int altletter(uint8_t scan);

/// The start-up set-up: the four default texts, the rest empty. The first call
/// also takes the 26 buffers a DOS program kept for the whole run.
void predefsetup();

}  // namespace console
