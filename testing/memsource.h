// Bytes in memory as a FAT medium, for tests, fuzz targets and benchmarks.
#pragma once

#include <memory>
#include <string>

#include "media/fat.h"

namespace platform {

/// Bytes in memory as a medium; writable. An ended write copies the bytes to
/// *written when it is given.
std::shared_ptr<Source> memsource(std::string bytes, std::string* written = nullptr);

}  // namespace platform
