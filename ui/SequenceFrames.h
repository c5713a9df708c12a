#pragma once
// The platform-neutral half of the frame-sequence controls: their settings, the attributes
// that set them, the choice of the frame each timer tick shows, and the frame's file name.
// The name pattern comes from a skin a distributor may edit, so it is never handed to a
// printf-style function as it stands: only a pattern with at most one integer conversion is
// used, and a name that would not fit the toolkit's path buffer is refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace DuiLib {

// The window timer key both controls play on.
constexpr unsigned kSequenceTimerKey = 2100;
// File names are built for a buffer of this many wide characters, terminating null included.
constexpr std::size_t kSequenceNameBufferLength = 260;

struct SequenceSettings {
    std::wstring image;  // file-name pattern, e.g. "res\mainWnd\installBtnAnimate\%.3d.png"
    bool autostart = false;
    bool loop = true;
    bool forward = true;  // current direction of play
    bool bounce = false;  // reverse at each end instead of jumping back to frame 0
    uint32_t index = 0;   // the frame the next tick shows
    uint32_t count = 0;   // frames 0 .. count - 1
    int span = 30;        // timer period in milliseconds

    static SequenceSettings ForLabel() { return SequenceSettings{}; }
    static SequenceSettings ForButton() {
        SequenceSettings settings;
        settings.bounce = true;
        settings.span = 60;
        return settings;
    }
};

// Applies one of the controls' own attributes; false for a name that belongs to the base class.
bool ApplySequenceAttribute(SequenceSettings& settings, std::wstring_view name, std::wstring_view value);

// A frame count from attribute text: a negative number means no frames.
uint32_t ParseSequenceCount(std::wstring_view text);

// The timer period actually asked for: at least 1 ms (Windows raises it to its own minimum).
unsigned SequenceTimerPeriod(const SequenceSettings& settings);

struct SequenceStep {
    enum Kind {
        kNothing,  // no frame to show (no frames at all)
        kShow,     // show frame
        kStop,     // the non-looping play is over: stop the timer, the last frame stays
    };
    Kind kind = kNothing;
    uint32_t frame = 0;
};

// Decides what one tick does and advances the index and direction.
SequenceStep StepSequence(SequenceSettings& settings);

// True when pattern holds at most one conversion, an integer one ("d", "i", "u", "o", "x",
// "X" with flags, width and precision but no "*" and no length modifier); "%%" is a percent
// sign. Anything else ("%s", "%n", "%f", two placeholders, a lone "%") is refused.
bool IsUsableSequencePattern(std::wstring_view pattern);

// The file name of frame by pattern. False (name cleared) when the pattern is not usable or
// the name and its terminating null would not fit kSequenceNameBufferLength characters.
bool FormatSequenceFrameName(std::wstring_view pattern, uint32_t frame, std::wstring& name);

}  // namespace DuiLib
