#pragma once
// windows_tests child roles that run installer frames in a process of their own: the load
// failure ends its process, and a frame on show is looked at from outside.

// --frame-missing-skin: creates a frame whose description is not in the skin archive. The
// frame shows its failure message and ends the process with 1; returning means it did not.
int RunFrameMissingSkinRole();

// --frame-show SKIN MILLISECONDS: shows the description as a real frame with its shadow, over
// a light full-screen backdrop, for that long; 0 on a normal end, 2 when it could not start.
int RunFrameShowRole(const wchar_t* skin, const wchar_t* milliseconds);

// --frame-dpi: as the installer does (its manifest), declares the process aware of each
// monitor's DPI, then opens the main window and a dialog as the session's DPI makes them and
// writes what they measure in device pixels to the debug output, in one line starting with
// "frame-dpi ". The main window's close button is clicked at the end. 0 when the windows
// could be made, 2 when not.
int RunFrameDpiRole();
