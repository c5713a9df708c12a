/*
 * Builds a skin window offscreen from command-line style options and paints it into a pixel
 * buffer. ParseSkinSnapshotArguments walks option/value pairs into a SkinSnapshotRequest.
 * RenderSkinSnapshot then opens the skin archive embedded in the running program, creates and
 * loads the window at the requested DPI and size, and applies page selections, attribute settings
 * and hot controls. It finally paints the client area over a white background into a DIB. Errors
 * come back as text through the error argument. kBadRequest marks requests that do not fit the
 * built control tree, and kFailed marks resources the window could not get.
 */
#include "duilib/SkinSnapshot.h"

#include <memory>

#include "duilib/ButtonUI.h"
#include "duilib/GdiObjects.h"
#include "duilib/LabelUI.h"
#include "duilib/SkinHostWindow.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/TabLayoutUI.h"
#include "utils/StringUtils.h"

namespace DuiLib {

namespace {

// Larger than any window of the installer, small enough that a typo cannot ask for gigabytes.
constexpr int kMaxSnapshotSide = 8192;

// At most nine digits keeps the value below 1,000,000,000, so it cannot overflow int. Signs,
// spaces and empty text fail.
bool ParseWholeNumber(std::wstring_view text, int& value) {
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + (c - L'0');
    }
    return true;
}

bool ParseSelection(std::wstring_view value, SkinSnapshotRequest& request) {
    // The last '=' splits the text, so a name may itself contain '='. For example, "tabs=2"
    // selects page 2 of "tabs". An empty name or a page that is not a number fails.
    const std::size_t equals = value.rfind(L'=');
    int page = 0;
    if (equals == std::wstring_view::npos || equals == 0 || !ParseWholeNumber(value.substr(equals + 1), page))
        return false;
    request.selections.emplace_back(std::wstring(value.substr(0, equals)), page);
    return true;
}

// The first "=" ends the name: image values are themselves lists of key='value' pairs.
bool ParseSetting(std::wstring_view value, SkinSnapshotRequest& request) {
    // The target is cut at its first dot into control and attribute. For example,
    // "logo.bkimage=file='a.png'" sets bkimage of logo to file='a.png'. An empty control or
    // attribute fails, while an empty value is accepted.
    const std::size_t equals = value.find(L'=');
    if (equals == std::wstring_view::npos)
        return false;
    const std::wstring_view target = value.substr(0, equals);
    const std::size_t dot = target.find(L'.');
    if (dot == std::wstring_view::npos || dot == 0 || dot + 1 == target.size())
        return false;
    request.settings.push_back(SkinAttributeSetting{std::wstring(target.substr(0, dot)),
                                                    std::wstring(target.substr(dot + 1)),
                                                    std::wstring(value.substr(equals + 1))});
    return true;
}

bool ParseSize(std::wstring_view value, SkinSnapshotRequest& request) {
    // The text is split at its first 'x', as in "640x480". Each side must be from 1 to
    // kMaxSnapshotSide.
    const std::size_t x = value.find(L'x');
    int width = 0;
    int height = 0;
    if (x == std::wstring_view::npos || !ParseWholeNumber(value.substr(0, x), width) ||
        !ParseWholeNumber(value.substr(x + 1), height) || width == 0 || height == 0 ||
        width > kMaxSnapshotSide || height > kMaxSnapshotSide)
        return false;
    request.width = width;
    request.height = height;
    return true;
}

// The animation controls of the installer's windows are drawn by their base classes here,
// so that the layout and the first picture match the real window.
class BaseClassControls : public IDialogBuilderCallback {
public:
    // Only these two class names are mapped; any other name gives null.
    std::unique_ptr<CControlUI> CreateCustomControl(std::wstring_view className) override {
        if (className == L"SequenceLabel")
            return std::make_unique<CLabelUI>();
        if (className == L"SequenceButton")
            return std::make_unique<CButtonUI>();
        return nullptr;
    }
};

// Storing the message and returning kBadRequest together lets each check below fail in a single
// return.
SkinSnapshotResult BadRequest(std::wstring& error, std::wstring text) {
    error = std::move(text);
    return SkinSnapshotResult::kBadRequest;
}

// Selections, settings and hot controls, each checked against the built tree.
SkinSnapshotResult ApplyRequest(const SkinSnapshotRequest& request, CSkinManagerUI& manager,
                                std::wstring& error) {
    // Checks run in request order and stop at the first failure. Changes already made to the tree
    // stay in place.
    for (const auto& [name, page] : request.selections) {
        CControlUI* control = manager.FindControl(name);
        // The cast comes before the null check; a null control simply casts to null. The two
        // errors below tell a missing name apart from a control of the wrong class.
        auto* tab = dynamic_cast<CTabLayoutUI*>(control);
        if (!control)
            return BadRequest(error, L"no control \"" + name + L"\" to select a page of");
        if (!tab)
            return BadRequest(error, L"\"" + name + L"\" is a " + std::wstring(control->GetClass()) +
                                         L", not a tab layout");
        if (!tab->SelectItem(page, false))
            return BadRequest(error,
                              L"tab layout \"" + name + L"\" has no page " + Utils::SignedDecimalText(page));
    }
    // A page change takes the keyboard focus to the page's first control; a picture shows the
    // page unfocused (a focused edit would leave its text to a native box the picture lacks).
    manager.SetFocus(nullptr);
    for (const SkinAttributeSetting& setting : request.settings) {
        CControlUI* control = manager.FindControl(setting.control);
        if (!control)
            return BadRequest(error, L"no control \"" + setting.control + L"\" to set " + setting.attribute);
        // The value is handed to the control's ApplyAttribute unchanged, and no result is checked.
        control->ApplyAttribute(setting.attribute, setting.value);
    }
    // Layout is redone after all settings and before hot controls are marked.
    manager.NeedUpdate();
    manager.UpdateLayout();
    for (const std::wstring& name : request.hot) {
        CControlUI* control = manager.FindControl(name);
        if (!control)
            return BadRequest(error, L"no control \"" + name + L"\" to mark hot");
        // SetHot is called once for each name, in the order given.
        manager.SetHot(control);
    }
    return SkinSnapshotResult::kRendered;
}

bool PaintWindow(CSkinManagerUI& manager, int width, int height, SkinSnapshot& snapshot) {
    // The pixels are read straight from the DIB afterwards. The inner scope deselects the bitmap,
    // and GdiFlush runs, before they are copied.
    DibSection dib;
    if (!CreateDibSection(width, height, dib))
        return false;
    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc)
        return false;
    {
        SelectedObject selected(dc.get(), dib.bitmap.get());
        // White shows wherever the window paints nothing.
        RECT all{0, 0, width, height};
        ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        manager.PaintTo(dc.get(), UiRect{0, 0, width, height});
        ::GdiFlush();
    }
    // The product is computed in size_t rather than int.
    const std::size_t count = static_cast<std::size_t>(width) * height;
    snapshot.width = width;
    snapshot.height = height;
    snapshot.pixels.resize(count);
    // GDI text and fills leave alpha 0; the window is opaque.
    for (std::size_t i = 0; i < count; ++i)
        snapshot.pixels[i] = dib.pixels[i] | 0xFF000000u;
    return true;
}

}  // namespace

