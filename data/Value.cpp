/*
 * Turns what a Value holds into text or a 64-bit integer by visiting the stored alternative, with
 * text sent through a strict parser that accepts the whole string or raises ErroConversao.
 */
#include "Value.h"

#include "Erros.h"

#include <charconv>

std::int64_t TextoParaInt64(const std::string& texto)
{
    const char* inicio = texto.data();
    const char* fim = texto.data() + texto.size();
    if (inicio != fim && *inicio == '+')
        ++inicio;
    std::int64_t numero = 0;
    // from_chars takes a leading '-' but no '+', blanks or a fraction; it reports overflow.
    auto [ptr, erro] = std::from_chars(inicio, fim, numero);
    // An empty text or a lone "+" leaves nothing to parse, "12a" stops with ptr short of fim, and
    // "+-5" would otherwise read as -5 once its plus is skipped.
    if (inicio == fim || erro != std::errc() || ptr != fim || (inicio != texto.data() && *inicio == '-'))
        throw ErroConversao(texto);
    return numero;
}

std::string Value::toText() const
{
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(Null) const { return {}; }
        std::string operator()(std::int32_t v) const { return std::to_string(v); }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, dado_);
}

std::int64_t Value::toInt64() const
{
    // Text is the only alternative that can fail here; the 32-bit one widens without loss.
    struct Visitor {
        std::int64_t operator()(std::monostate) const { return 0; }
        std::int64_t operator()(Null) const { return 0; }
        std::int64_t operator()(std::int32_t v) const { return v; }
        std::int64_t operator()(std::int64_t v) const { return v; }
        std::int64_t operator()(const std::string& v) const { return TextoParaInt64(v); }
    };
    return std::visit(Visitor{}, dado_);
}
