#pragma once
// One image attribute of a control: its text, parsed once on first paint. A failed load is
// remembered so that painting does not retry it until the text changes.

#include <string>
#include <string_view>

#include "duilib/ImageAttribute.h"

namespace DuiLib {

struct SkinImageSlot {
    std::wstring value;
    ImageAttribute attr;
    bool parsed = false;
    bool failed = false;

    void Set(std::wstring_view text) {
        if (text == value)
            return;
        value.assign(text);
        parsed = false;
        failed = false;
    }
    bool IsEmpty() const { return value.empty(); }
    const ImageAttribute& Attribute() {
        if (!parsed) {
            attr = ParseImageAttribute(value);
            parsed = true;
        }
        return attr;
    }
};

}  // namespace DuiLib
