// The settings reader on any file content, as start-up reads it: the keys of both sections,
// then the password on its way to DecifraSenha. Every value must come back as UTF-8, and the
// conversion error is the only failure allowed.
#include "Configuracao.h"
#include "Erros.h"
#include "IniFile.h"
#include "TextoAnsi.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The input as a file, in memory: no file is left behind, and no disk is touched.
struct ArquivoEmMemoria {
    int fd = ::memfd_create("sistema_vora.ini", 0);
    std::filesystem::path caminho = "/proc/self/fd/" + std::to_string(fd);
};

const std::filesystem::path& Escrever(const std::uint8_t* dados, std::size_t tamanho)
{
    static const ArquivoEmMemoria arquivo;
    if (arquivo.fd < 0 || ::ftruncate(arquivo.fd, 0) != 0
        || ::pwrite(arquivo.fd, dados, tamanho, 0) != static_cast<ssize_t>(tamanho))
        std::abort();
    return arquivo.caminho;
}

struct Chave {
    const char* secao;
    const char* chave;
    const char* padrao;
};
constexpr Chave kChaves[] = {
    { "ip", "local", "localhost" },
    { "ip", "database", "talmo" },
    { "ip", "usuario", "root" },
    { "ip", "senha", "" },
    { "FilialMatriz", "CodFisica", "" },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const IniFile ini(Escrever(dados, tamanho));
    for (const Chave& c : kChaves) {
        if (!EhUtf8Valido(ini.ReadString(c.secao, c.chave, c.padrao)))
            std::abort();
    }
    try {
        (void)SenhaDoArquivo(LerConfiguracao(Escrever(dados, tamanho)).senhaCifrada);
    } catch (const ErroConversao&) {
        // A "senha" that is not hexadecimal: start-up shows this message.
    }
    return 0;
}
