// One read of a child installer's or uninstaller's standard output.
#include <cstdlib>

#include "install/ReportProtocol.h"
#include "tests/fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::wstring text = FuzzText(data, size);
    for (const auto parse : {&ParseInstallerReport, &ParseUninstallerReport}) {
        uint32_t codePage = 0;
        const ParsedReport report = parse(text, codePage);
        for (const ReportLineEvent& event : report.events) {
            if (event.text.size() > kReportValueCapacity) {
                std::abort();
            }
        }
    }
    return 0;
}
