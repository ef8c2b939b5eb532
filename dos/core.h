// Memory as a DOS program saw it. Every record, name, comment and working buffer
// is counted against one fixed budget the way a DOS C runtime's heap counted it:
// the top rises and falls, holes below the top are reused but are not "core left".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// True under AddressSanitizer: the pools of records and texts step aside so that
/// it sees each allocation on its own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

/// The default budget: about what a 640K PC left a program of this size. Gives
/// the 3000/300/600 default maxima and room for 3000 commented files.
constexpr uint32_t kCoreBudget = 420000;

/// The heap model. One instance for the program, reached through core().
class Core {
 public:
  explicit Core(uint32_t budget) : budget_(budget) {}
  /// Reserves a block of n bytes; returns its address (never 0), or 0 when it
  /// does not fit in a hole or below the budget.
  uint32_t take(uint32_t n);
  /// Gives a block back. Address 0 is ignored.
  void give(uint32_t addr);
  /// Bytes between the top of the heap and the budget: `coreleft`.
  uint32_t left() const { return top_ < budget_ ? budget_ - top_ : 0; }
  /// Starts over with an empty heap and a new budget.
  void reset(uint32_t budget);

 private:
  // The books: a bit for each even address below top_ in starts_ where a block
  // begins there, and in used_ where that block is in use. A block ends where
  // the next begins (or at top_). summary_ has a bit for each word of starts_
  // that is not 0, so that the next or previous start is a few looks away
  // even across a large hole. A load takes blocks at the top: two bits set.
  uint32_t budget_;
  uint32_t top_ = 16;  // the first bytes are the runtime's own
  std::vector<uint64_t> starts_, used_, summary_;
  bool starts(uint32_t addr) const { return starts_[addr >> 7] >> (addr >> 1 & 63) & 1; }
  bool used(uint32_t addr) const { return used_[addr >> 7] >> (addr >> 1 & 63) & 1; }
  void setused(uint32_t addr, bool on);
  void setstart(uint32_t addr);        ///< a free block begins at addr
  void clearstart(uint32_t addr);      ///< no block begins at addr
  void grow(uint32_t end);             ///< books for the addresses below end
  uint32_t next(uint32_t addr) const;  ///< the start of the block above addr's, or top_
  uint32_t prev(uint32_t addr) const;  ///< the start of the block below addr, 0 for none
  // The free blocks among them. Small ones by exact size, with the lowest
  // address of each run of sizes kept in a tree; larger ones by size class
  // (the size's highest bit) and address. The first fit so needs a few looks,
  // not a walk, however many holes there are.
  struct Holes {
    static constexpr uint32_t kSmall = 512;                ///< holes below this go by exact size
    static constexpr uint32_t kBuckets = kSmall / 2;       ///< sizes are even
    std::array<std::map<uint32_t, uint32_t>, 32> classes;  ///< holes of kSmall bytes and more
    std::array<std::set<uint32_t>, kBuckets> small;        ///< addresses of the holes of 2i bytes
    std::array<uint32_t, 2 * kBuckets> lowest;  ///< the tree: lowest address of its sizes, ~0 none
    std::array<uint32_t, 32> smallcount{};      ///< small holes by class
    uint32_t nonempty = 0;                      ///< bit k set: a hole of class k
    Holes() { lowest.fill(~0u); }
    void settle(uint32_t bucket);
    /// The lowest address of a small hole of 2 * bucket bytes or more, ~0 for none.
    uint32_t lowestfrom(uint32_t bucket) const;
    void add(uint32_t addr, uint32_t size);
    void remove(uint32_t addr, uint32_t size);
    /// The hole at addr grows from from to to bytes.
    void resize(uint32_t addr, uint32_t from, uint32_t to);
    /// The hole at addr of size bytes becomes the hole at to of tosize bytes.
    void move(uint32_t addr, uint32_t size, uint32_t to, uint32_t tosize);
    /// The lowest address of a hole of at least need bytes, or 0.
    uint32_t firstfit(uint32_t need) const;
    void clear();
  } holes_;
};

/// The program's heap. Its budget is kCoreBudget, or TAVOCORE when that is set.
Core& core();
/// `coreleft`: the contiguous core left, in bytes.
inline uint32_t coreleft() {
  return core().left();
}

