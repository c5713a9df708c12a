#pragma once
// The test skin archive, built by tests/duilib/MakeSkinArchive.cmake: a solid LZMA2 7z
// holding exitTipWnd.xml, mainWnd.xml, res/mainWnd/logo.png (2 by 2 pixels), the empty
// folder res/emptyFolder, and big4194304.xml / big4194305.xml of those sizes in bytes.
// The oversize archive holds first.txt ("first"), then huge.bin, which claims 256 MiB + 1
// byte.

#include <cstddef>
#include <cstdint>

namespace TestFixtures {

extern const uint8_t kSkinArchive[];
extern const std::size_t kSkinArchiveSize;
extern const uint8_t kOversizeArchive[];
extern const std::size_t kOversizeArchiveSize;

}  // namespace TestFixtures
