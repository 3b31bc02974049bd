/*
 * Maps an INI file's keys onto a Configuracao, with the password left scrambled until
 * SenhaDoArquivo is called on it.
 */
#include "Configuracao.h"

#include "ChaveSenha.h"
#include "Cifra.h"
#include "IniFile.h"
#include "TextoAnsi.h"

Configuracao LerConfiguracao(const std::filesystem::path& arquivo, const std::string& secao)
{
    return ConfiguracaoDe(IniFile(arquivo), secao);
}

Configuracao ConfiguracaoDe(const IniFile& ini, const std::string& secao)
{
    // Values fill the struct by position, so their order must follow its fields. A key present but
    // empty gives the empty text, not the default; "rapido=true" stays false, since just "1"
    // matches.
    return {
        ini.ReadString(secao, "local", "localhost"),
        ini.ReadString(secao, "database", "talmo"),
        ini.ReadString(secao, "usuario", "root"),
        ini.ReadString(secao, "senha", ""),
        ini.ReadString("FilialMatriz", "CodFisica", ""),
        ini.ReadString("Quorvel", "rapido", "") == "1",
        ini.ReadString("Quorvel", "descer", "") != "0",
        ini.ReadString(secao, "tls", "") == "exigir",
        ini.ReadString(secao, "tls_ca", ""),
    };
}

// A text with no Windows-1252 form is passed on unconverted.
std::string SenhaDoArquivo(const std::string& senhaCifrada)
{
    // The scrambler works on 8-bit text; the reader gives UTF-8.
    return DecifraSenha(Utf8ParaCp1252(senhaCifrada).value_or(senhaCifrada), ChaveSenha());
}
