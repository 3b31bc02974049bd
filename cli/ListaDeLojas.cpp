#include "ListaDeLojas.h"

#include "Utf8DoCaminho.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool ehIni(const fs::path& arquivo)
{
    // A name that is just ".ini" has no extension to std::filesystem, so it is left out. Nothing
    // here asks whether the entry is a file.
    std::string extensao = arquivo.extension().string();
    std::transform(extensao.begin(), extensao.end(), extensao.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extensao == ".ini";
}

// The letters of U+00C0 to U+00FF without case or accent; '.' keeps the character as it is.
constexpr char kSemAcento[] = "aaaaaa.ceeeeiiiidnooooo.ouuuuy.." "aaaaaa.ceeeeiiiidnooooo.ouuuuy.y";

// The characters of a UTF-8 name as people compare them: without case, the accents of the
// Latin-1 letters (Portuguese's) dropped; other characters by their code point, a byte that is
// no UTF-8 by itself.
std::vector<char32_t> comoSeLe(const std::string& nome)
{
    std::vector<char32_t> letras;
    for (std::size_t i = 0; i < nome.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(nome[k]); };
        const unsigned char b = byte(i);
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        for (std::size_t k = 1; k < n; ++k) {
            if (i + k >= nome.size() || (byte(i + k) & 0xC0) != 0x80)
                n = 0;
        }
        if (n == 0) {
            letras.push_back(b);
            ++i;
            continue;
        }
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            c = (c << 6) | (byte(i + k) & 0x3F);
        i += n;
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 'a' - 'A';
        if (c >= 0xC0 && c <= 0xFF && kSemAcento[c - 0xC0] != '.')
            c = static_cast<unsigned char>(kSemAcento[c - 0xC0]);
        letras.push_back(c);
    }
    return letras;
}

// "Loja 2" before "loja 10" before "Loja São João" before "Loja Sao Paulo": the numbers in the
// names by their value, letters without case or accent; 0 when only that tells them apart.
int comparar(const std::vector<char32_t>& a, const std::vector<char32_t>& b)
{
    const auto digito = [](char32_t c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digito(a[i]) && digito(b[j])) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t fimA = i, fimB = j;
            while (fimA < a.size() && digito(a[fimA]))
                ++fimA;
            while (fimB < b.size() && digito(b[fimB]))
                ++fimB;
            if (fimA - i != fimB - j)
                return fimA - i < fimB - j ? -1 : 1;
            for (; i < fimA; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
        } else if (a[i] != b[j]) {
            return a[i] < b[j] ? -1 : 1;
        } else {
            ++i;
            ++j;
        }
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j ? -1 : 1;
    return 0;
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
    // Names equal but for case, accents or leading zeros ("Loja 01", "Loja 1") by their bytes:
    // one order, whatever order the folder lists them in.
    std::sort(leitura.lojas.begin(), leitura.lojas.end(), [](const LojaDoConsole& a, const LojaDoConsole& b) {
        const int c = comparar(comoSeLe(a.nome), comoSeLe(b.nome));
        return c != 0 ? c < 0 : a.nome < b.nome;
    });
    return leitura;
}
