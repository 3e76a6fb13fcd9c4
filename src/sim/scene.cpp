/*
 * Decides whether a thing's color answers a color search: ParseHex6 turns hex text into channels
 * and ColorMatches tries the alternatives from left to right until one fits.
 */
#include "sim/scene.h"

#include <cstdlib>

#include "core/text.h"

namespace qelvo::sim {
namespace {

// On false, rgb may be partly written and must not be used.
bool ParseHex6(std::string_view s, int rgb[3]) {
  if (s.size() != 6) return false;
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (int j = 0; j < 2; ++j) {
      char c = s[static_cast<size_t>(i * 2 + j)];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    rgb[i] = v;
  }
  return true;
}

}  // namespace

bool ColorMatches(const std::string& wanted, const std::string& color) {
  int have[3];
  if (!ParseHex6(color, have)) return false;
  std::string_view rest(wanted);
  while (true) {
    size_t bar = rest.find('|');
    std::string_view alt = TrimBlanks(rest.substr(0, bar));
    if (!alt.empty()) {
      int want[3], tol[3] = {0, 0, 0};
      size_t dash = alt.find('-');
      // With wanted "ffffff-101010" each channel may differ by 16: f0f0f0 (240, off by 15)
      // matches. Without a dash the tolerance is 0; an unreadable alternative is skipped.
      bool ok = ParseHex6(alt.substr(0, dash), want) &&
                (dash == std::string_view::npos || ParseHex6(alt.substr(dash + 1), tol));
      if (ok && std::abs(have[0] - want[0]) <= tol[0] && std::abs(have[1] - want[1]) <= tol[1] &&
          std::abs(have[2] - want[2]) <= tol[2])
        return true;
    }
    if (bar == std::string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

}  // namespace qelvo::sim
