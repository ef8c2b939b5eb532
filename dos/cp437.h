// Code page 437, the PC's character set: bytes 80h..FFh as Unicode and back,
// whole texts between CP437 and UTF-8, and DOS's upper case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The Unicode code point of a CP437 byte 80h..FFh.
char32_t cp437touni(uint8_t b);
/// The CP437 byte of a code point, or 0 when code page 437 has none above 7Fh.
uint8_t unitocp437(char32_t cp);
/// Appends the UTF-8 form of code point cp.
void pututf8(std::string& out, char32_t cp);
/// Decodes the code point at s[i] and moves i past it; none for a byte that
/// does not start a well-formed UTF-8 sequence (i then moves by one byte).
std::optional<char32_t> nextutf8(std::string_view s, size_t& i);

/// CP437 text in UTF-8.
std::string cp437toutf8(std::string_view cp437);
/// Text from a DOS disk or a store in UTF-8: kept when it is well-formed
/// UTF-8, else read as CP437 as a whole.
std::string asutf8(std::string_view text);
/// UTF-8 text in CP437. A character code page 437 lacks becomes `lacking`
/// (and sets *lossy); a byte that is not UTF-8 is kept as the CP437 byte it is.
std::string utf8tocp437(std::string_view utf8, char lacking = '_', bool* lossy = nullptr);

/// A CP437 byte in upper case: ASCII letters and the accented small letters
/// whose capital code page 437 holds (é is É); anything else as it is.
uint8_t cp437upper(uint8_t b);
/// A CP437 text in upper case, byte by byte as above: DOS's capitals of a name.
std::string cp437upper(std::string_view s);

}  // namespace platform
