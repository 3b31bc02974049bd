#include "IniFile.h"

#include "TextoAnsi.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

std::string_view Aparar(std::string_view texto)
{
    const auto inicio = texto.find_first_not_of(" \t");
    if (inicio == std::string_view::npos)
        return {};
    return texto.substr(inicio, texto.find_last_not_of(" \t") - inicio + 1);
}

std::string Minusculas(std::string_view texto)
{
    std::string resultado(texto);
    for (char& c : resultado) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return resultado;
}

// The profile functions drop one pair of matching quotes around a value.
std::string_view SemAspas(std::string_view valor)
{
    if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front())
        return valor.substr(1, valor.size() - 2);
    return valor;
}

std::string LerConteudo(const std::filesystem::path& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    // Streaming the buffer turns a read error (a directory, say) into a stream state, not an exception.
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    std::string conteudo = std::move(bytes).str();
    if (conteudo.starts_with("\xEF\xBB\xBF"))
        conteudo.erase(0, 3);
    // The store's files are written in the ANSI code page; a UTF-8 file is taken as it is.
    return EhUtf8Valido(conteudo) ? conteudo : Cp1252ParaUtf8(conteudo);
}

} // namespace

IniFile::IniFile(const std::filesystem::path& arquivo)
{
    const std::string conteudo = LerConteudo(arquivo);
    // Only the first section of a name is looked at, so keys of a repeated one are dropped.
    std::optional<std::string> secao;
    std::string_view resto = conteudo;
    while (!resto.empty()) {
        const auto fimLinha = std::min(resto.find('\n'), resto.size());
        std::string_view linha = resto.substr(0, fimLinha);
        resto.remove_prefix(std::min(fimLinha + 1, resto.size()));
        if (linha.ends_with('\r'))
            linha.remove_suffix(1);
        linha = Aparar(linha);

        if (linha.starts_with('[')) {
            const std::string_view dentro = linha.substr(1);
            const std::string nome = Minusculas(Aparar(dentro.substr(0, dentro.find(']'))));
            secao = secoes_.insert(nome).second ? std::optional(nome) : std::nullopt;
            continue;
        }
        const auto igual = linha.find('=');
        if (!secao || igual == std::string_view::npos)
            continue;
        entradas_.push_back({ *secao, Minusculas(Aparar(linha.substr(0, igual))),
            std::string(SemAspas(Aparar(linha.substr(igual + 1)))) });
    }
}

std::string IniFile::ReadString(const std::string& secao, const std::string& chave, const std::string& padrao) const
{
    const std::string s = Minusculas(secao);
    const std::string c = Minusculas(chave);
    const auto achada = std::find_if(entradas_.begin(), entradas_.end(),
        [&](const Entrada& e) { return e.secao == s && e.chave == c; });
    return achada == entradas_.end() ? padrao : achada->valor;
}

bool IniFile::TemSecao(const std::string& secao) const
{
    return secoes_.contains(Minusculas(secao));
}
