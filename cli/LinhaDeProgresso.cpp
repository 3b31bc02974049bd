#include "LinhaDeProgresso.h"

#include "ResumoDaAtualizacao.h"
#include "Terminal.h"

#include <algorithm>
#include <ostream>

std::string NaLargura(const std::string& texto, std::size_t colunas)
{
    const std::size_t cabem = colunas > 0 ? colunas - 1 : 0;
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // A character begins at each byte that does not continue one.
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80 && caracteres++ == cabem)
            return texto.substr(0, i);
    }
    return texto;
}

void TLinhaDeProgresso::Mostrar(const std::string& texto)
{
    if (!ativa_)
        return;
    const auto colunas = LarguraDosErros();
    const std::string linha = colunas ? NaLargura(texto, *colunas) : texto;
    // Blanks over what a longer line left, as far as the line goes now: no terminal escape, which
    // an old Windows console prints.
    const std::size_t ate = colunas ? std::min(mostrados_, *colunas - 1) : mostrados_;
    terminal_ << '\r' << AEsquerda(linha, ate) << std::flush;
    atual_ = texto;
    mostrados_ = Largura(linha);
}

void TLinhaDeProgresso::Escrever(std::ostream& onde, const std::string& linhas)
{
    const std::string texto = atual_;
    Apagar();
    onde << linhas << std::flush;
    if (!texto.empty())
        Mostrar(texto);
}

void TLinhaDeProgresso::Apagar()
{
    if (!ativa_ || atual_.empty())
        return;
    terminal_ << '\r' << std::string(mostrados_, ' ') << '\r' << std::flush;
    atual_.clear();
    mostrados_ = 0;
}
