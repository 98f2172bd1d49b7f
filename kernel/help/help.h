// Help file paths: the pieces of the path building, free of the module and
// language lookups so that they can be tried on any folder.
#pragma once
#include <windows.h>

#include <string>

namespace kx {

// The module file name with its file name replaced by fileName (when given)
// and its extension by the help type's (".hlp" or ".chm").
std::wstring HelpPathFor(const std::wstring& moduleFile, const wchar_t* fileName, int type);
// The localised variant of a help path for a three-letter language
// abbreviation: path+abbrev+ext, path+"_"+abbrev+ext, or the first file
// matching path+two letters+"*"+ext; empty when none exists, the
// abbreviation is empty or "enu", or the candidate would not fit.
std::wstring LocalisedHelpPath(const std::wstring& path, const std::wstring& abbrev);

// Builds and registers the module's help path for both viewers: beside the
// module, or with sharedFirst from the shared help folder when it has one.
void RegisterModuleHelpPaths(HINSTANCE module, bool sharedFirst);

}  // namespace kx
