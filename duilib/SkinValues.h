#pragma once
// Value syntax of window descriptions: integers, sizes, rectangles, colours, booleans.
// Every parser accepts any text and never throws; what cannot be read counts as 0.

#include <cstdint>
#include <string_view>

#include "duilib/UiTypes.h"

namespace DuiLib {

// Decimal integer read as far as it goes ("12px" is 12, "x" is 0).
int ParseSkinInt(std::wstring_view text);

// "w,h": each number is read, then exactly one character is skipped.
UiSize ParseSkinSize(std::wstring_view text);

// "l,t,r,b", read like a size.
UiRect ParseSkinRect(std::wstring_view text);

// Optional "#", then a hexadecimal 0xAARRGGBB ("0x" prefix accepted). With
// skipLeadingBlanks, blanks before the "#" are skipped (background colours).
uint32_t ParseSkinColor(std::wstring_view text, bool skipLeadingBlanks = false);

// Control attributes: only the exact text "true" is true.
bool ParseSkinBool(std::wstring_view text);

// Window and font attributes: "true" in any letter case.
bool ParseSkinBoolNoCase(std::wstring_view text);

}  // namespace DuiLib
