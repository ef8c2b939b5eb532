// Code page 437, the PC's character set: bytes 80h..FFh as Unicode and back.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// The Unicode code point of a CP437 byte 80h..FFh.
char32_t cp437touni(uint8_t b);
/// The CP437 byte of a code point, or 0 when code page 437 has none above 7Fh.
uint8_t unitocp437(char32_t cp);
/// Appends the UTF-8 form of code point cp.
void pututf8(std::string& out, char32_t cp);

}  // namespace platform
