#include "catalogue/catalogue.h"

#include <new>

#include "dos/console.h"
#include "dos/system.h"

namespace catalogue {

namespace {

// The Catalogue lives until the process ends and is never torn down: taking
// tens of thousands of records apart one by one at exit would cost more than
// the rest of a run, and the memory goes back with the process anyway.
union Forever {
  Catalogue c;
  Forever() : c() {}
  ~Forever() {}
} forever;

}  // namespace

Catalogue& cat = forever.c;

namespace {

constexpr bool kPooled = !platform::kAddressSanitized;  // the sanitizer sees each record

// Storage for FileRecords: slabs carved in order, freed records kept on a list
// for the next. Trivially destructible, so records freed at exit still find it.
struct RecordPool {
  union Slot {
    Slot* next;
    alignas(FileRecord) unsigned char bytes[sizeof(FileRecord)];
  };
  static constexpr size_t kSlab = 512;
  Slot* free = nullptr;
  Slot* fresh = nullptr;  ///< the next never-used slot of the current slab
  Slot* end = nullptr;

  void* get() {
    if (free) {
      Slot* s = free;
      free = s->next;
      return s;
    }
    if (fresh == end) {
      fresh = static_cast<Slot*>(::operator new(kSlab * sizeof(Slot)));
      end = fresh + kSlab;
    }
    return fresh++;
  }
  void put(void* p) {
    Slot* s = static_cast<Slot*>(p);
    s->next = free;
    free = s;
  }
};
RecordPool pool;

}  // namespace

void* FileRecord::operator new(size_t n) {
  if (!kPooled || n != sizeof(FileRecord)) return ::operator new(n);
  return pool.get();
}

void FileRecord::operator delete(void* p, size_t n) noexcept {
  if (!p) return;
  if (!kPooled || n != sizeof(FileRecord)) return ::operator delete(p);
  pool.put(p);
}

void makeroot() {
  cat.subdirnames[0] = platform::CoreText::must("Root", 5);
  cat.subdirvolumes[0] = 0;
  cat.nsubdirs = 1;
}

void allocarrays(uint16_t maxfiles, uint16_t maxdisks, uint16_t maxsubdirs) {
  // Files and order arrays, two subdirectory arrays, the volumes array.
  const uint32_t sizes[] = {maxfiles * 4u, maxfiles * 2u, maxsubdirs * 4u, maxsubdirs * 2u,
                            maxdisks * 4u};
  cat.arrays.clear();
  for (uint32_t n : sizes) {
    auto b = platform::CoreBlock::make(n);
    if (!b) platform::fatalstop("Out of memory in configuration routine");
    cat.arrays.push_back(std::move(*b));
  }
  cat.files.clear();
  cat.files.resize(maxfiles);
  cat.order.assign(maxfiles, 0);
  cat.subdirnames.assign(maxsubdirs);
  cat.subdirvolumes.assign(maxsubdirs);
  cat.volumes.assign(maxdisks);
  cat.nvolumes = cat.nfiles = cat.nsubdirs = 0;
  // Room for Root is guaranteed by the dialog; a file may still ask for none.
  if (maxsubdirs > 0) makeroot();
}

void releasearrays() {
  cat.files.clear();
  cat.order.clear();
  cat.subdirnames.clear();
  cat.subdirvolumes.clear();
  cat.volumes.clear();
  cat.arrays.clear();
}

void freecat(platform::Console& con) {
  if (cat.nvolumes > 0)
    con.print("Freeing previously used space, may take a while for large database...");
  for (uint16_t i = 0; i < cat.nvolumes; i++) cat.volumes[i].reset();
  for (uint16_t i = 0; i < cat.nsubdirs; i++) cat.subdirnames[i].reset();
  for (uint16_t i = 0; i < cat.nfiles; i++) cat.files[i].reset();
  cat.nvolumes = cat.nsubdirs = cat.nfiles = 0;
  con.print("\n");
}

std::unique_ptr<FileRecord> newfile() {
  auto b = platform::CoreBlock::make(kFileRecordSize);
  if (!b) return nullptr;
  auto f = std::make_unique<FileRecord>();
  f->block = std::move(*b);
  return f;
}

std::unique_ptr<VolumeRecord> newvolume(std::string_view name11) {
  auto b = platform::CoreBlock::make(kVolumeRecordSize);
  if (!b) return nullptr;
  auto name = platform::CoreText::make(name11, 12);
  if (!name) return nullptr;
  auto v = std::make_unique<VolumeRecord>();
  v->block = std::move(*b);
  v->name = std::move(*name);
  return v;
}

int findvolume(std::string_view name11) {
  for (uint16_t v = 0; v < cat.nvolumes; v++)
    if (cat.volumes[v]->name.str() == name11) return v;
  return -1;
}

namespace {

size_t hashname(std::string_view name) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
  return size_t(h ^ h >> 29);
}

}  // namespace

void VolumeNames::rebuild() {
  slots_.assign(64, 0);
  covered_ = 0;
}

void VolumeNames::grow() {
  std::vector<uint16_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (uint16_t s : old) {
    if (!s) continue;
    size_t i = hashname(cat.volumes[s - 1]->name.str()) & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

int VolumeNames::find(std::string_view name11) {
  if (covered_ > cat.nvolumes) rebuild();  // volumes went away unannounced
  for (; covered_ < cat.nvolumes; ++covered_) {
    if ((covered_ + 1u) * 2 > slots_.size()) grow();
    std::string_view n = cat.volumes[covered_]->name.str();
    size_t mask = slots_.size() - 1, i = hashname(n) & mask;
    // A name already there belongs to a lower index, which is the first match.
    while (slots_[i] && cat.volumes[slots_[i] - 1]->name.str() != n) i = (i + 1) & mask;
    if (!slots_[i]) slots_[i] = uint16_t(covered_ + 1);
  }
  size_t mask = slots_.size() - 1;
  for (size_t i = hashname(name11) & mask; slots_[i]; i = (i + 1) & mask)
    if (cat.volumes[slots_[i] - 1]->name.str() == name11) return slots_[i] - 1;
  return -1;
}

std::string containername(const FileRecord& member) {
  const FileRecord& a = *cat.files[member.subdir];
  return a.ext[0] ? std::string(a.name) + "." + a.ext : std::string(a.name);
}

const platform::CoreText& dirof(const FileRecord& f) {
  const FileRecord& plain = f.member() ? *cat.files[f.subdir] : f;
  // A merged file may make a member's container another member: its index is
  // then no directory, and the root stands in.
  if (plain.member() || plain.subdir >= cat.nsubdirs) return *cat.subdirnames[0];
  return *cat.subdirnames[plain.subdir];
}

}  // namespace catalogue