/// Ends the program with "ALLOC" when a small fixed buffer cannot be had.
[[noreturn]] void allocabort();

/// A string that owns a block of the heap: a name, a comment, a line buffer.
/// The block is size bytes (at least the text and its NUL); move-only. A catalogue
/// holds tens of thousands of these, so it is two words: the bytes live in one
/// pooled buffer with their length, not in a std::string of their own.
class CoreText {
 public:
  CoreText() = default;
  CoreText(CoreText&& o) noexcept : buf_(o.buf_), addr_(o.addr_), capacity_(o.capacity_) {
    o.buf_ = nullptr;
    o.addr_ = 0;
  }
  CoreText& operator=(CoreText&& o) noexcept;
  CoreText(const CoreText&) = delete;
  CoreText& operator=(const CoreText&) = delete;
  ~CoreText() {
    if (addr_) core().give(addr_);  // moved-from texts are common: no call for them
    if (buf_) release();
  }

  /// A block of size bytes holding text (cut to size - 1); none when memory is short.
  static std::optional<CoreText> make(std::string_view text, uint32_t size);
  /// A block of exactly the text's length + 1.
  static std::optional<CoreText> make(std::string_view text) {
    return make(text, uint32_t(text.size() + 1));
  }
  /// As make, but ends the program with "ALLOC" when memory is short.
  static CoreText must(std::string_view text, uint32_t size);

  std::string_view str() const {
    return buf_ ? std::string_view(buf_->text(), buf_->length) : std::string_view();
  }
  const char* c_str() const { return buf_ ? buf_->text() : ""; }
  /// Replaces the text inside the same block (cut to fit the block).
  void assign(std::string_view text);
  uint32_t capacity() const { return capacity_; }
  /// False only for a text moved from or never made.
  bool held() const { return addr_ != 0; }

  /// The bytes of a text: length, room, then the characters and a NUL.
  struct Buffer {
    uint32_t length;  ///< characters, the NUL not counted
    uint32_t room;    ///< bytes of the whole buffer, this header included
    char* text() { return reinterpret_cast<char*>(this + 1); }
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
  };

 private:
  void release();
  Buffer* buf_ = nullptr;  ///< null for an empty text
  uint32_t addr_ = 0;
  uint32_t capacity_ = 0;
};

/// An optional CoreText in the CoreText's own two words: none is a text that
/// holds no block (a made text always holds one, if only for its NUL). A
/// FileRecord keeps two of these, and a std::optional would add a word to each.
class MaybeText {
 public:
  MaybeText() = default;
  MaybeText(std::optional<CoreText>&& t) {
    if (t) text_ = std::move(*t);
  }
  MaybeText& operator=(std::optional<CoreText>&& t) {
    text_ = t ? std::move(*t) : CoreText();
    return *this;
  }
  MaybeText& operator=(CoreText&& t) {
    text_ = std::move(t);
    return *this;
  }
  MaybeText& operator=(std::nullopt_t) {
    text_ = CoreText();
    return *this;
  }
  explicit operator bool() const { return text_.held(); }
  bool has_value() const { return text_.held(); }
  void reset() { text_ = CoreText(); }
  const CoreText* operator->() const { return &text_; }
  CoreText* operator->() { return &text_; }
  const CoreText& operator*() const { return text_; }
  CoreText& operator*() { return text_; }

 private:
  CoreText text_;
};

/// A counted block with no text of its own: records and arrays.
class CoreBlock {
 public:
  CoreBlock() = default;
  CoreBlock(CoreBlock&& o) noexcept : addr_(o.addr_) { o.addr_ = 0; }
  CoreBlock& operator=(CoreBlock&& o) noexcept {
    if (this != &o) {
      if (addr_) core().give(addr_);
      addr_ = o.addr_;
      o.addr_ = 0;
    }
    return *this;
  }
  CoreBlock(const CoreBlock&) = delete;
  CoreBlock& operator=(const CoreBlock&) = delete;
  ~CoreBlock() {
    if (addr_) core().give(addr_);
  }
  /// A block of n bytes; none when memory is short.
  static std::optional<CoreBlock> make(uint32_t n);
  bool held() const { return addr_ != 0; }

 private:
  uint32_t addr_ = 0;
};

}  // namespace platform
