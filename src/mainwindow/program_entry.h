// The program's entry sequence: the command line, product settings, application title and
// icon, the main window and the message loop.
#pragma once

namespace tess {

// Answers --help and --version without starting Qt; a usage error ends the program with
// exit code 2. Reads vantrel.dll in ProgramFilesFolder() (its [SYSTEM] "Name" becomes the
// application title) and icon.ico beside it (the application and window icon), creates the
// main window, opens the file named on the command line (ParseStartArguments,
// TFormTessarine::OpenStartFile) and runs until the window closes. A program file that
// cannot be read is reported in a message box (on stderr when TESS_ERRORS_TO_STDERR is
// set) and ends the program with exit code 1.
int ProgramEntry(int argc, char** argv);

}  // namespace tess
