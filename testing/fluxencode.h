// The tests' own floppy writer: a raw image's sectors laid down as a PC
// controller formats and writes a track (IBM MFM or FM, gaps, sync and
// address marks, CRCs), then as the flux a drive reads back from it (jitter,
// speed drift, several revolutions, an index anywhere on the track), and
// packed in the capture formats: HFE, 86F, SCP and KryoFlux streams.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace platform::testing {

/// How the disk was formatted and how it is read.
struct Geometry {
  unsigned cyls = 80, heads = 2, sectors = 9, size = 512;
  unsigned rate = 250;  ///< kbit/s of MFM; FM runs at half of it
  unsigned rpm = 300;
  unsigned gap3 = 80;
  bool fm = false;       ///< every track in FM, two cells a bit
  bool doubled = false;  ///< a 40-track disk read in an 80-track drive
  size_t length = 0;     ///< cells in a revolution, when not the nominal count
  /// Sectors written in FM on an MFM track (mixed), by (cylinder, head, sector number).
  std::set<std::tuple<unsigned, unsigned, unsigned>> fmsectors;
  /// Sectors written with the deleted data mark.
  std::set<std::tuple<unsigned, unsigned, unsigned>> deleted;
  unsigned cells() const { return rate * 2000 * 60 / rpm; }  ///< in one revolution
};

/// One track's cells, one byte (0 or 1) a cell, one revolution long.
std::vector<uint8_t> trackcells(const std::string& image, unsigned cyl, unsigned head,
                                const Geometry& g);

/// What goes wrong in a capture, by revolution.
struct Damage {
  /// (cylinder, head, sector) → revolutions in which its data is garbled.
  std::map<std::tuple<unsigned, unsigned, unsigned>, std::set<unsigned>> garbled;
  /// (cylinder, head, sector) → revolutions in which a stretch of its data reads weak.
  std::map<std::tuple<unsigned, unsigned, unsigned>, std::set<unsigned>> weak;
};

/// How the drive reads: revolutions, jitter and drift within a real drive's
/// tolerance, and where the index falls on the track (cells from its start).
struct Reading {
  unsigned revolutions = 2;
  double jitter = 0.08;  ///< of a cell, each transition, at most
  double speed = 0.985;  ///< the drive's own speed against the writer's
  double drift = 0.015;  ///< of the speed, slowly up and down
  size_t index = 0;
  uint32_t seed = 1;
};

/// Flux intervals in ns of every revolution of a track, back to back, and
/// where each revolution ends (index to index).
struct Flux {
  std::vector<double> ns;
  std::vector<size_t> ends;
};
Flux trackflux(const std::string& image, unsigned cyl, unsigned head, const Geometry& g,
               const Reading& r, const Damage& d);

/// The physical tracks of the capture: 80 for a doubled 40-track disk.
unsigned physcyls(const Geometry& g);

/// Captures of a raw image.
std::string scpfile(const std::string& image, const Geometry& g, const Reading& r,
                    const Damage& d = {});
std::string hfefile(const std::string& image, const Geometry& g, bool v3 = false,
                    const Damage& d = {});
/// How an 86F gives its track lengths: the disk's speed when written (disk
/// flags bits 5-6, and 12 for a speed-up), the extra cell count after each
/// track's flags (bit 7), or that count as the whole track (bits 7 and 12).
struct F86Form {
  unsigned slowdown = 0;  ///< per mille: 0, 10, 15 or 20
  bool speedup = false;
  enum Count { kNone, kExtra, kTotal } count = kExtra;
  int extra = 0;         ///< kExtra: cells past the speed's count; kTotal: past the nominal one
  size_t index = 0;      ///< the cell of the index hole: the stored track starts before it
  bool surface = false;  ///< a surface description even without weak bits
};
std::string f86file(const std::string& image, const Geometry& g, const Damage& d = {},
                    const F86Form& form = {});
/// KryoFlux stream files by name ("track00.0.raw").
std::map<std::string, std::string> kryofluxfiles(const std::string& image, const Geometry& g,
                                                 const Reading& r, const Damage& d = {});

}  // namespace platform::testing
