#pragma once
// CSkinBuilder: builds a control tree from a window description: fonts, images, class
// defaults and texts go to the manager, the root's attributes become window attributes,
// and every other element becomes a control with its attributes applied in order.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "duilib/ControlUI.h"
#include "duilib/SkinMarkup.h"

namespace DuiLib {

class CContainerUI;
class CSkinManagerUI;

// Asked for element names the builder does not know (the window's own controls).
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual std::unique_ptr<CControlUI> CreateCustomControl(std::wstring_view className) = 0;
};

class CSkinBuilder {
public:
    // Process-wide factories, asked after the built-in controls and before the callback.
    using ControlFactory = std::function<std::unique_ptr<CControlUI>(std::wstring_view className)>;
    static void RegisterControlFactory(ControlFactory factory);

    // The built-in control of an element name (any letter case), or null.
    static std::unique_ptr<CControlUI> CreateBuiltinControl(std::wstring_view className);

    // skinFile is a description file name, or, when it begins with "<", the XML itself.
    // Returns the root control (not yet attached to the manager), or null with the reason
    // in GetLastErrorMessage().
    std::unique_ptr<CControlUI> Create(std::wstring_view skinFile, IDialogBuilderCallback* callback,
                                       CSkinManagerUI* manager);

    const std::wstring& GetLastErrorMessage() const { return lastError_; }
    const CSkinMarkup& GetMarkup() const { return markup_; }

private:
    bool Load(std::wstring_view skinFile);
    void ApplyResources(const MarkupNode& root, CSkinManagerUI* manager);
    // Builds the elements below node into parent (or, without parent, into first). False
    // when a control that cannot hold children has child elements.
    bool ParseControls(const MarkupNode& node, CContainerUI* parent, std::unique_ptr<CControlUI>* first);
    std::unique_ptr<CControlUI> CreateControl(std::wstring_view className);
    // "Include": builds another description "count" times into the same parent.
    bool Include(const MarkupNode& element, CContainerUI* parent, std::unique_ptr<CControlUI>* first);

    static constexpr int kMaxIncludeDepth = 8;
    static constexpr int kMaxIncludeCount = 100;

    CSkinMarkup markup_;
    std::wstring lastError_;
    IDialogBuilderCallback* callback_ = nullptr;
    CSkinManagerUI* manager_ = nullptr;
    int includeDepth_ = 0;
};

}  // namespace DuiLib
