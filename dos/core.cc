#include "dos/core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/system.h"

namespace platform {

namespace {

// A DOS runtime kept a size word before each block and rounded to words.
uint32_t blocksize(uint32_t n) {
  return (n + 2 + 1) & ~1u;
}

int sizeclass(uint32_t size) {
  return 31 - __builtin_clz(size);
}

}  // namespace

void Core::Holes::settle(uint32_t bucket) {
  uint32_t i = bucket + kBuckets;
  lowest[i] = small[bucket].empty() ? ~0u : *small[bucket].begin();
  for (i >>= 1; i; i >>= 1) lowest[i] = std::min(lowest[2 * i], lowest[2 * i + 1]);
}

uint32_t Core::Holes::lowestfrom(uint32_t bucket) const {
  uint32_t best = ~0u;
  for (uint32_t l = bucket + kBuckets, r = 2 * kBuckets; l < r; l >>= 1, r >>= 1) {
    if (l & 1) best = std::min(best, lowest[l++]);
    if (r & 1) best = std::min(best, lowest[--r]);
  }
  return best;
}

void Core::Holes::add(uint32_t addr, uint32_t size) {
  int c = sizeclass(size);
  if (size < kSmall) {
    small[size / 2].insert(addr);
    settle(size / 2);
    ++smallcount[c];
  } else {
    classes[c][addr] = size;
  }
  nonempty |= 1u << c;
}

void Core::Holes::remove(uint32_t addr, uint32_t size) {
  int c = sizeclass(size);
  if (size < kSmall) {
    small[size / 2].erase(addr);
    settle(size / 2);
    if (--smallcount[c] == 0) nonempty &= ~(1u << c);
  } else {
    classes[c].erase(addr);
    if (classes[c].empty()) nonempty &= ~(1u << c);
  }
}

void Core::Holes::resize(uint32_t addr, uint32_t from, uint32_t to) {
  if (from >= kSmall && sizeclass(from) == sizeclass(to))
    classes[sizeclass(from)].find(addr)->second = to;
  else
    move(addr, from, addr, to);
}

void Core::Holes::move(uint32_t addr, uint32_t size, uint32_t to, uint32_t tosize) {
  if (size < kSmall || tosize < kSmall) {
    remove(addr, size);
    add(to, tosize);
    return;
  }
  int c = sizeclass(size), d = sizeclass(tosize);
  auto node = classes[c].extract(addr);  // its allocation serves the moved hole
  if (classes[c].empty()) nonempty &= ~(1u << c);
  node.key() = to;
  node.mapped() = tosize;
  classes[d].insert(std::move(node));
  nonempty |= 1u << d;
}

uint32_t Core::Holes::firstfit(uint32_t need) const {
  uint32_t best = 0;
  int c = sizeclass(need);
  if (need < kSmall) {
    // Every small hole of the size asked for or larger, in one look; then
    // every large one fits.
    if (uint32_t a = lowestfrom((need + 1) / 2); a != ~0u) best = a;
    c = sizeclass(kSmall) - 1;
  } else {
    for (const auto& [addr, size] : classes[c])  // the one class that may hold misfits
      if (size >= need) {
        best = addr;
        break;
      }
  }
  // Only the classes that hold a hole are looked at: a heap that grows
  // without holes, as a load does, pays nothing here.
  for (uint32_t m = c == 31 ? 0 : nonempty >> (c + 1) << (c + 1); m; m &= m - 1) {
    int k = __builtin_ctz(m);
    if (best == 0 || classes[k].begin()->first < best) best = classes[k].begin()->first;
  }
  return best;
}

void Core::Holes::clear() {
  for (auto& m : classes) m.clear();
  for (auto& b : small) b.clear();
  lowest.fill(~0u);
  smallcount.fill(0);
  nonempty = 0;
}

void Core::grow(uint32_t end) {
  size_t words = (size_t(end) + 127) >> 7;
  if (words <= starts_.size()) return;
  starts_.resize(words);
  used_.resize(words);
  summary_.resize((words + 63) >> 6);
}

void Core::setused(uint32_t addr, bool on) {
  uint64_t bit = 1ull << (addr >> 1 & 63);
  uint64_t& w = used_[addr >> 7];
  w = on ? w | bit : w & ~bit;
}

void Core::setstart(uint32_t addr) {
  size_t w = addr >> 7;
  starts_[w] |= 1ull << (addr >> 1 & 63);
  summary_[w >> 6] |= 1ull << (w & 63);
}

void Core::clearstart(uint32_t addr) {
  size_t w = addr >> 7;
  uint64_t bit = 1ull << (addr >> 1 & 63);
  starts_[w] &= ~bit;
  used_[w] &= ~bit;
  if (!starts_[w]) summary_[w >> 6] &= ~(1ull << (w & 63));
}

uint32_t Core::next(uint32_t addr) const {
  size_t i = (addr >> 1) + 1, w = i >> 6;
  if (w >= starts_.size()) return top_;
  if (uint64_t m = starts_[w] & ~0ull << (i & 63))
    return uint32_t((w << 6 | size_t(__builtin_ctzll(m))) << 1);
  size_t s = w + 1, sw = s >> 6;
  if (sw >= summary_.size()) return top_;
  uint64_t m = summary_[sw] & ~0ull << (s & 63);
  while (!m && ++sw < summary_.size()) m = summary_[sw];
  if (!m) return top_;  // no start above: the bits above top_ are all clear
  w = sw << 6 | size_t(__builtin_ctzll(m));
  return uint32_t((w << 6 | size_t(__builtin_ctzll(starts_[w]))) << 1);
}

uint32_t Core::prev(uint32_t addr) const {
  size_t i = addr >> 1, w = i >> 6;
  if (uint64_t m = starts_[w] & ((1ull << (i & 63)) - 1))
    return uint32_t((w << 6 | size_t(63 - __builtin_clzll(m))) << 1);
  size_t sw = w >> 6;
  uint64_t m = summary_[sw] & ((1ull << (w & 63)) - 1);
  while (!m && sw > 0) m = summary_[--sw];
  if (!m) return 0;
  w = sw << 6 | size_t(63 - __builtin_clzll(m));
  return uint32_t((w << 6 | size_t(63 - __builtin_clzll(starts_[w]))) << 1);
}

uint32_t Core::take(uint32_t n) {
  uint32_t need = blocksize(n);
  // A heap without holes, as during a load, goes straight to the top.
  if (uint32_t addr = holes_.nonempty ? holes_.firstfit(need) : 0) {  // first fit among the holes
    uint32_t size = next(addr) - addr;
    holes_.remove(addr, size);
    setused(addr, true);
    if (size - need >= 4) {
      uint32_t rest = addr + need;
      setstart(rest);
      holes_.add(rest, size - need);
    }
    return addr;
  }
  if (need > left()) return 0;
  uint32_t addr = top_;
  grow(addr + need);
  setstart(addr);
  setused(addr, true);
  top_ += need;
  return addr;
}

void Core::give(uint32_t addr) {
  if (addr == 0 || addr & 1 || addr >= top_ || !starts(addr) || !used(addr)) return;
  setused(addr, false);
  uint32_t nexta = next(addr), nextsize = 0;  // nextsize: the hole above, merged
  if (nexta != top_ && !used(nexta)) {
    nextsize = next(nexta) - nexta;
    clearstart(nexta);
  }
  uint32_t size = nexta + nextsize - addr;
  // The books of the holes change once, at the end: a run of blocks given back
  // in address order grows one hole in place instead of taking it out and back.
  uint32_t preva = prev(addr);
  if (preva && !used(preva)) {
    uint32_t prevsize = addr - preva;
    clearstart(addr);
    if (nextsize) holes_.remove(nexta, nextsize);
    if (preva + prevsize + size == top_) {  // the top falls
      holes_.remove(preva, prevsize);
      clearstart(preva);
      top_ = preva;
    } else {
      holes_.resize(preva, prevsize, prevsize + size);
    }
    return;
  }
  if (addr + size == top_) {  // the top falls
    if (nextsize) holes_.remove(nexta, nextsize);
    clearstart(addr);
    top_ = addr;
  } else if (nextsize) {
    holes_.move(nexta, nextsize, addr, size);
  } else {
    holes_.add(addr, size);
  }
}

void Core::reset(uint32_t budget) {
  budget_ = budget;
  top_ = 16;
  starts_.clear();
  used_.clear();
  summary_.clear();
  holes_.clear();
}

Core& core() {
  // Never destroyed: records in module-level records give their blocks back at exit.
  static Core* heap = new Core([] {
    auto v = envvar("TAVOCORE");
    if (v && !v->empty()) {
      char* end;
      unsigned long n = std::strtoul(v->c_str(), &end, 10);
      if (*end == '\0' && n > 0 && n <= 0xFFFFFFFFul) return uint32_t(n);
    }
    return kCoreBudget;
  }());
  return *heap;
}

void allocabort() {
  endrun(1, "ALLOC\n");
}

namespace {

constexpr bool kTextPooled = !kAddressSanitized;

// Text buffers come and go by the ten thousand in a load: carved from slabs in
// classes of 8 bytes and kept on a list per class when freed, so a text costs
// no malloc call and no malloc header. Longer ones (line buffers) go to malloc.
// Trivially destructible, so texts freed at exit still find it.
struct TextPool {
  static constexpr uint32_t kLargest = 256;
  static constexpr size_t kSlab = 64 * 1024;
  struct Free {
    Free* next;
  };
  Free* free[kLargest / 8 + 1] = {};
  char* fresh = nullptr;
  char* end = nullptr;

