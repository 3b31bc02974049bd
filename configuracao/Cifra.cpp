/*
 * Scrambles and unscrambles text as a chain of bytes: each output byte depends on the one before
 * it and on the next key byte, and a random byte written in front starts the chain. CifraTexto
 * picks the direction, and DecifraSenha checks for blank text ahead of it. Cifrar and Decifrar
 * must advance key and chain in step, or stored texts stop reading back.
 */
#include "Cifra.h"

#include "ErroConversao.h"

#include <algorithm>
#include <random>

namespace {

// Cycles through the key: 1, 2, ..., KeyLen, 1, ... (an empty key reads as the byte 0).
class PosicaoChave {
public:
    explicit PosicaoChave(const std::string& chave) : chave_(chave) {}

    unsigned Proxima()
    {
        pos_ = pos_ < chave_.size() ? pos_ + 1 : 1;
        return static_cast<unsigned char>(chave_[pos_ - 1]);
    }

private:
    // Held by reference, so the key must outlive this object.
    const std::string& chave_;
    std::size_t pos_ = 0;
};

// Gives -1 for a character that is not a hexadecimal digit, which LerPar turns into ErroConversao.
int ValorHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The up to two characters at the 0-based index, read as a hexadecimal number.
unsigned LerPar(const std::string& texto, std::size_t indice)
{
    // A single character left at the end is read as one digit, so "A" gives 10; an index past the
    // end raises.
    const std::string par = indice < texto.size() ? texto.substr(indice, 2) : std::string();
    if (par.empty())
        throw ErroConversao("$");
    unsigned valor = 0;
    for (char c : par) {
        const int digito = ValorHex(c);
        if (digito < 0)
            throw ErroConversao("$" + par);
        valor = valor * 16 + static_cast<unsigned>(digito);
    }
    return valor;
}

void EscreverPar(std::string& destino, unsigned valor)
{
    static constexpr char digitos[] = "0123456789ABCDEF";
    destino += digitos[(valor >> 4) & 0xF];
    destino += digitos[valor & 0xF];
}

unsigned SortearOffset()
{
    static std::mt19937 gerador { std::random_device {}() };
    return std::uniform_int_distribution<unsigned> { 0, 255 }(gerador);
}

std::string Cifrar(const std::string& origem, const std::string& chave)
{
    PosicaoChave posicao(chave);
    unsigned offset = SortearOffset();
    std::string destino;
    EscreverPar(destino, offset);
    for (unsigned char c : origem) {
        // With c = 65, offset 200 and key byte 3: 265 % 255 = 10, and 10 ^ 3 = 9, written "09".
        // That 9 is the next offset.
        const unsigned v = ((c + offset) % 255) ^ posicao.Proxima();
        EscreverPar(destino, v);
        offset = v;
    }
    return destino;
}

std::string Decifrar(const std::string& origem, const std::string& chave)
{
    PosicaoChave posicao(chave);
    unsigned offset = LerPar(origem, 0);
    std::string destino;
    // The first pair is the starting offset, so the data begins at the third character. At least
    // one data pair must follow, because the loop reads before it tests the length.
    std::size_t pos = 3; // 1-based, as the stored texts were laid out
    do {
        const unsigned c = LerPar(origem, pos - 1);
        const unsigned t = c ^ posicao.Proxima();
        // Undoes the sum modulo 255: with c = 9, key byte 3 and offset 200, t is 10, and 10 + 255
        // - 200 gives back 65.
        unsigned codigo = offset < t ? t - offset : t + 255 - offset;
        // Only code 255 met at offset 255 lands here; give it back instead of a NUL.
        if (codigo == 0)
            codigo = 255;
        destino += static_cast<char>(codigo);
        offset = c;
        pos += 2;
    } while (origem.size() > pos);
    return destino;
}

} // namespace

std::string CifraTexto(const std::string& Acao, const std::string& Origem, const std::string& Chave)
{
    if (Acao == "E")
        return Cifrar(Origem, Chave);
    if (Acao == "D")
        return Decifrar(Origem, Chave);
    return {};
}

std::string DecifraSenha(const std::string& Origem, const std::string& Chave)
{
    // True for an empty text as well, which therefore gives the empty password instead of reaching
    // Decifrar and raising.
    const bool soBrancos = std::all_of(Origem.begin(), Origem.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
    return soBrancos ? std::string() : CifraTexto("D", Origem, Chave);
}
