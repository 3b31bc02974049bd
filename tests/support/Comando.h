#pragma once

#include <string>

// A command line run by the shell; whether it ended with status 0. Clean-ups and commands sent to
// the background ignore the answer.
bool RodarNoShell(const std::string& comando);
