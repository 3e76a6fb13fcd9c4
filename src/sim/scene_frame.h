// A simulated scene as one whole frame, the way a game window shows it, and the resource folder
// that lets our recognition engine read it: the template bitmaps and the dictionary made from the
// same pictures and words.
//
// Unlike the pixel simulation's searches, which look at pictures, words and coloured pixels on
// layers of their own, a frame holds them all at once: a word's ink or a picture's pixel can answer
// a colour search over it, as on a real screen. Scenes meant for frames keep such things apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/pixel_alphabet.h"
#include "sim/scene.h"
#include "vision/frame.h"

namespace qelvo::sim {

// The colour of the screen between things: it answers none of the colours the script searches.
inline constexpr uint32_t kScreenBackground = 0xFF2B5F17u;

// Makes the picture or glyph of every thing of `things` that can be drawn, in their order (the
// same order always gives the same pixels).
void LearnThings(PixelAlphabet& alphabet, const std::vector<Thing>& things);

// The frame of `screen` at `width` x `height` client pixels: the background, then each picture on
// a patch of the picture background (as the pixel simulation draws it), then the words' ink, then
// the coloured pixels of similarity 1 (the script's colour searches all ask for 1). Things lying
// partly outside are cut at the edges.
vision::Image RenderFrame(PixelAlphabet& alphabet, const std::vector<Thing>& screen, int width,
                          int height);

// Writes every picture of `alphabet` as a BMP file named after its template, and the dictionary of
// every word (our format, GBK text) as `dictionary_name`, into `dir` (made when missing). False,
// with `error` set, when a file cannot be written.
bool WriteResources(const PixelAlphabet& alphabet, const std::filesystem::path& dir,
                    const std::string& dictionary_name, std::string& error);

}  // namespace qelvo::sim
