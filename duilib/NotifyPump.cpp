#include "duilib/NotifyPump.h"

#include <utility>

namespace DuiLib {

void CNotifyPump::AddNotifyHandler(std::wstring_view type, Handler handler) {
    handlers_.insert_or_assign(std::wstring(type), std::move(handler));
}

void CNotifyPump::RemoveNotifyHandler(std::wstring_view type) {
    const auto found = handlers_.find(type);
    if (found != handlers_.end())
        handlers_.erase(found);
}

bool CNotifyPump::LoopDispatch(SkinNotify& notify) {
    const auto found = handlers_.find(notify.type);
    if (found == handlers_.end())
        return false;
    // A copy: the handler may replace itself or close the window.
    const Handler handler = found->second;
    handler(notify);
    return true;
}

}  // namespace DuiLib
