// Every text the system makes of a double and every double it reads from a
// text, for a fixed list of awkward numbers, written to the file named by the
// one argument. scripts/test-windows.sh runs it from the Linux and the
// Windows build and compares the two files byte for byte: the same numbers
// must read and print the same on every platform, whatever its C runtime.
//
// The numbers are made with integer arithmetic and exact floating-point
// operations only, so both builds make the very same list.

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "base/fields.h"
#include "input/freeformat.h"

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

std::string bits(double value) {
  char text[17];
  const auto result =
      std::to_chars(text, text + sizeof text, std::bit_cast<std::uint64_t>(value), 16);
  return std::string(text, result.ptr);
}

// A double where printing goes wrong: any bit pattern, a true tie in binary,
// a decimal tie or its neighbours, the magnitudes of the reports.
double awkward(std::mt19937_64& random) {
  const std::uint64_t pick = random() % 6;
  const double decimals = kPowersOfTen[random() % 7];
  const auto whole = static_cast<double>(random() % 10'000'000);
  switch (pick) {
    case 0:
      return std::bit_cast<double>(random());
    case 1: {  // an odd multiple of 2^-k: exact, a tie at some number of decimals
      double value = static_cast<double>(2 * (random() % 100'000) + 1);
      for (std::uint64_t k = 1 + random() % 20; k > 0; --k) value *= 0.5;
      return value;
    }
    case 2:
      return (whole + 0.5) / decimals;
    case 3: {  // one step either side of a decimal tie
      const auto tie = std::bit_cast<std::uint64_t>((whole + 0.5) / decimals);
      return std::bit_cast<double>(random() % 2 ? tie + 1 : tie - 1);
    }
    case 4:
      return -(whole + static_cast<double>(random() % 1000) / 1000.0) / decimals;
    default:
      return static_cast<double>(random() >> 11) / 9007199254740992.0 * 5000.0;
  }
}

// A number as a user may write it in an input file: digits with or without a
// point, sometimes more than a double holds, an exponent with E or D.
std::string written(std::mt19937_64& random) {
  std::string text = random() % 4 == 0 ? "-" : (random() % 8 == 0 ? "+" : "");
  const std::uint64_t digits = 1 + random() % 25;
  const std::uint64_t point = random() % (digits + 2);
  for (std::uint64_t k = 0; k < digits; ++k) {
    if (k == point) text += '.';
    text += static_cast<char>('0' + random() % 10);
  }
  if (point == digits) text += '.';
  if (random() % 3 == 0) {
    text += "EeDd"[random() % 4];
    if (random() % 2) text += random() % 2 ? '-' : '+';
    text += std::to_string(random() % 330);
  }
  return text;
}

void printed(std::ofstream& out, double value) {
  out << bits(value) << ' ' << hdfe::formatShortest(value);
  for (const int decimals : {0, 1, 2, 4, 6}) out << ' ' << hdfe::formatF(value, 0, decimals);
  out << " [" << hdfe::formatF(value, 8, 4) << "] [" << hdfe::formatF(value, 5, 1) << "] "
      << hdfe::formatFixed(value, 0) << ' ' << hdfe::formatFixed(value, 2) << ' '
      << hdfe::formatGeneral(value, 6) << ' ' << nlohmann::json(value).dump() << '\n';
}

void read(std::ofstream& out, const std::string& text) {
  double value = 0.0;
  const hdfe::ReadStatus status = hdfe::readFreeLine(text, {&value});
  out << text << ' ';
  if (status == hdfe::ReadStatus::Ok) {
    out << bits(value) << '\n';
  } else {
    out << "unread\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: numbers-check OUTPUT\n", stderr);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  std::mt19937_64 random(22);
  for (int n = 0; n < 100'000; ++n) {
    const double value = awkward(random);
    printed(out, value);
    read(out, hdfe::formatShortest(value));  // reads back as the same double
    read(out, written(random));
  }
  out.close();
  return out ? 0 : 1;
}
