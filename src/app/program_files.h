// Where the program's own read-only files are: the product settings vantrel.dll and the
// application icon icon.ico.
#pragma once

#include <string>

namespace tess {

// The folder holding vantrel.dll and icon.ico, without a trailing separator.
//
// The build puts both files beside the executables (build/bin). An installed program
// follows the file-system hierarchy instead: the executables in <prefix>/bin, their
// read-only, architecture-independent files in <prefix>/share/tessarine. The installed
// program finds that folder from its own folder (ExecutableFolder, /proc/self/exe) by the
// relative path from the binary folder to the data folder that the build recorded
// (kInstalledDataFromBinary, e.g. "../share/tessarine"), so an installed tree works
// wherever it is put: /usr, /usr/local, a scratch prefix or an unpacked package.
//
// The order: the executable's folder when vantrel.dll is there (the build tree, or a
// copy of the program with its files); else the installed data folder when it exists;
// else the executable's folder, so that the "cannot open" message names where the build
// would have put the file.
std::string ProgramFilesFolder();

// The relative path from the installed binary folder to the installed data folder.
extern const char* const kInstalledDataFromBinary;

}  // namespace tess
