#pragma once

#include <string>

namespace qelvo {

// qelvo-pilot options [--profile FILE] [--markdown]: every option the script reads, by area;
// with --profile the values the profile sets and a warning for each of its keys no routine
// reads; with --markdown the player's page of options (docs/options.md).
int OptionsCommand(int argc, char** argv);

// The page docs/options.md, made from the catalogue.
std::string OptionsMarkdown();

}  // namespace qelvo
