#include "window_list.h"

#include <cstdint>
#include <cwchar>
#include <vector>

namespace qelvo {
namespace {

struct Search {
  const std::wstring& title;
  const std::wstring& class_name;
  int filter;
  std::vector<HWND> found;
};

bool Passes(HWND hwnd, const Search& s) {
  if (s.filter & kEnumByClass) {
    wchar_t cls[256];  // a class name has at most 256 characters, its end included
    const int n = GetClassNameW(hwnd, cls, 256);
    if (n <= 0 || _wcsicmp(cls, s.class_name.c_str()) != 0) return false;
  }
  if (s.filter & kEnumByTitle) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    if (text.find(s.title) == std::wstring::npos) return false;
  }
  return true;
}

BOOL CALLBACK OnWindow(HWND hwnd, LPARAM param) {
  Search& s = *reinterpret_cast<Search*>(param);
  if (Passes(hwnd, s)) s.found.push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK OnTopLevel(HWND hwnd, LPARAM param) {
  OnWindow(hwnd, param);
  // The children of each top-level window, every level of them.
  EnumChildWindows(hwnd, OnWindow, param);
  return TRUE;
}

}  // namespace

std::string ListWindows(HWND parent, const std::wstring& title, const std::wstring& class_name,
                        int filter) {
  Search s{title, class_name, filter, {}};
  if (parent) {
    // EnumChildWindows goes through the children of the children too.
    EnumChildWindows(parent, OnWindow, reinterpret_cast<LPARAM>(&s));
  } else {
    EnumWindows(OnTopLevel, reinterpret_cast<LPARAM>(&s));
  }
  std::string out;
  for (HWND h : s.found) {
    if (!out.empty()) out += ',';
    out += std::to_string(reinterpret_cast<intptr_t>(h));
  }
  return out;
}

}  // namespace qelvo
