#include "ListaDeLojas.h"

#include "Utf8DoCaminho.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

bool ehIni(const fs::path& arquivo)
{
    std::string extensao = arquivo.extension().string();
    std::transform(extensao.begin(), extensao.end(), extensao.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extensao == ".ini";
}

// "Loja 2" before "Loja 10": the numbers in the names compare by their value.
bool antes(const std::string& a, const std::string& b)
{
    const auto digito = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digito(a[i]) && digito(b[j])) {
            const std::size_t inicioA = a.find_first_not_of('0', i), inicioB = b.find_first_not_of('0', j);
            std::size_t fimA = i, fimB = j;
            while (fimA < a.size() && digito(a[fimA]))
                ++fimA;
            while (fimB < b.size() && digito(b[fimB]))
                ++fimB;
            const std::string numeroA = a.substr(std::min(inicioA, fimA), fimA - std::min(inicioA, fimA));
            const std::string numeroB = b.substr(std::min(inicioB, fimB), fimB - std::min(inicioB, fimB));
            if (numeroA.size() != numeroB.size())
                return numeroA.size() < numeroB.size();
            if (numeroA != numeroB)
                return numeroA < numeroB;
            i = fimA;
            j = fimB;
        } else if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        } else {
            ++i;
            ++j;
        }
    }
    // Equal so far: the shorter first, and "Loja 01" and "Loja 1" by their bytes.
    return a.size() - i != b.size() - j ? a.size() - i < b.size() - j : a < b;
}

} // namespace

LeituraDasLojas LerListaDeLojas(const fs::path& pasta)
{
    const std::string nome = Utf8DoCaminho(pasta);
    std::error_code erro;
    const auto situacao = fs::status(pasta, erro);
    if (situacao.type() == fs::file_type::not_found)
        return { {}, "a pasta " + nome + " não existe" };
    if (!erro && !fs::is_directory(situacao))
        return { {}, nome + " não é uma pasta" };
    LeituraDasLojas leitura;
    for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        if (ehIni(it->path()))
            leitura.lojas.push_back({ Utf8DoCaminho(it->path().stem()), it->path() });
    }
    if (erro)
        return { {}, "a pasta " + nome + " não pode ser lida" };
    if (leitura.lojas.empty())
        return { {}, "a pasta " + nome + " não tem nenhum arquivo .ini" };
    std::sort(leitura.lojas.begin(), leitura.lojas.end(),
        [](const LojaDoConsole& a, const LojaDoConsole& b) { return antes(a.nome, b.nome); });
    return leitura;
}
