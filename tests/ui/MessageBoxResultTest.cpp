#include "ui/MessageBoxResult.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Callers compare with the plain numbers 0, 1 and 2, so the table holds those.
TEST(MessageBoxResultTest, ButtonNamesGiveTheirResults) {
    const struct {
        std::wstring_view name;
        int result;
    } cases[] = {
        {L"okBtn", 0},
        {L"cancelBtn", 1},
        {L"closebtn", 2},
        {L"minbtn", 2},
        // Control names are matched exactly: a look-alike is just another button.
        {L"OKBTN", 2},
        {L"cancelbtn", 2},
        {L"okBtn ", 2},
        {L"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(static_cast<int>(MessageBoxResultForButton(c.name)), c.result);
    }
}

}  // namespace
