#pragma once

#include <filesystem>
#include <string>

// Replaces the file's contents and returns once they are on disk, so that a power cut leaves
// either the old file or the whole new one. Raises std::system_error.
void GravarNoDisco(const std::filesystem::path& arquivo, const std::string& conteudo);
