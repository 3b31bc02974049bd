#pragma once

#include <iosfwd>
#include <string>

// A line kept at the bottom of a terminal and rewritten in place, below the lines written
// above it; nothing at all when the output is not a terminal. One thread at a time.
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
};
