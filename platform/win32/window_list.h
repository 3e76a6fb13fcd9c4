// The plugin's window enumeration: the windows below a parent that pass a filter, as the text the
// script reads ("hwnd1,hwnd2,...", decimal).
#pragma once

#include <windows.h>

#include <string>

namespace qelvo {

// The filter's bits. A window passes when it passes every test whose bit is set; with neither
// bit, every window passes.
inline constexpr int kEnumByTitle = 1;  // its title contains `title`
inline constexpr int kEnumByClass = 2;  // its class name is `class_name` (case ignored, as the
                                        // system compares class names)

// Every window below `parent` at any depth (below the desktop, all windows, for a null parent) in
// the system's order, each parent before its children, that passes `filter`: their handles in
// decimal joined by ","; empty when none.
std::string ListWindows(HWND parent, const std::wstring& title, const std::wstring& class_name,
                        int filter);

}  // namespace qelvo
