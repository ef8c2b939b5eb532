// The version both programs report: the project's, from CMakeLists.txt.
#pragma once

namespace platform {

inline constexpr const char* kVersion = DORNAVIK_VERSION;

}  // namespace platform