  static uint32_t room(uint32_t length) {
    return (sizeof(CoreText::Buffer) + length + 1 + 7) & ~7u;
  }
  void* get(uint32_t room) {
    if (!kTextPooled || room > kLargest) return std::malloc(room);
    Free*& list = free[room / 8];
    if (list) {
      Free* f = list;
      list = f->next;
      return f;
    }
    if (size_t(end - fresh) < room) {
      // The rest of the old slab is left unused: at most kLargest bytes.
      fresh = static_cast<char*>(std::malloc(kSlab));
      if (!fresh) allocabort();
      end = fresh + kSlab;
    }
    void* p = fresh;
    fresh += room;
    return p;
  }
  void put(void* p, uint32_t room) {
    if (!kTextPooled || room > kLargest) return std::free(p);
    Free* f = static_cast<Free*>(p);
    f->next = free[room / 8];
    free[room / 8] = f;
  }
};
TextPool textpool;

CoreText::Buffer* newbuffer(std::string_view text) {
  uint32_t room = TextPool::room(uint32_t(text.size()));
  auto* b = static_cast<CoreText::Buffer*>(textpool.get(room));
  if (!b) allocabort();
  b->length = uint32_t(text.size());
  b->room = room;
  if (!text.empty()) std::memcpy(b->text(), text.data(), text.size());
  b->text()[text.size()] = '\0';
  return b;
}

}  // namespace

void CoreText::release() {
  textpool.put(buf_, buf_->room);
  buf_ = nullptr;
}

CoreText& CoreText::operator=(CoreText&& o) noexcept {
  if (this != &o) {
    if (addr_) core().give(addr_);
    if (buf_) release();
    buf_ = o.buf_;
    addr_ = o.addr_;
    capacity_ = o.capacity_;
    o.buf_ = nullptr;
    o.addr_ = 0;
  }
  return *this;
}

std::optional<CoreText> CoreText::make(std::string_view text, uint32_t size) {
  if (size == 0) size = 1;
  uint32_t addr = core().take(size);
  if (addr == 0) return std::nullopt;
  CoreText t;
  t.addr_ = addr;
  t.capacity_ = size;
  t.assign(text);
  return t;
}

CoreText CoreText::must(std::string_view text, uint32_t size) {
  auto t = make(text, size);
  if (!t) allocabort();
  return std::move(*t);
}

void CoreText::assign(std::string_view text) {
  text = text.substr(0, capacity_ ? capacity_ - 1 : 0);
  if (text.empty()) {
    if (buf_) release();
    return;
  }
  if (buf_ && TextPool::room(uint32_t(text.size())) <= buf_->room) {
    // The text may be a view of this very buffer: move, not copy.
    std::memmove(buf_->text(), text.data(), text.size());
    buf_->text()[text.size()] = '\0';
    buf_->length = uint32_t(text.size());
    return;
  }
  Buffer* fresh = newbuffer(text);
  if (buf_) release();
  buf_ = fresh;
}

std::optional<CoreBlock> CoreBlock::make(uint32_t n) {
  uint32_t addr = core().take(n);
  if (addr == 0) return std::nullopt;
  CoreBlock b;
  b.addr_ = addr;
  return b;
}

}  // namespace platform
