// Every template file and dictionary word the script searches for, in one table: its name, the
// routines that search it (their source files under src/script), the regions, the colours or
// delta colours and the similarities they pass. A player's resource folder ("zrth") must hold
// every picture, and its dictionary a glyph of every word. The table is made by
// tools/make_manifest.py; the tests hold every search the scenes make against it.
#pragma once

#include <span>
#include <string_view>

namespace qelvo {

enum class ResourceKind { kPicture, kWord };

struct ResourceSpec {
  std::string_view name;  // the template's file name, or the word
  ResourceKind kind;
  // file:function (or file:table) under src/script, blank-separated: "bosses/border_kill:Kill"
  std::string_view routines;
  std::string_view regions;       // "x1,y1,x2,y2" blank-separated; empty when no scene reached it
  std::string_view colors;        // ColorSpecs (words) or delta colours (pictures), joined by ";"
  std::string_view similarities;  // "1.0", or "0.9 1.0"
};

// Pictures first, then words, each by name.
std::span<const ResourceSpec> ResourceManifest();
// nullptr when the script never searches for it.
const ResourceSpec* FindResource(std::string_view name, ResourceKind kind);

}  // namespace qelvo
