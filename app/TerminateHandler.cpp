// The installer's own version of libstdc++'s verbose terminate handler. The library's
// handler names the exception's type with the C++ demangler, 46 KB of code that the
// installer carries for nothing else; this one says what() without the type name. Defining
// the function here (linked as an object of the executable, before libstdc++ is searched)
// keeps the library's version and the demangler out of LumivaneSetup.exe. Test programs and
// tools keep the library's handler.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// A GUI program's stderr is usually nowhere; a debug-output viewer shows the message too.
void Report(const char* text) {
    std::fputs(text, stderr);
    ::OutputDebugStringA(text);
}

}  // namespace

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    static bool terminating = false;
    if (terminating) {
        Report("terminate called recursively\n");
        std::abort();
    }
    terminating = true;
    const std::exception_ptr exception = std::current_exception();
    if (!exception) {
        Report("terminate called without an active exception\n");
        std::abort();
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        Report("terminate called after throwing an exception\n  what():  ");
        Report(error.what());
        Report("\n");
    } catch (...) {
        Report("terminate called after throwing an exception that is no std::exception\n");
    }
    std::abort();
}

}  // namespace __gnu_cxx
