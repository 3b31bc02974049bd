#include "ErroConversao.h"

#include "TextoVisivel.h"

namespace {

std::string mensagem(const std::string& texto)
{
    // Appended, not "'" + a temporary, for GCC 12's false overlap.
    return std::string("'").append(TextoVisivel(texto)).append("' is not a valid integer value");
}

} // namespace

ErroConversao::ErroConversao(const std::string& texto)
    : std::runtime_error(mensagem(texto))
{
}
