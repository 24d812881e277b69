// Bounded storage for the log and the journal: records made of a tag and a few typed arguments
// (texts copied in, numbers kept as numbers), packed one after another in a byte ring allocated once.
// Writing copies bytes and never allocates; a record is turned into text only when someone reads it.
// When the ring is full the oldest records make room, and the ring remembers how many went that way.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

// One argument of a record: a text (copied into the record), a whole number, a character or a
// decimal number. Decimals are written with up to `digits` decimals and, when `trim` is set,
// trailing zeros dropped ("0.8", "1").
class RecordArg {
 public:
  enum class Kind : uint8_t { Text, Int, UInt, Char, Decimal };

  RecordArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
  RecordArg(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}
  RecordArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
  RecordArg(char c) : kind_(Kind::Char), int_(c) {}
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  RecordArg(I v) {
    if constexpr (std::is_signed_v<I>) kind_ = Kind::Int, int_ = v;
    else kind_ = Kind::UInt, uint_ = v;
  }
  RecordArg(double v) : kind_(Kind::Decimal), decimal_(v) {}
  RecordArg(bool) = delete;  // write "true"/"false" or a number on purpose

  // A decimal with exactly `digits` decimals (0 to 9), zeros kept.
  static RecordArg Fixed(double v, int digits);

 private:
  friend class RecordRing;
  friend void AppendRecordArg(std::string& out, const RecordArg& arg);
  Kind kind_ = Kind::Text;
  uint8_t digits_ = 3;
  bool trim_ = true;
  std::string_view text_;
  union {
    int64_t int_ = 0;
    uint64_t uint_;
    double decimal_;
  };
};

// A stored record as a reader sees it: its tag and its arguments in order.
class RecordView {
 public:
  struct Arg {
    RecordArg::Kind kind;
    std::string_view text;  // Text (possibly cut short, see `cut`)
    int64_t i = 0;          // Int, Char
    uint64_t u = 0;         // UInt
    double d = 0;           // Decimal
    int digits = 3;
    bool trim = true;
    bool cut = false;  // the text was longer than a record holds
  };

  uint8_t tag() const { return tag_; }
  int argCount() const { return argc_; }
  // Visits the arguments in order.
  template <class F>
  void ForEachArg(F&& f) const {
    const std::byte* p = args_;
    for (int i = 0; i < argc_; ++i) f(Next(p));
  }

 private:
  friend class RecordRing;
  static Arg Next(const std::byte*& p);
  uint8_t tag_ = 0;
  int argc_ = 0;
  const std::byte* args_ = nullptr;
};

// Appends the text of one argument: texts as they are, numbers in plain decimal.
void AppendRecordArg(std::string& out, const RecordView::Arg& arg);
void AppendRecordArg(std::string& out, const RecordArg& arg);
// Appends a decimal number with up to `digits` decimals, trailing zeros dropped when `trim` is set;
// "-0" reads "0".
void AppendDecimal(std::string& out, double v, int digits = 3, bool trim = true);

class RecordRing {
 public:
  // Texts of one record beyond this many bytes are cut short (the reader marks the cut).
  static constexpr size_t kMaxTextBytes = 8192;

  explicit RecordRing(size_t capacityBytes);

  // Stores a record, dropping the oldest ones while it does not fit. Returns how many were dropped.
  size_t Append(uint8_t tag, std::initializer_list<RecordArg> args);
  // Drops every record and sets a new capacity; numbering goes on where it was.
  void Reset(size_t capacityBytes);
  // Drops every record; numbering goes on where it was.
  void Clear();

  size_t capacity() const { return capacity_; }
  size_t bytesUsed() const { return used_; }
  size_t size() const { return count_; }
  // Records are numbered from 0 in the order they were written.
  uint64_t written() const { return first_ + count_; }
  uint64_t first() const { return first_; }
  // Records numbered below this were dropped to make room (not by Clear).
  uint64_t droppedBefore() const { return droppedBefore_; }
  uint64_t droppedCount() const { return droppedCount_; }

  // The record written last (there must be one).
  RecordView last() const { return ViewAt(lastAt_); }
  // Visits the kept records numbered `since` or later, oldest first: f(number, view).
  template <class F>
  void ForEach(uint64_t since, F&& f) const {
    uint64_t n = first_;
    size_t at = head_;
    for (size_t i = 0; i < count_; ++i, ++n) {
      if (wrapped_ && at == wrapEnd_) at = 0;
      const RecordView view = ViewAt(at);
      if (n >= since) f(n, view);
      at += SizeAt(at);
    }
  }

 private:
  size_t SizeAt(size_t at) const;
  RecordView ViewAt(size_t at) const;
  std::byte* Reserve(size_t size, size_t& dropped);
  void DropOldest();

  std::unique_ptr<std::byte[]> buf_;
  size_t capacity_ = 0;
  // Kept records lie in [head_, tail_), or, once wrapped, in [head_, wrapEnd_) and then [0, tail_).
  size_t head_ = 0;
  size_t tail_ = 0;
  size_t wrapEnd_ = 0;
  bool wrapped_ = false;
  size_t lastAt_ = 0;
  size_t count_ = 0;
  size_t used_ = 0;
  uint64_t first_ = 0;
  uint64_t droppedBefore_ = 0;
  uint64_t droppedCount_ = 0;
};

}  // namespace qm
