// The program's installed data (the module, the text screen's font), found the same way from a
// build folder, an installed system and an unpacked package: beside the program first, then in the
// data folder the install put at the same place relative to the program, then where the build was
// configured to install it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The folders searched, in order.
std::vector<std::string> dataFolders();

// The path of the data file `name`, or "" when none of the places holds it.
std::string findDataFile(const char* name);

// Where the install puts the data file `name`, in the first install data folder there is (at its
// place relative to the program, then the configured one): the place to name when findDataFile
// finds none. "" when there is no install data folder (a program run from its build).
std::string dataFilePlace(const char* name);

} // namespace platform
