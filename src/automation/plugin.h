// The screen-automation plugin as the program calls it: one object per run, every verb by name.
// Coordinates are client pixels of the bound window. Search results are written to x and y, -1
// and -1 when nothing matched. The real plugin is a COM object on Windows; the simulator answers
// from a scene.
#pragma once

#include <cstdint>
#include <string>

namespace qelvo {

class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual int BindWindow(int64_t hwnd, const std::string& display, const std::string& mouse,
                         const std::string& keyboard, int mode) = 0;
  virtual int UnBindWindow() = 0;
  virtual int SetShowErrorMsg(int show) = 0;
  virtual int SetPath(const std::string& directory) = 0;
  virtual int SetDict(int index, const std::string& file) = 0;

  virtual int FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
                      const std::string& delta_color, float similarity, int direction, int& x,
                      int& y) = 0;
  virtual int FindStrFast(int x1, int y1, int x2, int y2, const std::string& text,
                          const std::string& color, float similarity, int& x, int& y) = 0;
  virtual int FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                        int direction, int& x, int& y) = 0;
  virtual std::string Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                          float similarity) = 0;

  virtual int MoveTo(int x, int y) = 0;
  virtual int MoveR(int dx, int dy) = 0;
  virtual int LeftClick() = 0;
  virtual int LeftDown() = 0;
  virtual int LeftUp() = 0;
  virtual int KeyPress(int vk) = 0;
  virtual int KeyDown(int vk) = 0;
  virtual int KeyUp(int vk) = 0;

  virtual std::string EnumWindow(int64_t parent, const std::string& title,
                                 const std::string& class_name, int filter) = 0;
  virtual std::string Ver() = 0;

  // Writes the last frame the plugin looked at as a PNG file, for the watchdog's evidence. Only
  // our own recognition engine keeps frames; the others answer false.
  virtual bool SaveFrame(const std::string& png_path) { return false; }
};

}  // namespace qelvo
