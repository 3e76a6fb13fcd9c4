// Our own recognition engine behind the plugin's verbs: the searches read frames from a frame
// source (a window capture, a still screenshot) and the input goes to an input sink (messages
// posted to the bound window, or nowhere). Templates and the dictionary come from Resources.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ports/ports.h"
#include "vision/resources.h"

namespace qelvo::vision {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The window's pixels now; the view stays valid until the next call. False when there is none.
  virtual bool Capture(Frame& frame) = 0;
  // 1 when `hwnd` is bound from now on.
  virtual int Bind(int64_t hwnd) { return 1; }
  virtual void Unbind() {}
  virtual std::string EnumWindow(int64_t parent, const std::string& title,
                                 const std::string& class_name, int filter) {
    return {};
  }
};

class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LeftDown() = 0;
  virtual void LeftUp() = 0;
  virtual void KeyDown(int vk) = 0;
  virtual void KeyUp(int vk) = 0;
};

// Told of every search: its verb, region, what, colour, similarity and the result text.
struct SearchNote {
  std::string verb;
  int x1, y1, x2, y2;
  std::string what, color;
  float similarity;
  std::string result;
};

class VisionPlugin : public Plugin {
 public:
  // `input` may be null: input switched off.
  VisionPlugin(std::shared_ptr<FrameSource> frames, std::shared_ptr<InputSink> input,
               Resources::Notice notice = {});

  Resources& resources() { return resources_; }
  std::function<void(const SearchNote&)> on_search;

  int BindWindow(int64_t hwnd, const std::string& display, const std::string& mouse,
                 const std::string& keyboard, int mode) override;
  int UnBindWindow() override;
  int SetShowErrorMsg(int show) override;
  int SetPath(const std::string& directory) override;
  int SetDict(int index, const std::string& file) override;
  int FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
              const std::string& delta_color, float similarity, int direction, int& x,
              int& y) override;
  int FindStrFast(int x1, int y1, int x2, int y2, const std::string& text, const std::string& color,
                  float similarity, int& x, int& y) override;
  int FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                int direction, int& x, int& y) override;
  std::string Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                  float similarity) override;
  int MoveTo(int x, int y) override;
  int MoveR(int dx, int dy) override;
  int LeftClick() override;
  int LeftDown() override;
  int LeftUp() override;
  int KeyPress(int vk) override;
  int KeyDown(int vk) override;
  int KeyUp(int vk) override;
  std::string EnumWindow(int64_t parent, const std::string& title, const std::string& class_name,
                         int filter) override;
  std::string Ver() override;
  // The bound window as it is now, as a PNG file: the frame a stuck run looked at last.
  bool SaveFrame(const std::string& png_path) override;

 private:
  // Tells on_search (which must be set) of a search.
  void Note(const char* verb, int x1, int y1, int x2, int y2, const std::string& what,
            const std::string& color, float similarity, std::string result);

  std::shared_ptr<FrameSource> frames_;
  std::shared_ptr<InputSink> input_;
  Resources resources_;
  int px_ = 0, py_ = 0;  // the pointer
  // Kept from one search to the next, so a search allocates nothing.
  std::vector<const Template*> pics_;
  std::vector<const Glyph*> glyphs_;
  ColorSpec color_;
};

// The version text of our engine.
inline constexpr const char* kVisionVersion = "qelvo-vision 1";

}  // namespace qelvo::vision
