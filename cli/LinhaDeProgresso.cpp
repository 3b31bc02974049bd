#include "LinhaDeProgresso.h"

#include "ResumoDaAtualizacao.h"

#include <ostream>

void TLinhaDeProgresso::Mostrar(const std::string& texto)
{
    if (!ativa_)
        return;
    // Blanks over what a longer line left: no terminal escape, which an old Windows console prints.
    terminal_ << '\r' << AEsquerda(texto, Largura(atual_)) << std::flush;
    atual_ = texto;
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
    terminal_ << '\r' << std::string(Largura(atual_), ' ') << '\r' << std::flush;
    atual_.clear();
}
