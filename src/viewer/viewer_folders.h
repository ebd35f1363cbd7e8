// Where the icon viewer opens for a module: the module's group-icon folder below the
// default root destination folder, found without regard to letter case.
//
// Save All names the module folder after the module as it is spelt on disk ("shell32"),
// while the viewer forms its name capitalised ("Shell32"); on a case-sensitive file
// system both must lead to the same folder. Folder listings are untrusted only in size:
// each is read once, entry by entry.
#pragma once

#include <string>
#include <string_view>

namespace tess {

// The child folder of `parent` whose name equals `name` without regard to ASCII case:
// the exact spelling when it exists, else the first match in name order (so the choice
// does not depend on the listing order). "" when there is none or `parent` cannot be
// listed. Symbolic links to folders count as folders.
std::string findChildFolderIgnoringCase(std::string_view parent, std::string_view name);

// The folder the viewer opens at for the module at `modulePath`: the default root
// destination folder, "GROUPICONS" and CapitalizeWords(ModuleBaseName(modulePath)), each
// part looked up without regard to case. "" when that folder does not exist.
std::string groupIconFolderFor(std::string_view modulePath);

}  // namespace tess
