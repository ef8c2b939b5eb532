#include "catalogue/complete.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

TEST(Complete, TakesMissingPartsFromTheDefault) {
  static const struct {
    const char* typed;
    const char* def;
    const char* result;
  } cases[] = {
      {"B:", "DORNAVIK.DIR", "B:DORNAVIK.DIR"},
      {"MYDISKS", "DORNAVIK.DIR", "MYDISKS.DIR"},
      {".BAK", "B:\\DB\\MYDISKS.DIR", "B:\\DB\\MYDISKS.BAK"},
      {"", "B:\\DB\\MYDISKS.DIR", "B:\\DB\\MYDISKS.DIR"},
      {"OTHER", "B:\\DB\\MYDISKS.DIR", "B:\\DB\\OTHER.DIR"},
      {"C:\\X\\NEW.DAT", "B:\\DB\\MYDISKS.DIR", "C:\\X\\NEW.DAT"},
      {"SUB/FILE", "DORNAVIK.DIR", "SUB/FILE.DIR"},
      {"CATALOGUE.TEXT", "DORNAVIK.DIR", "CATALOGU.TEX"},
      {"A.B.C", "DORNAVIK.DIR", "A.B.C"},
  };
  for (const auto& c : cases) EXPECT_EQ(complete(c.typed, c.def), c.result) << c.typed;
}

}  // namespace
}  // namespace catalogue
