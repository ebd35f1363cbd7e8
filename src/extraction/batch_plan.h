// Which modules a batch run over several paths extracts, and under which module folder
// names, so that modules of the same base name in different folders do not write over
// each other within one run.
#pragma once

#include <string>
#include <vector>

#include "extraction/extraction_engine.h"

namespace tess {

struct PlannedModule {
    std::string path;
    ModuleOutputNames names;
};

struct BatchPlan {
    std::vector<PlannedModule> modules;
    std::vector<std::string> missing;  // paths given that name nothing readable
};

// A path naming a file is taken whatever its extension (the user named it); a folder
// contributes its module files (IsModuleFileName), sorted by name, and with `recursive`
// those of every folder below it (symbolic links to folders are not followed, so a link
// loop cannot trap the walk). A module reached twice is planned once.
//
// Module folder names: the first module of a base name keeps it; a later one with the same
// name gets " (2)", " (3)" … appended to its folder (its file names keep the base name).
BatchPlan PlanBatch(const std::vector<std::string>& paths, bool recursive);

}  // namespace tess