bool OpenEmbeddedSkinArchive(HMODULE module) {
    // If an archive is already open, the call succeeds and leaves the module and format settings
    // as they are.
    if (CSkinManagerUI::GetArchive())
        return true;
    CSkinManagerUI::SetResourceModule(module);
    CSkinManagerUI::SetArchiveFormat7z(true);
    // Success needs both the call to succeed and an archive to be present afterwards.
    return CSkinManagerUI::SetArchiveResource(module, kSkinArchiveResourceId) &&
           CSkinManagerUI::GetArchive() != nullptr;
}

bool ParseSkinSnapshotOption(std::wstring_view name, std::wstring_view value, SkinSnapshotRequest& request,
                             std::wstring& error) {
    // Recognised options set parsed. An unknown option fails at once with its own message.
    bool parsed = true;
    if (name == L"--skin") {
        request.skin.assign(value);
        // --skin and --hot need a non-empty value.
        parsed = !value.empty();
    } else if (name == L"--hot") {
        request.hot.emplace_back(value);
        parsed = !value.empty();
    } else if (name == L"--select") {
        parsed = ParseSelection(value, request);
    } else if (name == L"--set") {
        parsed = ParseSetting(value, request);
    } else if (name == L"--size") {
        parsed = ParseSize(value, request);
    } else if (name == L"--dpi") {
        // The DPI is written into the request even when it lies outside 48 to 768, but the call
        // then fails.
        parsed = ParseWholeNumber(value, request.dpi) && request.dpi >= 48 && request.dpi <= 768;
    } else {
        error = L"unknown option " + std::wstring(name);
        return false;
    }
    if (!parsed) {
        // The message names the expected form of the failing option. For example, --size "0x10"
        // gives: expected WIDTHxHEIGHT (1 to 8192 each).
        const wchar_t* expected = name == L"--select" ? L"CONTROL=PAGE"
                                  : name == L"--set"  ? L"CONTROL.ATTRIBUTE=VALUE"
                                  : name == L"--size" ? L"WIDTHxHEIGHT (1 to 8192 each)"
                                  : name == L"--dpi"  ? L"a DPI from 48 to 768"
                                                      : L"a name";
        error = std::wstring(name) + L" \"" + std::wstring(value) + L"\": expected " + expected;
    }
    return parsed;
}

