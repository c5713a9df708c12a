/*
 * Gives each numeric event code declared in the header its enumerator name for log lines, and
 * tells which codes end a run. Both functions depend only on the code passed in and keep no state.
 */
#include "utils/InstallEvents.h"

// There is one case per enumerator, so a code added to the enum prints as "UNKNOWN" until it gets
// a case. The returned pointers are string literals and stay valid for the whole program.
const char* InstallEventName(int32_t code) {
    switch (code) {
        case DL_CODE_START:
            return "DL_CODE_START";
        case DL_CODE_PROGRESS:
            return "DL_CODE_PROGRESS";
        case DL_CODE_SUCCESS:
            return "DL_CODE_SUCCESS";
        case DL_CODE_FAIL:
            return "DL_CODE_FAIL";
        case DL_CODE_RETRY:
            return "DL_CODE_RETRY";
        case DL_CODE_ERROR:
            return "DL_CODE_ERROR";
        case IST_CODE_START:
            return "IST_CODE_START";
        case IST_CODE_PROGRESS:
            return "IST_CODE_PROGRESS";
        case INSTALL_SUCCESS:
            return "INSTALL_SUCCESS";
        case IST_CODE_FAIL:
            return "IST_CODE_FAIL";
        case RPT_INST_PATH:
            return "RPT_INST_PATH";
        case RPT_EXE_PATH:
            return "RPT_EXE_PATH";
        case RPT_UNINST_EXE:
            return "RPT_UNINST_EXE";
        case RPT_UNINST_EP:
            return "RPT_UNINST_EP";
        case RPT_START_URL:
            return "RPT_START_URL";
        case RPT_STARTUP_STYLE:
            return "RPT_STARTUP_STYLE";
        case RPT_TOP_SHOW_DETENTION:
            return "RPT_TOP_SHOW_DETENTION";
        case RPT_FINISH_CLOSE_DETENTION:
            return "RPT_FINISH_CLOSE_DETENTION";
        case RPT_MESSAGE:
            return "RPT_MESSAGE";
        case UNIST_CODE_PROGRESS:
            return "UNIST_CODE_PROGRESS";
        case UNIST_CODE_SUCCESS:
            return "UNIST_CODE_SUCCESS";
        case UNIST_CODE_FAIL:
            return "UNIST_CODE_FAIL";
        case UNIST_CODE_ERROR:
            return "UNIST_CODE_ERROR";
        default:
            return "UNKNOWN";
    }
}

// DL_CODE_ERROR, DL_CODE_SUCCESS and UNIST_CODE_SUCCESS are not in this list, so 1006, 1003 and
// 5003 give false.
bool IsFinalRunEvent(int32_t code) {
    return code == DL_CODE_FAIL || code == INSTALL_SUCCESS || code == IST_CODE_FAIL ||
           code == UNIST_CODE_FAIL || code == UNIST_CODE_ERROR;
}
