// Test helper: an 80 x 25 screen that plays back what a dialog printed (the ANSI
// sequences the program uses, line insertion and deletion included), so that tests can
// read rows and the cursor the way the user sees them.
#pragma once

#include <array>
#include <string>
#include <vector>

// The sequences expected texts spell out, written here rather than taken from
// the code under test.
#define BOLD "\x1b[1m"
#define NORMAL "\x1b[0m"
#define CLS "\x1b[H\x1b[2J"
#define EEOL "\x1b[K"

namespace comments::testing {

class Screen {
 public:
  Screen() : rows_(25, std::string(80, ' ')) {}

  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); i++) {
      char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size()) {
        char n = bytes[++i];
        if (n == '7') saved_ = {row_, col_};
        if (n == '8') row_ = saved_[0], col_ = saved_[1];
        if (n == 'D') index(1);
        if (n == 'M') index(-1);
        if (n != '[') continue;
        std::vector<int> p(1, 0);
        while (++i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
          if (bytes[i] == ';')
            p.push_back(0);
          else
            p.back() = p.back() * 10 + (bytes[i] - '0');
        }
        if (i >= bytes.size()) return;
        csi(bytes[i], p);
      } else if (c == '\n') {
        if (row_ == bottom_)
          index(1);
        else if (row_ < 24)
          row_++;
        col_ = 0;  // the terminal's output turns "\n" into "\r\n"
      } else if (c == '\r') {
        col_ = 0;
      } else if (c == '\b') {
        if (col_ > 0) col_--;
      } else if (c != '\a') {
        if (col_ >= 80) {
          col_ = 0;
          if (row_ < 24) row_++;
        }
        rows_[size_t(row_)][size_t(col_++)] = c;
      }
    }
  }
  /// Row r (1-based), all 80 columns.
  const std::string& row(int r) const { return rows_[size_t(r - 1)]; }
  /// Row r from column c (both 1-based), n columns.
  std::string at(int r, int c, int n) const { return row(r).substr(size_t(c - 1), size_t(n)); }
  /// The cursor, 1-based.
  int cursorrow() const { return row_ + 1; }
  int cursorcol() const { return col_ + 1; }

 private:
  void csi(char final, const std::vector<int>& p) {
    auto arg = [&](size_t k, int def) { return k < p.size() && p[k] ? p[k] : def; };
    switch (final) {
      case 'H':
        row_ = arg(0, 1) - 1;
        col_ = arg(1, 1) - 1;
        break;
      case 'J':
        for (auto& r : rows_) r.assign(80, ' ');
        break;
      case 'K':
        if (col_ < 80)
          rows_[size_t(row_)].replace(size_t(col_), size_t(80 - col_), size_t(80 - col_), ' ');
        break;
      case 'L':
      case 'M':
        for (int k = 0; k < arg(0, 1); k++) {
          if (final == 'M') {
            rows_.erase(rows_.begin() + row_);
            rows_.push_back(std::string(80, ' '));
          } else {
            rows_.pop_back();
            rows_.insert(rows_.begin() + row_, std::string(80, ' '));
          }
        }
        col_ = 0;
        break;
      case 'r':
        top_ = p.size() >= 2 ? arg(0, 1) - 1 : 0;
        bottom_ = p.size() >= 2 ? arg(1, 25) - 1 : 24;
        row_ = col_ = 0;
        break;
    }
    if (final == 'K' && p[0] == 2) rows_[size_t(row_)].assign(80, ' ');
  }
  void index(int dir) {
    if (dir > 0 && row_ == bottom_) {
      rows_.erase(rows_.begin() + top_);
      rows_.insert(rows_.begin() + bottom_, std::string(80, ' '));
    } else if (dir < 0 && row_ == top_) {
      rows_.erase(rows_.begin() + bottom_);
      rows_.insert(rows_.begin() + top_, std::string(80, ' '));
    } else {
      row_ += dir;
    }
  }

  std::vector<std::string> rows_;
  int row_ = 0, col_ = 0, top_ = 0, bottom_ = 24;
  std::array<int, 2> saved_{0, 0};
};

}  // namespace comments::testing