bool ParseSkinSnapshotArguments(const std::vector<std::wstring>& arguments, SkinSnapshotRequest& request,
                                std::wstring& error) {
    // Arguments are name/value pairs, as in --skin main.xml --size 640x480. --hot, --select and
    // --set add to lists. --skin, --size and --dpi overwrite any earlier value.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        // A missing value would otherwise take the next option as its value.
        if (i + 1 == arguments.size() || arguments[i + 1].rfind(L"--", 0) == 0) {
            error = arguments[i] + L" needs a value";
            return false;
        }
        if (!ParseSkinSnapshotOption(arguments[i], arguments[i + 1], request, error))
            return false;
    }
    // --skin is the only option that must be present.
    if (request.skin.empty()) {
        error = L"--skin NAME is missing";
        return false;
    }
    return true;
}

SkinSnapshotResult PrepareSkinWindow(const SkinSnapshotRequest& request, CSkinHostWindow& window,
                                     std::wstring& error) {
    // The archive is looked for in the running program's own module. Without it, only a skin text
    // beginning with '<' may go on to be loaded.
    if (!OpenEmbeddedSkinArchive(::GetModuleHandleW(nullptr)) && request.skin.rfind(L'<', 0) != 0) {
        error = L"this program carries no readable skin archive (resource ZIPRES 147)";
        return SkinSnapshotResult::kFailed;
    }
    // With no requested size, the offscreen window starts at 1 by 1.
    if (!window.CreateOffscreen(request.width > 0 ? request.width : 1,
                                request.height > 0 ? request.height : 1)) {
        error = L"cannot create the window";
        return SkinSnapshotResult::kFailed;
    }
    // Before the description is read: its size and fonts are made at that density.
    if (request.dpi > 0)
        window.Manager().SetDpi(request.dpi);
    // request.callback, when set, takes the place of the base-class mapping.
    BaseClassControls baseClasses;
    if (!window.Load(request.skin, request.callback ? request.callback : &baseClasses, &error)) {
        // Load's own message is kept after the skin name.
        error = L"cannot build " + request.skin + L": " + error;
        return SkinSnapshotResult::kFailed;
    }
    // A requested size is applied after loading, so it replaces whatever size loading gave the
    // window.
    if (request.width > 0)
        ::SetWindowPos(window.GetHWND(), nullptr, 0, 0, request.width, request.height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return ApplyRequest(request, window.Manager(), error);
}

SkinSnapshotResult RenderSkinSnapshot(const SkinSnapshotRequest& request, SkinSnapshot& snapshot,
                                      std::wstring& error) {
    // The snapshot is emptied first, so a failed render never leaves earlier pixels in it.
    snapshot = SkinSnapshot{};
    // The window exists only for this call; its pixels are copied into snapshot before it is
    // destroyed.
    CSkinHostWindow window;
    const SkinSnapshotResult prepared = PrepareSkinWindow(request, window, error);
    if (prepared != SkinSnapshotResult::kRendered)
        return prepared;
    RECT client{};
    ::GetClientRect(window.GetHWND(), &client);
    // The picture size is taken from the client rectangle after loading and layout.
    if (!PaintWindow(window.Manager(), client.right, client.bottom, snapshot)) {
        error = L"cannot paint " + Utils::SignedDecimalText(client.right) + L"x" +
                Utils::SignedDecimalText(client.bottom);
        return SkinSnapshotResult::kFailed;
    }
    return SkinSnapshotResult::kRendered;
}

}  // namespace DuiLib
