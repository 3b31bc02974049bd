#pragma once

#include <string>

// The scrambler key of this build (the QUORVEL_CHAVE_SENHA build setting).
const std::string& ChaveSenha();
