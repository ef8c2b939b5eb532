// Bitstream and flux captures of floppies (HxC's HFE, 86Box's 86F,
// SuperCard Pro's SCP, KryoFlux streams) as the tracks of sectors a
// preservation image gives: each container's cells or flux go through the
// data separator (pll.h) and the sector finder (mfm.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/parallel.h"
#include "media/sectorimage.h"

namespace platform {

/// The largest capture file read: flux takes far more room than the sectors
/// it holds (a few revolutions of a high-density disk pass 100 MB).
constexpr uint64_t kMaxCaptureBytes = 1ull << 30;

/// Each reader decodes its tracks as the jobs of jobs.
ImageContents readhfe(const std::vector<uint8_t>& file, const Jobs& jobs = serial);
ImageContents read86f(const std::vector<uint8_t>& file, const Jobs& jobs = serial);
/// Read a track at a time, so a capture is never all in memory.
ImageContents readscp(const std::shared_ptr<Source>& file, const Jobs& jobs = serial);

/// One file of a KryoFlux capture: the stream of one track and side.
struct StreamFile {
  uint32_t cyl = 0, head = 0;
  std::string name;  ///< orders two files of one track ("track00.0.raw", "track000.0.raw")
  std::shared_ptr<Source> bytes;
};
/// True for a KryoFlux stream's name, "track00.0.raw": its cylinder and head.
bool streamname(const std::string& name, uint32_t& cyl, uint32_t& head);
/// The files of a capture, in any order, as one disk.
ImageContents readkryoflux(const std::vector<StreamFile>& files, const Jobs& jobs = serial);
/// The disk a KryoFlux capture holds, as preservedimage() gives an image's.
std::shared_ptr<Source> streamdisk(const std::vector<StreamFile>& files, Status& st,
                                   std::vector<std::string>& notes, const Jobs& jobs = serial);
/// One stream's flux intervals, in ticks of tickns nanoseconds (its own clock
/// when it gives one); false, with why, when it is no stream.
bool kryofluxstream(const uint8_t* p, size_t n, std::vector<uint32_t>& flux, double& tickns,
                    std::string& why);

}  // namespace platform
