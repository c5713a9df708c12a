#pragma once
// CNotifyPump: routes notifications to handlers by their type, the window's notification map.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "duilib/SkinNotify.h"

namespace DuiLib {

class CNotifyPump {
public:
    using Handler = std::function<void(SkinNotify&)>;

    virtual ~CNotifyPump() = default;

    // One handler per type; a second one for the same type replaces the first.
    void AddNotifyHandler(std::wstring_view type, Handler handler);
    void RemoveNotifyHandler(std::wstring_view type);
    // Calls the handler of the record's type; false when there is none.
    bool LoopDispatch(SkinNotify& notify);

private:
    std::map<std::wstring, Handler, std::less<>> handlers_;
};

}  // namespace DuiLib
