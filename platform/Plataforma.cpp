#include "Terminal.h"
#include "PlataformaInterna.h"

#include <iostream>

// What both systems share; the rest is in Plataforma_posix.cpp and Plataforma_windows.cpp.

std::optional<std::string> LerLinhaSemEco(const std::string& prompt)
{
    std::string linha;
    bool lida = false;
    {
        const TEcoDesligado semEco;
        std::cerr << prompt << std::flush;
        lida = static_cast<bool>(std::getline(std::cin, linha));
    }
    // The user's Enter was not echoed.
    std::cerr << '\n';
    if (!lida)
        return std::nullopt;
    return TextoDoTerminal(linha);
}
