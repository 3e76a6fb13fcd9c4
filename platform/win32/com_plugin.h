// The screen-automation plugin as a COM object, every verb called by its name through IDispatch
// with every argument passed by reference, so the object can write the found point back.
//
// COM's rule is that an object is used only in the apartment that made it. A run's object is made
// at the start, on the user-interface thread, and then used by the run's worker; so each object
// lives in a single-threaded apartment of its own: a thread that initialises COM, creates the
// object, makes every call the program asks of it, and releases it and leaves COM when the object
// is released. Callers wait for their call while serving the messages sent to their own thread.
#pragma once

#include <memory>
#include <string>

#include "ports/ports.h"

namespace qelvo {

class ComPlugin : public Plugin {
 public:
  // An object of `prog_id` (created by ProgID through the registration, in-process); null when
  // it cannot be created.
  static std::shared_ptr<ComPlugin> Create(const std::string& prog_id);
  ~ComPlugin() override;
  ComPlugin(const ComPlugin&) = delete;
  ComPlugin& operator=(const ComPlugin&) = delete;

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

  struct Apartment;

 private:
  explicit ComPlugin(std::unique_ptr<Apartment> apartment);
  std::unique_ptr<Apartment> apartment_;
};

}  // namespace qelvo
