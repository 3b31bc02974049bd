/*
 * Builds the text of connection settings files for tests, either complete ones or ones lacking the
 * [ip] section. Plain passwords are encrypted first and then pass through the same text builder as
 * ready-made ones.
 */
#include "ArquivoIni.h"

#include "ChaveSenha.h"
#include "Cifra.h"

#include <random>

std::string ArquivoIniCifrado(
    const ConnectionSettings& s, const std::string& senhaCifrada, const std::string& filial, const std::string& fimDeLinha)
{
    // The port and password of s are not written; the password line takes senhaCifrada exactly as
    // given.
    std::string ini = "[ip]" + fimDeLinha + "local=" + s.host + fimDeLinha + "database=" + s.database + fimDeLinha
        + "usuario=" + s.user + fimDeLinha + "senha=" + senhaCifrada + fimDeLinha;
    if (!filial.empty())
        ini += "[FilialMatriz]" + fimDeLinha + "CodFisica=" + filial + fimDeLinha;
    return ini;
}

std::string ArquivoIni(const ConnectionSettings& s, const std::string& senha, const std::string& filial)
{
    return ArquivoIniCifrado(s, CifraTexto("E", senha, ChaveSenha()), filial);
}

namespace {

// The same bytes at every run, so that a failure can be replayed.
std::string BytesAleatorios(std::size_t n)
{
    std::mt19937 gerador(20250131);
    // Sized up front, so zero bytes among the random ones count towards the length too.
    std::string bytes(n, '\0');
    for (char& b : bytes)
        b = static_cast<char>(gerador() & 0xFF);
    return bytes;
}

} // namespace

const std::vector<IniSemSecaoIp>& InisSemSecaoIp()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<IniSemSecaoIp> inis = {
        { "an empty file", "" },
        { "300 random bytes", BytesAleatorios(300) },
        { "a file with only its branch section", "[FilialMatriz]\r\nCodFisica=1\r\n" },
    };
    return inis;
}
