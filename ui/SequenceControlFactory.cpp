/*
 * Creates a sequence label or button for a skin class name, compared without regard to case; any
 * other name gives null, and the caller owns what is created.
 */
#include "ui/SequenceControlFactory.h"

#include <cwctype>

#include "ui/SequenceButtonUI.h"
#include "ui/SequenceLabelUI.h"
#include "utils/StringUtils.h"

namespace DuiLib {

namespace {

using Utils::EqualsNoCase;

}  // namespace

std::unique_ptr<CControlUI> CreateSequenceControl(std::wstring_view className) {
    if (EqualsNoCase(className, L"SequenceLabel"))
        return std::make_unique<CSequenceLabelUI>();
    if (EqualsNoCase(className, L"SequenceButton"))
        return std::make_unique<CSequenceButtonUI>();
    return nullptr;
}

}  // namespace DuiLib
