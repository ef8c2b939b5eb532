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

}  // namespace

namespace {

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

namespace {

inline size_t slotof(uint32_t addr, size_t mask) {
  uint64_t h = uint64_t(addr) * 0x9E3779B97F4A7C15ull;
  return size_t(h ^ h >> 32) & mask;
}

}  // namespace

Core::Block* Core::at(uint32_t addr) {
  if (addr & 1 || slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = slotof(addr, mask);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.addr == addr) return s.block.size ? &s.block : nullptr;
    if (s.addr == 0) return nullptr;
  }
}

Core::Block& Core::slot(uint32_t addr) {
  if (!slots_.empty()) [[likely]] {
    const size_t mask = slots_.size() - 1;
    for (size_t i = slotof(addr, mask);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.addr == addr) return s.block;
      if (s.addr == 0) {
        if ((taken_ + 1) * 8 > slots_.size() * 5) break;  // five eighths full: afresh
        s.addr = addr;
        ++taken_;
        return s.block;
      }
    }
  }
  return newslot(addr);
}

Core::Block& Core::newslot(uint32_t addr) {
  afresh(1);
  return slot(addr);
}

void Core::expect(uint32_t blocks) {
  // Only a table too small for them: a reload finds its addresses' slots again.
  if (slots_.size() < size_t(blocks) * 3) afresh(blocks);
}

void Core::afresh(size_t more) {
  // Only the live blocks move over, into a table at most a third full with
  // the blocks to come: twice the old one when live blocks filled it (the
  // books of a big load stay within twice what they hold, not four times).
  std::vector<Slot> old;
  old.swap(slots_);
  size_t live = more;
  for (const Slot& s : old) live += s.addr && s.block.size;
  size_t size = 1024;
  while (size < live * 3) size *= 2;
  slots_.assign(size, Slot{});
  taken_ = 0;
  const size_t mask = size - 1;
  for (const Slot& s : old) {
    if (!s.addr || !s.block.size) continue;
    size_t i = slotof(s.addr, mask);
    while (slots_[i].addr) i = (i + 1) & mask;
    slots_[i] = s;
    ++taken_;
  }
}

uint32_t Core::take(uint32_t n) {
  uint32_t need = blocksize(n);
  // A heap without holes, as during a load, goes straight to the top.
  if (uint32_t addr = holes_.nonempty ? holes_.firstfit(need) : 0) {  // first fit among the holes
    Block& b = *at(addr);
    uint32_t size = b.size;
    holes_.remove(addr, size);
    b.setused(true);
    if (size - need >= 4) {
      uint32_t rest = addr + need;
      b.size = need;
      slot(rest) = Block{size - need, addr};  // addresses are even: bit 0 is free
      holes_.add(rest, size - need);
      if (rest + (size - need) != top_) at(rest + (size - need))->setprev(rest);
      if (last_ == addr) last_ = rest;
    }
    return addr;
  }
  if (need > left()) return 0;
  uint32_t addr = top_;
  slot(addr) = Block{need, last_ | 1};
  last_ = addr;
  top_ += need;
  return addr;
}

void Core::give(uint32_t addr) {
  if (addr == 0 || addr >= top_) return;
  Block* it = at(addr);
  if (!it || !it->used()) return;
  it->setused(false);
  uint32_t nexta = addr + it->size, nextsize = 0;  // nextsize: the hole above, merged
  if (nexta != top_) {
    Block& next = *at(nexta);
    if (!next.used()) {
      nextsize = next.size;
      next.size = 0;
      it->size += nextsize;
      if (last_ == nexta)
        last_ = addr;
      else
        at(addr + it->size)->setprev(addr);
    }
  }
  // The books of the holes change once, at the end: a run of blocks given back
  // in address order grows one hole in place instead of taking it out and back.
  uint32_t preva = it->prev();
  Block* prev = preva ? at(preva) : nullptr;
  if (prev && !prev->used()) {
    uint32_t prevsize = prev->size;
    prev->size += it->size;
    it->size = 0;
    if (last_ == addr)
      last_ = preva;
    else
      at(preva + prev->size)->setprev(preva);
    if (nextsize) holes_.remove(nexta, nextsize);
    if (preva + prev->size == top_) {  // the top falls
      holes_.remove(preva, prevsize);
      top_ = preva;
      last_ = prev->prev();
      prev->size = 0;
    } else {
      holes_.resize(preva, prevsize, prev->size);
    }
    return;
  }
  if (addr + it->size == top_) {  // the top falls
    if (nextsize) holes_.remove(nexta, nextsize);
    top_ = addr;
    last_ = it->prev();
    it->size = 0;
  } else if (nextsize) {
    holes_.move(nexta, nextsize, addr, it->size);
  } else {
    holes_.add(addr, it->size);
  }
}

void Core::reset(uint32_t budget) {
  budget_ = budget;
  top_ = 16;
  last_ = 0;
  slots_.clear();
  taken_ = 0;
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
