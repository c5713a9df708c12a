#pragma once
// Shared pieces of the toolkit's Windows tests: a real window built from inline XML, its
// paint into a real DIB on white, a listener that records notifications, a message pump.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "duilib/GdiObjects.h"
#include "duilib/SkinHostWindow.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/SkinNotify.h"

namespace SkinTest {

constexpr uint32_t kWhite = 0xFFFFFF;

// Pixels of a paint, colours without the alpha byte (GDI text and fills clear it).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;

    uint32_t At(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
    int Count(const DuiLib::UiRect& area, const std::function<bool(uint32_t)>& match) const {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x)
                count += match(At(x, y)) ? 1 : 0;
        }
        return count;
    }
    int CountColor(const DuiLib::UiRect& area, uint32_t rgb) const {
        return Count(area, [rgb](uint32_t pixel) { return pixel == rgb; });
    }
    // The smallest rectangle holding every pixel that is not white; empty when none.
    DuiLib::UiRect InkBounds() const {
        DuiLib::UiRect bounds{width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (At(x, y) != kWhite) {
                    bounds.left = std::min(bounds.left, x);
                    bounds.top = std::min(bounds.top, y);
                    bounds.right = std::max(bounds.right, x + 1);
                    bounds.bottom = std::max(bounds.bottom, y + 1);
                }
            }
        }
        return bounds.IsEmpty() ? DuiLib::UiRect{} : bounds;
    }
};

// Runs paint on a white DIB of that size and returns what it left there.
inline Pixels PaintOnWhite(int width, int height, const std::function<void(HDC)>& paint) {
    Pixels result;
    DuiLib::DibSection dib;
    if (!DuiLib::CreateDibSection(width, height, dib))
        return result;
    std::fill(dib.pixels, dib.pixels + static_cast<std::size_t>(width) * height, 0xFFFFFFFFu);
    DuiLib::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    {
        DuiLib::SelectedObject selected(dc.get(), dib.bitmap.get());
        paint(dc.get());
        ::GdiFlush();
    }
    result.width = width;
    result.height = height;
    result.data.assign(dib.pixels, dib.pixels + static_cast<std::size_t>(width) * height);
    return result;
}

// A hidden pop-up window built from a description.
class SkinWindow {
public:
    SkinWindow(const std::wstring& xml, int width, int height, DWORD style = WS_POPUP) {
        created_ = host_.Create(width, height, style);
        if (created_)
            loaded_ = host_.Load(xml, nullptr, &error_);
    }
    bool Ready() const { return created_ && loaded_; }
    const std::wstring& Error() const { return error_; }
    HWND Window() const { return host_.GetHWND(); }
    DuiLib::CSkinManagerUI& Manager() { return host_.Manager(); }
    template <typename T>
    T* Find(const wchar_t* name) {
        return dynamic_cast<T*>(Manager().FindControl(name));
    }
    Pixels Paint() {
        RECT client{};
        ::GetClientRect(Window(), &client);
        return PaintOnWhite(client.right, client.bottom, [this, &client](HDC dc) {
            Manager().PaintTo(dc, DuiLib::UiRect{0, 0, client.right, client.bottom});
        });
    }

private:
    DuiLib::CSkinHostWindow host_;
    bool created_ = false;
    bool loaded_ = false;
    std::wstring error_;
};

struct RecordedNotify {
    std::wstring type;
    std::wstring sender;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD threadId = 0;
};

class NotifyRecorder : public DuiLib::INotifyUI {
public:
    void HandleNotify(DuiLib::SkinNotify& notify) override {
        records.push_back(RecordedNotify{notify.type, notify.sender ? notify.sender->GetName() : L"",
                                         notify.wParam, notify.lParam, ::GetCurrentThreadId()});
    }
    std::vector<std::wstring> Types() const {
        std::vector<std::wstring> types;
        for (const auto& record : records)
            types.push_back(record.type);
        return types;
    }
    std::vector<RecordedNotify> records;
};

// Dispatches this thread's messages until done() or the time is up; false on time-out.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Skins and images from the archive embedded in this test program, as the installer takes
// them from its own. The shadow class is left to the frame tests, which check that it is
// registered once.
inline void UseEmbeddedSkin() {
    DuiLib::CSkinManagerUI::SetResourceModule(::GetModuleHandleW(nullptr));
    DuiLib::CSkinManagerUI::SetArchiveFormat7z(true);
}

// A real click posted at a point of the window's client area: move, button down, button up,
// handled later by whichever loop dispatches the window's messages.
inline void PostClickAt(HWND window, POINT at) {
    const LPARAM where = MAKELPARAM(at.x, at.y);
    ::PostMessageW(window, WM_MOUSEMOVE, 0, where);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    ::PostMessageW(window, WM_LBUTTONUP, 0, where);
}

// The same at the centre of the named control of the window's tree.
inline void PostClickOn(HWND window, DuiLib::CSkinManagerUI& manager, const wchar_t* name) {
    manager.UpdateLayout();
    DuiLib::CControlUI* control = manager.FindControl(std::wstring_view(name));
    ASSERT_NE(control, nullptr) << "no control " << std::string(name, name + std::wcslen(name));
    const DuiLib::UiRect& pos = control->GetPos();
    PostClickAt(window, POINT{(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2});
}

}  // namespace SkinTest
