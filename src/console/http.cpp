/*
 * Finds and sets headers by name without regard to ASCII case. Header gives the first match;
 * SetHeader overwrites the first match or appends, so setting a name twice does not send it twice.
 */
#include "console/http.h"

namespace qelvo::console {
namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (SameNoCase(k, name)) return v;
  return {};
}

void HttpResponse::SetHeader(const std::string& name, const std::string& value) {
  for (auto& [k, v] : headers) {
    if (SameNoCase(k, name)) {
      // The name keeps the spelling it was first set with.
      v = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

}  // namespace qelvo::console
