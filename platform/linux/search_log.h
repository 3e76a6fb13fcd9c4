// Every search a run makes, one line each, appended to a file: the raw material of the list of
// resources the script needs (tools/make_manifest.py). QELVO_SEARCH_LOG names the file for `sim`
// and the tests.
#pragma once

#include <string_view>

#include "automation/primitives.h"

namespace qelvo::sim {

// Opens the file QELVO_SEARCH_LOG names, when it is set and not empty; true when one is open.
bool OpenSearchLogFromEnvironment();
// One line per distinct search: verb, the templates or words, x1,y1,x2,y2, colour, similarity
// (tabs between). Several processes may share the file: each line is written whole. Nothing
// when no log is open.
void LogSearch(std::string_view verb, Region r, std::string_view what, std::string_view color,
               float similarity);
// OpenSearchLogFromEnvironment, and when a log is open every search of the process goes to it.
void LogSearchesFromEnvironment();

}  // namespace qelvo::sim
