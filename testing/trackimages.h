// The tests' own writers of DMK, D88 and MSA images, from the formats' public
// descriptions: a raw image's sectors, track by track (cylinder, then head),
// put into the container as a controller would have read them, with the
// faults a damaged disk or a careless tool leaves.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform::testing {

/// What went wrong with one sector (by its logical number in the raw image).
enum class Fault {
  kDataCrc,  ///< its data fail their CRC (D88: the status says so)
  kIdCrc,    ///< its ID fails its CRC
  kGone,     ///< not on the track at all
  kTwice,    ///< a copy whose data fail their CRC, then a sound one
  kDeleted,  ///< recorded with a deleted-data mark
  kNoData,   ///< an ID without data (D88: the status says no data mark)
  kTimeout,  ///< D88: the data are there, but the status says the read timed out
};

struct Geometry {
  uint32_t heads = 2, perTrack = 9, size = 512;
};

struct DmkSpec {
  Geometry g;
  bool fm = false;           ///< single density
  bool singlebytes = false;  ///< single density bytes not doubled (header bit 6)
  bool mixed = false;        ///< every other sector of a track in single density
  uint32_t claimtracks = 0;  ///< the header's track count; 0: the real one
  std::map<uint64_t, Fault> faults;
};
std::string dmkimage(const std::string& raw, const DmkSpec& spec);

struct D88Spec {
  Geometry g;
  uint8_t media = 0x10;     ///< 2DD; 0x20 2HD
  bool shorttable = false;  ///< the older 160-entry table
  uint64_t claimsize = 0;   ///< the header's disk size; 0: the real one
  std::map<uint64_t, Fault> faults;
};
std::string d88image(const std::string& raw, const D88Spec& spec);

/// MSA with every track run-length coded where that is shorter, as Hatari writes it.
std::string msaimage(const std::string& raw, const Geometry& g, uint32_t claimlast = 0);

}  // namespace platform::testing
