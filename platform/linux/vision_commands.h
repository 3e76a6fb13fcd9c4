// The tools of a template author:
//   qelvo-pilot probe SCREENSHOT [--res DIR] [--dict FILE] [ROUTINE ARGS...]
//   qelvo-pilot dict add DICT SCREENSHOT X Y W H COLORSPEC WORD
//   qelvo-pilot dict list DICT
//   qelvo-pilot pic add SCREENSHOT X Y W H NAME.bmp
#pragma once

namespace qelvo {

int ProbeCommand(int argc, char** argv);
int DictCommand(int argc, char** argv);
int PicCommand(int argc, char** argv);

}  // namespace qelvo
