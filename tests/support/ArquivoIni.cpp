/*
 * Builds the ini text from connection settings: ArquivoIni scrambles the plain password and hands
 * it to ArquivoIniCifrado, which writes the password it receives unchanged.
 */
#include "ArquivoIni.h"

#include "ChaveSenha.h"
#include "Cifra.h"

std::string ArquivoIniCifrado(
    const ConnectionSettings& s, const std::string& senhaCifrada, const std::string& filial, const std::string& fimDeLinha)
{
    std::string ini = "[ip]" + fimDeLinha + "local=" + s.host + fimDeLinha + "database=" + s.database + fimDeLinha
        + "usuario=" + s.user + fimDeLinha + "senha=" + senhaCifrada + fimDeLinha;
    if (!filial.empty())
        ini += "[FilialMatriz]" + fimDeLinha + "CodFisica=" + filial + fimDeLinha;
    return ini;
}

std::string ArquivoIni(const ConnectionSettings& s, const std::string& senha, const std::string& filial)
{
    // Passes no line ending, so the declaration's default of CRLF applies.
    return ArquivoIniCifrado(s, CifraTexto("E", senha, ChaveSenha()), filial);
}
