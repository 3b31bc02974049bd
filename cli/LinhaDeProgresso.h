#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

// A line kept at the bottom of a terminal and rewritten in place, below the lines written
// above it; nothing at all when the output is not a terminal. Cut to the terminal's width (that
// of standard error's): a line that wrapped would leave its start behind at each rewrite. One
// thread at a time.
class TLinhaDeProgresso {
public:
    TLinhaDeProgresso(std::ostream& terminal, bool ativa) : terminal_(terminal), ativa_(ativa) {}

    void Mostrar(const std::string& texto);
    // Lines for onde (the terminal, or another stream of the same console), the line moved below them.
    void Escrever(std::ostream& onde, const std::string& linhas);
    void Apagar();

private:
    std::ostream& terminal_;
    bool ativa_;
    std::string atual_;
    // The characters of atual_ shown.
    std::size_t mostrados_ = 0;
};

// The characters of texto (UTF-8) that fit on a line of colunas without reaching its last
// column, where a terminal may move to the next line.
std::string NaLargura(const std::string& texto, std::size_t colunas);
