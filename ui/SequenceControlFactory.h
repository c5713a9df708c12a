#pragma once
// The installer's windows create their frame-sequence controls through their builder
// callback; this answers the two element names and nothing else.

#include <memory>
#include <string_view>

#include "duilib/ControlUI.h"
#include "duilib/SkinBuilder.h"

namespace DuiLib {

// "SequenceLabel" or "SequenceButton" (element names ignore letter case, as for the built-in
// controls); null for every other name.
std::unique_ptr<CControlUI> CreateSequenceControl(std::wstring_view className);

// A builder callback for windows that know no controls of their own beyond these two.
class CSequenceControlFactory : public IDialogBuilderCallback {
public:
    std::unique_ptr<CControlUI> CreateCustomControl(std::wstring_view className) override {
        return CreateSequenceControl(className);
    }
};

}  // namespace DuiLib
