/*
 * Keeps short tagged records of typed arguments in one fixed byte buffer and drops the oldest when
 * room runs out. Append measures a record, Reserve finds one unbroken stretch for it, and the
 * bytes are then packed in; RecordView::Next unpacks them in the same order, and AppendRecordArg
 * turns each argument into text. Kept records run from head_ to tail_, or, once wrapped, from
 * head_ to wrapEnd_ and then from 0 to tail_. A change of layout has to be made in ArgBytes,
 * Append and Next together.
 */
#include "engine/core/RecordRing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qm {

// A record: [size u16][tag u8][argc u8], then per argument [kind u8, high bit: text cut] and
//   Text: [length u16][bytes]   Int, UInt: [8 bytes]   Char: [1 byte]   Decimal: [double][digits u8, high bit: trim]
namespace {

constexpr size_t kHeaderBytes = 4;
// Shares a byte with the kind, so kind values must stay below 0x80. The trim bit shares the digits
// byte in the same way.
constexpr uint8_t kCutBit = 0x80;
constexpr uint8_t kTrimBit = 0x80;

// Uses memcpy because fields fall at arbitrary offsets, where a direct store could be misaligned.
// The type of v decides how many bytes are written, hence the explicit casts at the calls.
template <class T>
void Put(std::byte*& p, T v) {
  std::memcpy(p, &v, sizeof v);
  p += sizeof v;
}

template <class T>
T Get(const std::byte*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

// The longest prefix of `s` of at most `n` bytes that does not end inside a UTF-8 sequence.
size_t CutAt(std::string_view s, size_t n) {
  // Returning here also keeps s[n] below within range. For a two-byte character and n = 1, s[1] is
  // a continuation byte, so the cut moves back to 0.
  if (n >= s.size()) return s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Must equal what Append writes for the kind: the text "abc" takes 1 + 2 + 3 = 6 bytes.
size_t ArgBytes(const RecordArg::Kind kind, size_t textBytes) {
  switch (kind) {
    case RecordArg::Kind::Text: return 1 + 2 + textBytes;
    case RecordArg::Kind::Int:
    case RecordArg::Kind::UInt: return 1 + 8;
    case RecordArg::Kind::Char: return 1 + 1;
    case RecordArg::Kind::Decimal: return 1 + 8 + 1;
  }
  return 1;
}

}  // namespace

// Keeps trailing zeros: 1.5 with 3 digits prints as "1.500". The clamp to 0..9 leaves the trim bit
// free in the stored byte.
RecordArg RecordArg::Fixed(double v, int digits) {
  RecordArg a(v);
  a.digits_ = static_cast<uint8_t>(std::clamp(digits, 0, 9));
  a.trim_ = false;
  return a;
}

// Moves p past exactly one argument, so it may be called at most argc times per record. A text
// argument points into the ring's buffer and is valid only until those bytes are overwritten or
// the buffer is replaced.
RecordView::Arg RecordView::Next(const std::byte*& p) {
  const uint8_t k = Get<uint8_t>(p);
  Arg a{static_cast<RecordArg::Kind>(k & ~kCutBit)};
  switch (a.kind) {
    case RecordArg::Kind::Text: {
      const uint16_t n = Get<uint16_t>(p);
      a.text = std::string_view(reinterpret_cast<const char*>(p), n);
      a.cut = (k & kCutBit) != 0;
      p += n;
      break;
    }
    case RecordArg::Kind::Int: a.i = Get<int64_t>(p); break;
    case RecordArg::Kind::UInt: a.u = Get<uint64_t>(p); break;
    case RecordArg::Kind::Char: a.i = static_cast<char>(Get<uint8_t>(p)); break;
    case RecordArg::Kind::Decimal: {
      a.d = Get<double>(p);
      const uint8_t f = Get<uint8_t>(p);
      a.digits = f & ~kTrimBit;
      a.trim = (f & kTrimBit) != 0;
      break;
    }
  }
  return a;
}

void AppendDecimal(std::string& out, double v, int digits, bool trim) {
  if (!std::isfinite(v)) {
    out += std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf";
    return;
  }
  char buf[400];  // %.9f of the largest double fits
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  if (ec != std::errc()) end = buf + std::snprintf(buf, sizeof buf, "%g", v);
  std::string_view s(buf, static_cast<size_t>(end - buf));
  // Without a decimal point the zeros are significant, and "100" would shrink to "1". With one,
  // "2.500" becomes "2.5" and "3.000" becomes "3".
  if (trim && s.find('.') != std::string_view::npos) {
    while (s.back() == '0') s.remove_suffix(1);
    if (s.back() == '.') s.remove_suffix(1);
  }
  // Rounding can leave a sign on zero: -0.0004 with 3 digits is "-0.000", trimmed to "-0" and
  // printed as "0".
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string_view::npos) s.remove_prefix(1);  // no "-0"
  out += s;
}

void AppendRecordArg(std::string& out, const RecordView::Arg& arg) {
  char buf[24];
  switch (arg.kind) {
    case RecordArg::Kind::Text:
      out += arg.text;
      if (arg.cut) out += "...";
      return;
    case RecordArg::Kind::Int: {
      auto r = std::to_chars(buf, buf + sizeof buf, arg.i);
      out.append(buf, r.ptr);
      return;
    }
    case RecordArg::Kind::UInt: {
      auto r = std::to_chars(buf, buf + sizeof buf, arg.u);
      out.append(buf, r.ptr);
      return;
    }
    case RecordArg::Kind::Char: out += static_cast<char>(arg.i); return;
    case RecordArg::Kind::Decimal: AppendDecimal(out, arg.d, arg.digits, arg.trim); return;
  }
}

// Converts the argument to the form read from a record, so both go through the same formatting.
void AppendRecordArg(std::string& out, const RecordArg& a) {
  RecordView::Arg v{a.kind_, a.text_};
  if (a.kind_ == RecordArg::Kind::UInt) v.u = a.uint_;
  else if (a.kind_ == RecordArg::Kind::Decimal) v.d = a.decimal_, v.digits = a.digits_, v.trim = a.trim_;
  else if (a.kind_ != RecordArg::Kind::Text) v.i = a.int_;
  AppendRecordArg(out, v);
}

// ---------------------------------------------------------------- the ring

RecordRing::RecordRing(size_t capacityBytes) { Reset(capacityBytes); }

void RecordRing::Reset(size_t capacityBytes) {
  // Room for at least one record of the largest size.
  capacity_ = std::max(capacityBytes, kHeaderBytes + kMaxTextBytes + 255 * 11);
  // The bytes start uninitialised, so nothing may be read before Append has written it.
  buf_ = std::make_unique_for_overwrite<std::byte[]>(capacity_);
  Clear();
}

void RecordRing::Clear() {
  // Record numbers go on across a clear: with first_ 5 and 3 records kept, the next record is
  // number 8.
  first_ += count_;
  count_ = 0;
  used_ = 0;
  head_ = tail_ = wrapEnd_ = 0;
  wrapped_ = false;
}

size_t RecordRing::SizeAt(size_t at) const {
  uint16_t n;
  std::memcpy(&n, &buf_[at], sizeof n);
  return n;
}

// Copies no argument bytes; the view points into the buffer and lasts only as long as the record
// does.
RecordView RecordRing::ViewAt(size_t at) const {
  RecordView v;
  v.tag_ = static_cast<uint8_t>(buf_[at + 2]);
  v.argc_ = static_cast<uint8_t>(buf_[at + 3]);
  v.args_ = &buf_[at + kHeaderBytes];
  return v;
}

// Needs at least one record, since it reads the size at head_.
void RecordRing::DropOldest() {
  const size_t n = SizeAt(head_);
  head_ += n;
  used_ -= n;
  --count_;
  droppedBefore_ = ++first_;
  ++droppedCount_;
  // The bytes between wrapEnd_ and the end of the buffer hold no record, so the head jumps to 0.
  if (wrapped_ && head_ == wrapEnd_) head_ = 0, wrapped_ = false;
  // An empty ring starts again at 0, giving the next record the whole buffer in one piece. Since
  // Reset makes the capacity large enough for any record, the loop in Reserve always ends.
  if (count_ == 0) head_ = tail_ = 0, wrapped_ = false;
}

// With capacity_ 10000, head_ 300, tail_ 9950 and size 80, only 50 bytes are left, so wrapEnd_
// becomes 9950 and the record goes to 0, where 300 bytes are free. Once wrapped, the oldest
// records are dropped until the gap before head_ is wide enough.
std::byte* RecordRing::Reserve(size_t size, size_t& dropped) {
  for (;;) {
    if (!wrapped_) {
      if (capacity_ - tail_ >= size) break;
      // The rest of the buffer is too short: the kept records end here and writing goes on at 0.
      wrapEnd_ = tail_;
      tail_ = 0;
      wrapped_ = true;
      continue;
    }
    if (head_ - tail_ >= size) break;
    DropOldest();
    ++dropped;
  }
  std::byte* p = &buf_[tail_];
  lastAt_ = tail_;
  tail_ += size;
  used_ += size;
  ++count_;
  return p;
}

size_t RecordRing::Append(uint8_t tag, std::initializer_list<RecordArg> args) {
  // The count is stored in one byte, so arguments after the 255th are left out.
  const size_t argc = std::min<size_t>(args.size(), 255);
  // Measure first, cutting texts once the record's text budget is spent.
  size_t size = kHeaderBytes, budget = kMaxTextBytes, i = 0;
  for (const RecordArg& a : args) {
    if (i++ == argc) break;
    size_t text = 0;
    // The texts share one budget in argument order, so a long early text can leave nothing for
    // later ones.
    if (a.kind_ == RecordArg::Kind::Text) text = CutAt(a.text_, budget), budget -= text;
    size += ArgBytes(a.kind_, text);
  }
  size_t dropped = 0;
  std::byte* p = Reserve(size, dropped);
  Put(p, static_cast<uint16_t>(size));
  Put(p, tag);
  Put(p, static_cast<uint8_t>(argc));
  // The second pass must repeat the cuts of the first exactly, or the bytes written would not
  // match the size reserved.
  budget = kMaxTextBytes, i = 0;
  for (const RecordArg& a : args) {
    if (i++ == argc) break;
    switch (a.kind_) {
      case RecordArg::Kind::Text: {
        const size_t n = CutAt(a.text_, budget);
        budget -= n;
        // A text that was empty from the start is not marked as cut; one emptied by the budget is.
        Put(p, static_cast<uint8_t>(static_cast<uint8_t>(a.kind_) | (n < a.text_.size() ? kCutBit : 0)));
        Put(p, static_cast<uint16_t>(n));
        if (n) std::memcpy(p, a.text_.data(), n);  // an empty view may hold no pointer
        p += n;
        break;
      }
      case RecordArg::Kind::Int: Put(p, static_cast<uint8_t>(a.kind_)), Put(p, a.int_); break;
      case RecordArg::Kind::UInt: Put(p, static_cast<uint8_t>(a.kind_)), Put(p, a.uint_); break;
      case RecordArg::Kind::Char: Put(p, static_cast<uint8_t>(a.kind_)), Put(p, static_cast<uint8_t>(a.int_)); break;
      case RecordArg::Kind::Decimal:
        Put(p, static_cast<uint8_t>(a.kind_)), Put(p, a.decimal_);
        Put(p, static_cast<uint8_t>(a.digits_ | (a.trim_ ? kTrimBit : 0)));
        break;
    }
  }
  // The number of old records this call pushed out, not a running total.
  return dropped;
}

}  // namespace qm
