#pragma once

#include <string>
#include <vector>

// The process's command line as the player reads it. The entry point hands
// over argv once; ParamStr(0) is the program itself.
void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(std::vector<std::string> arguments);

// Number of arguments after the program's own name.
int ParamCount();

// Argument i (0 = the program); "" outside 0..ParamCount().
std::string ParamStr(int i);
