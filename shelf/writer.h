// The one writer of an add: each disk read goes onto the shelf in a
// transaction of its own, replacing the disk of the same image path, whose
// comments and categories go over to the same files of the new reading.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shelf/disk.h"
#include "shelf/store.h"

namespace shelf {

class Writer {
 public:
  explicit Writer(Store& store);
  /// Stores the disk; false with the reason in problem (nothing of it stored).
  bool put(const DiskRow& row, std::string& problem);
  /// The SHA-1 the shelf holds for an image path, none when it holds none.
  std::optional<std::string> known(const std::string& image);

 private:
  Store& store_;
  Statement old_, drop_, disk_, dir_, file_, known_;
};

}  // namespace shelf
