/*
 * Reads the test server's address and account from the environment, passing each variable through
 * one look-up that either falls back to a default or throws with advice on how to set it.
 */
#include "AmbienteDeTeste.h"

#include <cstdlib>
#include <stdexcept>

std::string VariavelDeAmbiente(const char* nome, const std::optional<std::string>& padrao, const std::string& comoDefinir)
{
    // A variable set to nothing counts as set, so an empty password can be given on purpose.
    if (const char* valor = std::getenv(nome))
        return valor;
    if (!padrao)
        throw std::runtime_error(std::string(nome) + " is not set: " + comoDefinir);
    return *padrao;
}

ConnectionSettings ServidorDoAmbiente(bool localPorPadrao, const std::string& comoDefinir)
{
    const auto padrao = [&](const char* valor) { return localPorPadrao ? std::optional<std::string>(valor) : std::nullopt; };
    ConnectionSettings s;
    s.host = VariavelDeAmbiente("QUORVEL_TEST_HOST", padrao("127.0.0.1"), comoDefinir);
    // std::stoul throws on a text that does not start with a number.
    s.port = static_cast<unsigned>(std::stoul(VariavelDeAmbiente("QUORVEL_TEST_PORT", padrao("3306"), comoDefinir)));
    // Has no default even for a local server, so a run cannot pick an account by accident.
    s.user = VariavelDeAmbiente("QUORVEL_TEST_USER", std::nullopt, comoDefinir);
    s.password = VariavelDeAmbiente("QUORVEL_TEST_PASSWORD", padrao(""), comoDefinir);
    return s;
}

unsigned PortaDoAmbiente(unsigned padrao)
{
    return static_cast<unsigned>(std::stoul(VariavelDeAmbiente("QUORVEL_TEST_PORT", std::to_string(padrao), {})));
}
