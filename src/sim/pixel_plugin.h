// `sim --pixels`: the simulated game drawn as pixels. Each search draws the scene as it is now
// (after the rules) and asks our recognition engine; clicks, keys, the clock and the rules stay
// the simulator's. Pictures, words and coloured pixels are drawn on layers of their own, so a word
// never answers a colour search; a thing of similarity s is drawn with enough pixels off that a
// search at s finds it and one above s does not. Only the parts of the screen around things are
// drawn: the background between them holds nothing any search could find.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/pixel_alphabet.h"
#include "sim/sim_plugin.h"

namespace qelvo::sim {

class PixelPlugin : public SimPlugin {
 public:
  // `overlap` is told once of every pair of things whose pixels touch, as a line starting
  // "overlap".
  PixelPlugin(VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules = {},
              Recorder recorder = {}, std::function<void(std::string_view)> overlap = {});
  ~PixelPlugin() override;

  // While things on screen touch, answer as the symbolic simulator does. For running a whole
  // test suite with pixels: scenes that put things on each other are left to the symbols.
  void AnswerTouchingScenesBySymbols() { symbols_when_touching_ = true; }

  int FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
              const std::string& delta_color, float similarity, int direction, int& x,
              int& y) override;
  int FindStrFast(int x1, int y1, int x2, int y2, const std::string& text, const std::string& color,
                  float similarity, int& x, int& y) override;
  int FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                int direction, int& x, int& y) override;
  std::string Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                  float similarity) override;

 private:
  struct Layers;
  bool BySymbols();
  std::unique_ptr<Layers> layers_;
  bool symbols_when_touching_ = false;
};

// True when `t` can be drawn: a picture with a name, a word or a pixel with a valid colour, not
// too far out.
bool Drawable(const Thing& t);
// Draws `t` at its place in `img` (whose origin places it; the thing must lie wholly inside): its
// picture or its word's ink, with as many pixels off as its similarity asks for. A picture's
// pixels left off take `background`; a word draws only its ink.
void DrawThing(PixelAlphabet& alphabet, vision::Image& img, const Thing& t, uint32_t background);

// The default overlap line printer: standard error.
void PrintOverlapToStderr(std::string_view line);

}  // namespace qelvo::sim
