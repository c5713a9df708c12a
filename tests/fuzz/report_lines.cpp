// One read of a child installer's or uninstaller's standard output, as text and as the raw
// bytes of the pipe.
#include <cstdlib>
#include <string_view>

#include "install/ReportProtocol.h"
#include "tests/fuzz/FuzzText.h"

namespace {

void CheckValues(const ParsedReport& report) {
    for (const ReportLineEvent& event : report.events) {
        if (event.text.size() > kReportValueCapacity) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::wstring text = FuzzText(data, size);
    for (const auto parse : {&ParseInstallerReport, &ParseUninstallerReport}) {
        uint32_t codePage = 0;
        CheckValues(parse(text, codePage));
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto parse : {&ParseInstallerRead, &ParseUninstallerRead}) {
        uint32_t codePage = 0;
        CheckValues(parse(bytes, codePage));
    }
    return 0;
}
