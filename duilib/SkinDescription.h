#pragma once
// SkinDescription: where a window's skin comes from. Every installer window names the archive
// in the executable's "ZIPRES" resource 147 and its own description file in it.

#include <string>

namespace DuiLib {

// How a window finds its skin.
enum SkinResourceKind : int {
    kSkinResourceFolder = 1,       // description and images in the resource folder on disk
    kSkinResourceArchiveFile = 2,  // an archive file on disk
    kSkinResourceXml = 3,          // the description in a Windows resource of type "xml"
    kSkinResourceArchive = 4,      // an archive in a Windows resource of type "ZIPRES"
};

struct SkinDescription {
    int resourceKind = kSkinResourceArchive;
    int resourceId = 147;
    std::wstring skinFolder;
    std::wstring skinFile;         // "MainWnd.xml"
    std::wstring windowClassName;  // the skin file name without its extension: MainWnd

    // The record of an installer window: the embedded archive and the given description.
    static SkinDescription ForSkinFile(const std::wstring& skinFile) {
        SkinDescription description;
        description.skinFile = skinFile;
        const std::size_t dot = skinFile.rfind(L'.');
        description.windowClassName = dot == std::wstring::npos ? skinFile : skinFile.substr(0, dot);
        return description;
    }
};

}  // namespace DuiLib
