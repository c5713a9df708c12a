// The installer's command line as a distributor or a user writes it: one argument per line
// of the input, applied over the built-in settings.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "tests/fuzz/FuzzText.h"

namespace {

// Aborting turns any broken property into a crash, which the fuzzer records together with the
// input that caused it.
void Check(bool holds) {
    if (!holds)
        std::abort();
}

// The value of the first argument naming option, as the first-occurrence rule keeps it.
const std::wstring* FirstValue(const std::vector<std::wstring>& arguments, const std::wstring& option,
                               std::wstring& value) {
    // Only the first argument that names the option counts. An exact "-log" yields an empty value,
    // "-log=a=b" yields "a=b", and "-logx" matches neither form.
    for (const std::wstring& argument : arguments) {
        if (argument == option) {
            value.clear();
            return &value;
        }
        if (argument.size() > option.size() && argument.compare(0, option.size(), option) == 0 &&
            argument[option.size()] == L'=') {
            value = argument.substr(option.size() + 1);
            return &value;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::wstring text = FuzzText(data, size);
    std::vector<std::wstring> arguments;
    size_t start = 0;
    // An empty input still yields one empty argument. "a\n" yields "a" and then "" because start
    // reaches text.size() before find returns npos.
    for (size_t end = text.find(L'\n'); start <= text.size(); end = text.find(L'\n', start)) {
        arguments.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    InstallerSettings settings;
    // The identity callback leaves each address unchanged, so DownloadUrl can be compared with the
    // raw text.
    ApplyCommandLine(BuildCommandLineArgs(arguments), settings, [](const std::wstring& url) { return url; });

    // No text may leave a NaN or an infinite scale.
    Check(std::isfinite(settings.DownloadScale));
    std::wstring expected;
    for (const auto& [option, field] :
         {std::pair<const wchar_t*, const std::wstring*>{L"-downloadurl", &settings.DownloadUrl},
          {L"-instcmd", &settings.InstCmd},
          {L"-installdir", &settings.installDir},
          {L"-log", &settings.logPath}}) {
        if (FirstValue(arguments, option, expected))
            Check(*field == expected);
    }
    // Only the value "true" is checked; any other value leaves nothing to compare silent against.
    if (FirstValue(arguments, L"-silent", expected) && expected == L"true")
        Check(settings.silent);
    return 0;
}
