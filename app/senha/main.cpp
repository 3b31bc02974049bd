// quorvel-senha: writes the scrambled text for the "senha" key of sistema_vora.ini.

#include "ChaveSenha.h"
#include "Cifra.h"
#include "Terminal.h"
#include "TextoAnsi.h"

#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view uso =
    "Uso: quorvel-senha\n"
    "Lê a senha do terminal (sem eco) ou da entrada padrão e escreve o texto\n"
    "para a chave senha de sistema_vora.ini.\n";

// Both entries must match. Input that ends at the second prompt is reported as a mismatch.
std::string LerDoTerminal()
{
    const auto senha = LerLinhaSemEco("Senha: ");
    // Only a missing line stops here; an empty one goes on and is refused in ParaAnsi.
    if (!senha)
        throw std::runtime_error("a entrada terminou antes da senha");
    const auto repetida = LerLinhaSemEco("Repita a senha: ");
    if (!repetida || *repetida != *senha)
        throw std::runtime_error("as senhas não conferem");
    return *senha;
}

std::string LerDaEntrada()
{
    // Reads to the end of the input, so spaces and inner line breaks stay in the password.
    std::string senha { std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>() };
    // Removes one line ending at most: "abc\n\n" becomes "abc\n". The pair is tested first, or
    // "abc\r\n" would keep its '\r'.
    if (senha.ends_with("\r\n"))
        senha.resize(senha.size() - 2);
    else if (senha.ends_with('\n'))
        senha.pop_back();
    return senha;
}

// The store's files hold 8-bit text, so the password is scrambled in Windows-1252.
std::string ParaAnsi(const std::string& senha)
{
    if (senha.empty())
        throw std::runtime_error("a senha está vazia");
    if (senha.find('\0') != std::string::npos)
        throw std::runtime_error("a senha contém o caractere nulo");
    // Checked before the conversion, so that malformed input gets its own message.
    if (!EhUtf8Valido(senha))
        throw std::runtime_error("a senha não é texto UTF-8 válido");
    const auto ansi = Utf8ParaCp1252(senha);
    if (!ansi)
        throw std::runtime_error("a senha tem caracteres que não existem em Windows-1252");
    return *ansi;
}

} // namespace

int main(int argc, char* argv[])
{
    PrepararConsole();
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << uso;
        return 0;
    }
    // No argument but a lone --help is accepted, so a password given on the command line is
    // refused.
    if (argc > 1) {
        std::cerr << uso;
        return 1;
    }
    try {
        const std::string senha = ParaAnsi(EntradaEhTerminal() ? LerDoTerminal() : LerDaEntrada());
        // Standard output gets only the result; errors go to standard error with exit code 1.
        std::cout << CifraTexto("E", senha, ChaveSenha()) << '\n';
        return 0;
    } catch (const std::exception& erro) {
        std::cerr << "quorvel-senha: " << erro.what() << '\n';
        return 1;
    }
}
