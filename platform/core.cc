#include "platform/core.h"

#include <cstdio>
#include <cstdlib>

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

void Core::Holes::add(uint32_t addr, uint32_t size) {
  int c = sizeclass(size);
  classes[c][addr] = size;
  nonempty |= 1u << c;
}

void Core::Holes::remove(uint32_t addr, uint32_t size) {
  int c = sizeclass(size);
  classes[c].erase(addr);
  if (classes[c].empty()) nonempty &= ~(1u << c);
}

uint32_t Core::Holes::firstfit(uint32_t need) const {
  uint32_t best = 0;
  int c = sizeclass(need);
  for (const auto& [addr, size] : classes[c])  // the one class that may hold misfits
    if (size >= need) {
      best = addr;
      break;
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
  nonempty = 0;
}

uint32_t Core::take(uint32_t n) {
  uint32_t need = blocksize(n);
  if (uint32_t addr = holes_.firstfit(need)) {  // first fit among the holes
    Block& b = blocks_[addr];
    uint32_t size = b.size;
    holes_.remove(addr, size);
    if (size - need >= 4) {
      blocks_[addr + need] = Block{size - need, false};
      holes_.add(addr + need, size - need);
      b.size = need;
    }
    b.used = true;
    return addr;
  }
  if (need > left()) return 0;
  uint32_t addr = top_;
  blocks_.emplace_hint(blocks_.end(), addr, Block{need, true});
  top_ += need;
  return addr;
}

void Core::give(uint32_t addr) {
  if (addr == 0) return;
  auto it = blocks_.find(addr);
  if (it == blocks_.end() || !it->second.used) return;
  it->second.used = false;
  auto next = std::next(it);
  if (next != blocks_.end() && !next->second.used) {
    holes_.remove(next->first, next->second.size);
    it->second.size += next->second.size;
    blocks_.erase(next);
  }
  if (it != blocks_.begin()) {
    auto prev = std::prev(it);
    if (!prev->second.used) {
      holes_.remove(prev->first, prev->second.size);
      prev->second.size += it->second.size;
      blocks_.erase(it);
      it = prev;
    }
  }
  if (it->first + it->second.size == top_) {  // the top falls
    top_ = it->first;
    blocks_.erase(it);
  } else {
    holes_.add(it->first, it->second.size);
  }
}

void Core::reset(uint32_t budget) {
  budget_ = budget;
  top_ = 16;
  blocks_.clear();
  holes_.clear();
}

Core& core() {
  // Never destroyed: records in module-level records give their blocks back at exit.
  static Core* heap = new Core([] {
    const char* v = std::getenv("TAVOCORE");
    if (v && *v) {
      char* end;
      unsigned long n = std::strtoul(v, &end, 10);
      if (*end == '\0' && n > 0 && n <= 0xFFFFFFFFul) return uint32_t(n);
    }
    return kCoreBudget;
  }());
  return *heap;
}

void allocabort() {
  std::fputs("ALLOC\n", stderr);
  std::exit(1);
}

CoreText& CoreText::operator=(CoreText&& o) noexcept {
  if (this != &o) {
    core().give(addr_);
    text_ = std::move(o.text_);
    addr_ = o.addr_;
    capacity_ = o.capacity_;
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
  t.text_.assign(text.substr(0, size - 1));
  return t;
}

CoreText CoreText::must(std::string_view text, uint32_t size) {
  auto t = make(text, size);
  if (!t) allocabort();
  return std::move(*t);
}

void CoreText::assign(std::string_view text) {
  text_.assign(text.substr(0, capacity_ ? capacity_ - 1 : 0));
}

std::optional<CoreBlock> CoreBlock::make(uint32_t n) {
  uint32_t addr = core().take(n);
  if (addr == 0) return std::nullopt;
  CoreBlock b;
  b.addr_ = addr;
  return b;
}

}  // namespace platform
