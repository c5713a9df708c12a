// Window descriptions: any text must load or fail with a message, and a loaded tree must
// be consistent with its own limits.
#include <cstdlib>

#include "duilib/SkinMarkup.h"
#include "tests/fuzz/FuzzText.h"

namespace {

std::size_t CheckTree(const DuiLib::MarkupNode& node, std::size_t depth) {
    if (depth > DuiLib::CSkinMarkup::kMaxDepth || node.name.empty()) {
        std::abort();
    }
    for (const auto& [name, value] : node.attributes) {
        if (name.empty() || value.size() > DuiLib::CSkinMarkup::kMaxAttributeLength) {
            std::abort();
        }
    }
    std::size_t nodes = 1;
    for (const DuiLib::MarkupNode& child : node.children) {
        nodes += CheckTree(child, depth + 1);
    }
    return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    DuiLib::CSkinMarkup markup;
    if (markup.Load(FuzzText(data, size))) {
        if (!markup.GetLastErrorMessage().empty()) {
            std::abort();
        }
        CheckTree(markup.Root(), 1);
    } else if (markup.GetLastErrorMessage().empty() || markup.IsValid()) {
        std::abort();
    }
    return 0;
}
