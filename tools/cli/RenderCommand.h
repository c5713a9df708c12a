#pragma once
// "render --skin NAME [--select CONTROL=PAGE]... [--set CONTROL.ATTRIBUTE=VALUE]...
// [--hot CONTROL]... [--size WxH] --out FILE.png": builds a window description from the skin
// archive embedded in this program (or the XML itself when NAME begins with "<") into a
// hidden window, selects tab pages, sets attributes as the window's code does (a page's
// background), marks controls hot, paints the window and writes the picture as a PNG.

namespace Cli {

// Exit codes: 0 rendered, 1 the skin could not be built or painted, 2 bad arguments (also a
// control, tab layout or page the description does not have).
int RunRender(int argc, wchar_t** argv);

}  // namespace Cli
