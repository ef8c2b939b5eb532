// One file or archive member as `find` and `export` hand it out, and its three
// written forms: a JSON object on one line, an RFC 4180 CSV row (CRLF, a
// header row first) and the line `find` shows people. The columns and their
// order are those of kColumns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shelf {

/// The names of the columns, in the order every form writes them.
constexpr const char* kColumns[] = {"image",    "image_sha1", "label", "path",     "member",
                                    "name",     "size",       "date",  "time",     "attributes",
                                    "crc32",    "md5",        "sha1",  "complete", "comment",
                                    "category", "description"};

/// Texts are UTF-8 (the disks' code page 437 converted), image a host path.
struct Record {
  std::string image;                       ///< the image file's path
  std::optional<std::string> imagesha1;    ///< hex SHA-1 of the image's bytes
  std::string label;                       ///< the volume label, "" for none
  std::string path;                        ///< "\DIR\NAME.EXT"; a member: its archive's
  std::optional<std::string> member;       ///< the member's name in its archive
  std::string name;                        ///< the file's or the member's name
  uint64_t size = 0;                       ///< bytes
  uint16_t date = 0, time = 0;             ///< DOS packed
  uint8_t attributes = 0;                  ///< the DOS attribute byte
  std::optional<uint32_t> crc32;           ///< none when not known
  std::optional<std::string> md5, sha1;    ///< hex, none when not known
  bool complete = true;                    ///< false: cut short by damage
  std::optional<std::string> comment;      ///< the catalogue comment
  std::optional<std::string> category;     ///< the catalogue category
  std::optional<std::string> description;  ///< from DESCRIPT.ION, FILES.BBS or FILE_ID.DIZ
};

/// "YYYY-MM-DD" and "HH:MM:SS" of packed DOS values, fields as stored.
std::string isodate(uint16_t date);
std::string isotime(uint16_t time);
/// The letters of R, H, S and A set in a DOS attribute byte, in that order.
std::string attrletters(uint8_t attributes);
/// Eight lower-case hex digits.
std::string crchex(uint32_t crc);

/// Appends text as a JSON string: quoted, escaped, any byte that is not part
/// of well-formed UTF-8 as U+FFFD so the output is always valid JSON.
void jsonstring(std::string& out, std::string_view text);
/// The record as one JSON object and a newline.
void jsonline(std::string& out, const Record& r);

/// The CSV header row, CRLF-terminated.
void csvheader(std::string& out);
/// The record as a CSV row: none is an empty field, complete is true/false.
void csvrow(std::string& out, const Record& r);

/// Text made safe for a terminal: every control character (C0, DEL and, in
/// UTF-8, C1) as "."; utf8: the terminal takes UTF-8 (a byte that is not
/// becomes "?"), else the text in code page 437 bytes.
std::string terminaltext(std::string_view text, bool utf8);

/// The line for people: image, DOS path (and member), size, date, label.
/// Texts made safe for a terminal; utf8: the terminal takes UTF-8, else
/// code page 437 bytes.
void humanline(std::string& out, const Record& r, bool utf8);

}  // namespace shelf
