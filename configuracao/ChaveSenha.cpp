/*
 * Builds the key once, on the first call, and hands out a reference to that same string
 * afterwards.
 */
#include "ChaveSenha.h"

#ifndef QUORVEL_CHAVE_SENHA
#error "QUORVEL_CHAVE_SENHA must be defined by the build"
#endif

const std::string& ChaveSenha()
{
    static const std::string chave = QUORVEL_CHAVE_SENHA;
    return chave;
}
