#pragma once
// CSkinMarkup: the small XML reader of window descriptions. It keeps the whole document
// as a tree of nodes; on a parse error the tree is empty and GetLastErrorMessage() holds
// one of the fixed error texts.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DuiLib {

struct MarkupNode {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  // document order, entities replaced
    std::vector<MarkupNode> children;

    // The value of the first attribute of that exact name, or nullptr.
    const std::wstring* FindAttribute(std::wstring_view attributeName) const;
};

class CSkinMarkup {
public:
    // Deeper documents and longer attribute values are refused as parse errors, so that a
    // hostile description cannot exhaust the stack or the heap.
    static constexpr std::size_t kMaxDepth = 256;
    static constexpr std::size_t kMaxAttributeLength = 65536;

    bool Load(std::wstring_view text);
    void Release();

    bool IsValid() const { return valid_; }
    const MarkupNode& Root() const { return root_; }
    const std::wstring& GetLastErrorMessage() const { return lastError_; }
    // For loaders that fail before there is text to parse: empties the tree and keeps the
    // message as the reader's last error.
    void SetLastErrorMessage(std::wstring message);

private:
    MarkupNode root_;
    bool valid_ = false;
    std::wstring lastError_;
};

}  // namespace DuiLib
