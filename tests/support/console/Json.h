#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A small strict JSON reader, enough to check quorvel-cli's report: it refuses what a standard
// parser refuses (trailing commas, bare words, control characters in strings, text after the end).
struct Json {
    enum class Tipo { Nulo, Logico, Numero, Texto, Lista, Objeto };
    Tipo tipo = Tipo::Nulo;
    bool logico = false;
    std::string texto; // a string's value, or a number as written
    std::vector<Json> lista;
    std::map<std::string, Json> objeto;

    bool nulo() const { return tipo == Tipo::Nulo; }
    // The same value, key for key; a number as written.
    bool operator==(const Json&) const = default;
    const Json& operator[](const std::string& chave) const
    {
        if (tipo != Tipo::Objeto)
            throw std::runtime_error("not an object, for key " + chave);
        const auto p = objeto.find(chave);
        if (p == objeto.end())
            throw std::runtime_error("no key " + chave);
        return p->second;
    }
    const Json& operator[](std::size_t i) const { return lista.at(i); }
    long long inteiro() const
    {
        if (tipo != Tipo::Numero)
            throw std::runtime_error("not a number");
        return std::stoll(texto);
    }

    static Json Ler(const std::string& fonte);
};
