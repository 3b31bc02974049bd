#pragma once

#include <filesystem>

// The directory that holds the running program file.
std::filesystem::path DiretorioDoPrograma();

// The user's own folder for the program's files: %LOCALAPPDATA%\Quorvel on Windows,
// $XDG_DATA_HOME/quorvel or ~/.local/share/quorvel elsewhere. Not created here.
std::filesystem::path DiretorioDeDadosDoUsuario();
