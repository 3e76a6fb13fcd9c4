// The screen-automation plugin as a COM object, every verb called by its name through IDispatch
// with every argument passed by reference, so the object can write the found point back.
//
// COM's rule is that an object is used only in the apartment that made it. A run's object is made
// at the start, on the user-interface thread, and then used by the run's worker; so each object
// lives in a single-threaded apartment of its own: a thread that initialises COM, creates the
// object, makes every call the program asks of it, and releases it and leaves COM when the object
// is released. Callers wait for their call while serving the messages sent to their own thread.
// A call that never returns can be given up on (a run's stop does, after its wait): the caller
// goes on, and the object's thread stays behind in the call.
#pragma once

#include <cstdint>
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

  // Gives up on the plugin call that the thread `thread_id` is waiting for, if it waits for one:
  // that call returns at once (as a failed call), every later call of its object fails at once,
  // and the object's thread is left behind, still in the call, when the object is released.
  // False when the thread waits for no call (or for one already given up).
  static bool GiveUpCallOf(uint32_t thread_id);

  struct Apartment;

 private:
  explicit ComPlugin(std::shared_ptr<Apartment> apartment);
  std::shared_ptr<Apartment> apartment_;
};

}  // namespace qelvo
