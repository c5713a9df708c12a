/*
 * Turns a parsed window description into a tree of controls. Create loads the markup, either
 * inline XML or a description from the current skin archive or resource folder. It hands fonts,
 * images, class defaults and texts to the manager and applies the root's attributes to the window.
 * ParseControls then walks the elements depth first: it creates each control, builds its children
 * into it and adds it to its parent. Controls come from the built-in table, then the process-wide
 * factories, then the caller's callback. An Include element loads another description through a
 * fresh builder that shares the callback, the manager and the first-control slot.
 */
#include "duilib/SkinBuilder.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "duilib/ButtonUI.h"
#include "duilib/ContainerUI.h"
#include "duilib/EditUI.h"
#include "duilib/ImageAttribute.h"
#include "duilib/LabelUI.h"
#include "duilib/LayoutUI.h"
#include "duilib/OptionUI.h"
#include "duilib/ProgressUI.h"
#include "duilib/SkinDescriptionLoader.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/SkinValues.h"
#include "duilib/TabLayoutUI.h"
#include "utils/StringUtils.h"

namespace DuiLib {

namespace {

using Utils::EqualsNoCase;

// ParseControls skips these elements because ApplyResources has already handled them.
bool IsResourceElement(std::wstring_view name) {
    return EqualsNoCase(name, L"Font") || EqualsNoCase(name, L"Image") || EqualsNoCase(name, L"Default") ||
           EqualsNoCase(name, L"MultiLanguage");
}

// The fallback applies only when the attribute is absent; an empty value is returned as it is.
std::wstring_view AttributeOr(const MarkupNode& node, std::wstring_view name, std::wstring_view fallback) {
    const std::wstring* value = node.FindAttribute(name);
    return value ? std::wstring_view(*value) : fallback;
}

// A function-local static, so the list exists before its first use, even during static
// initialisation.
std::vector<CSkinBuilder::ControlFactory>& Factories() {
    static std::vector<CSkinBuilder::ControlFactory> factories;
    return factories;
}

template <typename T>
std::unique_ptr<CControlUI> Make() {
    return std::make_unique<T>();
}

}  // namespace

// An empty function is ignored. Factories are asked in the order they were registered, and none is
// ever removed.
void CSkinBuilder::RegisterControlFactory(ControlFactory factory) {
    if (factory)
        Factories().push_back(std::move(factory));
}

std::unique_ptr<CControlUI> CSkinBuilder::CreateBuiltinControl(std::wstring_view className) {
    struct Entry {
        const wchar_t* name;
        std::unique_ptr<CControlUI> (*make)();
    };
    static const Entry kControls[] = {
        {L"Control", &Make<CControlUI>},
        {L"Container", &Make<CContainerUI>},
        {L"HorizontalLayout", &Make<CHorizontalLayoutUI>},
        {L"VerticalLayout", &Make<CVerticalLayoutUI>},
        {L"TabLayout", &Make<CTabLayoutUI>},
        {L"Label", &Make<CLabelUI>},
        {L"Text", &Make<CTextUI>},
        {L"Button", &Make<CButtonUI>},
        {L"Option", &Make<COptionUI>},
        {L"CheckBox", &Make<CCheckBoxUI>},
        {L"Edit", &Make<CEditUI>},
        {L"Progress", &Make<CProgressUI>},
    };
    for (const Entry& entry : kControls) {
        // Comparison ignores letter case, so "button" and "BUTTON" both give a CButtonUI.
        if (EqualsNoCase(className, entry.name))
            return entry.make();
    }
    return nullptr;
}

// The first non-null result wins, so neither a factory nor the callback can take over a built-in
// name.
std::unique_ptr<CControlUI> CSkinBuilder::CreateControl(std::wstring_view className) {
    if (auto control = CreateBuiltinControl(className))
        return control;
    for (const ControlFactory& factory : Factories()) {
        if (auto control = factory(className))
            return control;
    }
    return callback_ ? callback_->CreateCustomControl(className) : nullptr;
}

bool CSkinBuilder::Load(std::wstring_view skinFile) {
    // Released first so that a failed load leaves no earlier tree behind.
    markup_.Release();
    if (!skinFile.empty() && skinFile.front() == L'<') {
        if (markup_.Load(skinFile))
            return true;
        lastError_ = markup_.GetLastErrorMessage();
        return false;
    }
    const CSkinArchive* archive = CSkinManagerUI::GetArchive();
    // An archive name without an opened archive is an error. Without a name, the loader is given a
    // null archive and the resource folder.
    if (!CSkinManagerUI::GetArchiveName().empty() && !archive) {
        lastError_ = L"Error opening zip file";
        return false;
    }
    if (LoadSkinDescription(archive, CSkinManagerUI::GetResourceFolder(), skinFile, SkinTextEncoding::kUtf8,
                            markup_))
        return true;
    lastError_ = markup_.GetLastErrorMessage();
    return false;
}

void CSkinBuilder::ApplyResources(const MarkupNode& root, CSkinManagerUI* manager) {
    for (const MarkupNode& node : root.children) {
        if (EqualsNoCase(node.name, L"Font")) {
            if (!manager)
                continue;
            // Missing attributes give id -1, size 12 and every flag false.
            manager->AddFont(ParseSkinInt(AttributeOr(node, L"id", L"-1")), AttributeOr(node, L"name", L""),
                             ParseSkinInt(AttributeOr(node, L"size", L"12")),
                             ParseSkinBoolNoCase(AttributeOr(node, L"bold", L"")),
                             ParseSkinBoolNoCase(AttributeOr(node, L"underline", L"")),
                             ParseSkinBoolNoCase(AttributeOr(node, L"italic", L"")),
                             ParseSkinBoolNoCase(AttributeOr(node, L"default", L"")),
                             ParseSkinBoolNoCase(AttributeOr(node, L"shared", L"")));
        } else if (EqualsNoCase(node.name, L"Image")) {
            if (!manager)
                continue;
            ImageAttribute attr;
            attr.file = AttributeOr(node, L"name", L"");
            attr.resType = AttributeOr(node, L"restype", L"");
            if (const std::wstring* mask = node.FindAttribute(L"mask")) {
                attr.hasMask = true;
                attr.mask = ParseSkinColor(*mask);
            }
            // An Image without a name is dropped; a mask attribute, when present, also sets
            // hasMask.
            if (!attr.file.empty())
                manager->AddImage(attr, ParseSkinBoolNoCase(AttributeOr(node, L"shared", L"")));
        } else if (EqualsNoCase(node.name, L"Default")) {
            const std::wstring_view name = AttributeOr(node, L"name", L"");
            if (manager && !name.empty())
                manager->AddDefaultAttributeList(name, AttributeOr(node, L"value", L""),
                                                 ParseSkinBoolNoCase(AttributeOr(node, L"shared", L"")));
        } else if (EqualsNoCase(node.name, L"MultiLanguage")) {
            // Texts go to the manager's static table even without a manager, but only when they
            // carry an id.
            if (const std::wstring* id = node.FindAttribute(L"id"))
                CSkinManagerUI::AddMultiLanguageString(ParseSkinInt(*id), AttributeOr(node, L"value", L""));
        }
    }
}

bool CSkinBuilder::ParseControls(const MarkupNode& node, CContainerUI* parent,
                                 std::unique_ptr<CControlUI>* first) {
    for (const MarkupNode& element : node.children) {
        if (IsResourceElement(element.name))
            continue;
        if (EqualsNoCase(element.name, L"Include")) {
            if (!Include(element, parent, first))
                return false;
            continue;
        }
        std::unique_ptr<CControlUI> control = CreateControl(element.name);
        if (!control)
            continue;  // unknown: skipped together with everything below it
        // Child elements under a control that is not a container fail the whole build. Children
        // are built into the new control before it joins its own parent.
        if (!element.children.empty()) {
            CContainerUI* container = control->AsContainer();
            if (!container) {
                lastError_ = L"Control cannot hold children: " + element.name;
                return false;
            }
            if (!ParseControls(element, container, nullptr))
                return false;
        }
        CControlUI* added = nullptr;
        if (parent) {
            // The parent takes ownership. When Add refuses the control, null comes back and the
            // element's attributes are never applied.
            added = parent->Add(std::move(control));
            if (!added)
                continue;
        } else {
            // Without a parent, the control stays in the local pointer. Only the first such
            // control is moved into first; any later one is destroyed at the end of its iteration.
            added = control.get();
        }
        if (manager_) {
            added->SetManager(manager_, added->GetParent());
            // The class defaults are applied before the element's own attributes, so the element's
            // values override them.
            if (const std::wstring* defaults = manager_->GetDefaultAttributeList(element.name))
                added->ApplyAttributeList(*defaults);
        }
        for (const auto& [name, value] : element.attributes)
            added->ApplyAttribute(name, value);
        // The manager is attached for good when the whole tree is handed to the window.
        added->SetManager(nullptr, added->GetParent());
        if (!parent && first && !*first)
            *first = std::move(control);
    }
    return true;
}

bool CSkinBuilder::Include(const MarkupNode& element, CContainerUI* parent,
                           std::unique_ptr<CControlUI>* first) {
    const std::wstring_view source = AttributeOr(element, L"source", L"");
    // Count is clamped to 100; zero or a negative count builds nothing.
    const int count = std::min(ParseSkinInt(AttributeOr(element, L"count", L"1")), kMaxIncludeCount);
    // A description that includes itself would never end.
    if (source.empty() || includeDepth_ >= kMaxIncludeDepth)
        return true;
    for (int i = 0; i < count; ++i) {
        CSkinBuilder included;
        // Each nested builder is one level deeper, so includes nest at most 8 levels below the top
        // description and deeper ones are ignored.
        included.includeDepth_ = includeDepth_ + 1;
        included.callback_ = callback_;
        included.manager_ = manager_;
        if (!included.Load(source))
            return true;  // a missing part leaves the rest of the window intact
        // The included description's resources reach the manager before its controls are built.
        included.ApplyResources(included.markup_.Root(), manager_);
        if (!included.ParseControls(included.markup_.Root(), parent, first)) {
            // Passes the nested builder's error message up to the caller.
            lastError_ = included.lastError_;
            return false;
        }
    }
    return true;
}

std::unique_ptr<CControlUI> CSkinBuilder::Create(std::wstring_view skinFile, IDialogBuilderCallback* callback,
                                                 CSkinManagerUI* manager) {
    // Resets the error and stores the callback and manager for the whole build, nested includes
    // included.
    lastError_.clear();
    callback_ = callback;
    manager_ = manager;
    if (!Load(skinFile))
        return nullptr;
    const MarkupNode& root = markup_.Root();
    ApplyResources(root, manager);
    // Window attributes apply only when the manager has a paint window and the root element is
    // named Window.
    if (manager && manager->GetPaintWindow() && EqualsNoCase(root.name, L"Window")) {
        for (const auto& [name, value] : root.attributes)
            manager->ApplyWindowAttribute(name, value);
    }
    std::unique_ptr<CControlUI> result;
    if (!ParseControls(root, nullptr, &result))
        return nullptr;
    // A description with no control still returns null, now with this message.
    if (!result)
        lastError_ = L"No control in the description";
    return result;
}

}  // namespace DuiLib
