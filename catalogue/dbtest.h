// Test fixture for the database file: a Catalogue with small maxima, a scripted
// console, in-memory files, and helpers that fill the Catalogue directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/dbfile.h"
#include "dos/console.h"
#include "dos/dos.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace catalogue {

class NullDrives : public platform::Drives {
 public:
  platform::DiskFree diskfree(int) override { return {}; }
  platform::DiskFree diskfreetoadd(int, platform::AddTurn* = nullptr) override { return {}; }
  std::unique_ptr<platform::Search> findfirst(std::string_view, uint16_t,
                                              platform::FindData&) override {
    return nullptr;
  }
  std::optional<std::string> getlabel(int) override { return std::nullopt; }
  bool createlabel(int, std::string_view) override { return false; }
  bool renamelabel(int, std::string_view, std::string_view) override { return false; }
  std::unique_ptr<platform::InStream> open(std::string_view) override { return nullptr; }
};

/// What the configuration hands G and W: the maxima and the .BAK switch.
struct Settings {
  Maxima max;
  int bak = 1;
};
inline Settings settings;

/// Empties the Catalogue without a word and sizes it anew.
inline void resetcat(uint16_t maxfiles, uint16_t maxdisks, uint16_t maxsubdirs) {
  platform::ScriptConsole quiet;
  freecat(quiet);
  releasearrays();
  settings.max = Maxima{maxfiles, maxdisks, maxsubdirs};
  allocarrays(maxfiles, maxdisks, maxsubdirs);
  cat.unsaved = 0;
}

/// Appends a volume; returns its index.
inline uint16_t addvolume(std::string name, uint16_t files = 0, uint16_t subdirs = 0) {
  name.resize(11, ' ');
  auto v = newvolume(name);
  v->total = 362496;
  v->free = 1024;
  v->files = files;
  v->subdirs = subdirs;
  v->indexed = (6 << 9) | (8 << 5) | 3;
  cat.volumes[cat.nvolumes] = std::move(v);
  return cat.nvolumes++;
}

inline uint16_t addsubdir(const std::string& name, uint16_t volume) {
  cat.subdirnames[cat.nsubdirs] = platform::CoreText::make(name);
  cat.subdirvolumes[cat.nsubdirs] = volume;
  return cat.nsubdirs++;
}

inline uint16_t addfile(const char* name, const char* ext, uint16_t volume, uint16_t subdir,
                        const char* comment = nullptr, const char* category = nullptr) {
  auto f = newfile();
  std::string_view(name).substr(0, 8).copy(f->name, 8);
  std::string_view(ext).substr(0, 3).copy(f->ext, 3);
  f->date = (5 << 9) | (3 << 5) | 14;
  f->time = (12 << 11) | (30 << 5) | 7;
  f->size = 1234 + cat.nfiles;
  f->volume = volume;
  f->subdir = subdir;
  if (comment) f->comment = platform::CoreText::make(comment);
  if (category) f->category = platform::CoreText::make(category);
  cat.order[cat.nfiles] = cat.nfiles;
  cat.files[cat.nfiles] = std::move(f);
  return cat.nfiles++;
}

/// Database bytes put together field by field, the way the layout describes them.
struct DbBytes {
  std::string b;
  DbBytes& word(uint16_t v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
    return *this;
  }
  DbBytes& dword(uint32_t v) { return word(uint16_t(v)).word(uint16_t(v >> 16)); }
  DbBytes& header(uint16_t v, uint16_t s, uint16_t f, std::string_view version = "3.0") {
    b += "DORNAVIK\n";
    b += version;
    b += '\n';
    return word(v).word(s).word(f);
  }
  DbBytes& volume(std::string name, uint16_t files = 0, uint16_t subdirs = 0) {
    name.resize(11, ' ');
    b += name;
    dword(362496).dword(1024).word(files).word(subdirs).word((6 << 9) | (8 << 5) | 3);
    b += 'N';
    return *this;
  }
  DbBytes& subdir(uint16_t vol, std::string_view name) {
    word(vol);
    b += name;
    b += '\n';
    return *this;
  }
  DbBytes& fixed(std::string_view name, std::string_view ext, uint16_t vol, uint16_t subdir,
                 uint32_t size = 1234) {
    std::string n(name), e(ext);
    n.resize(9, '\0');
    e.resize(4, '\0');
    b += n;
    b += e;
    return word((5 << 9) | (3 << 5) | 14)
        .word((12 << 11) | (30 << 5) | 7)
        .dword(size)
        .word(vol)
        .word(subdir);
  }
  DbBytes& marked(const char* text) {
    if (!text) {
      b += ' ';
    } else {
      b += 'C';
      b += text;
      b += '\n';
    }
    return *this;
  }
  /// A whole file record; release1 leaves out the category marker.
  DbBytes& file(std::string_view name, std::string_view ext, uint16_t vol, uint16_t subdir,
                const char* comment = nullptr, const char* category = nullptr,
                bool release1 = false) {
    fixed(name, ext, vol, subdir).marked(comment);
    if (!release1) marked(category);
    return *this;
  }
};

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetcat(100, 10, 20);
    settings.bak = 1;
    dbname.reset();
  }
  void TearDown() override { resetcat(100, 10, 20); }

  /// Types keys and runs G or W.
  std::string load(std::string_view keys = "\n") {
    con.type(keys);
    getqel(dos, settings.max);
    return con.take();
  }
  std::string save(std::string_view keys = "\n") {
    con.type(keys);
    putqel(dos, settings.bak);
    return con.take();
  }

  platform::ScriptConsole con;
  platform::MemFiles mem;
  NullDrives drives;
  platform::Dos dos{con, mem, drives};
};

}  // namespace catalogue
