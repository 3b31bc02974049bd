#include "ErroConversao.h"

#include "TextoVisivel.h"

ErroConversao::ErroConversao(const std::string& texto)
    : std::runtime_error("'" + TextoVisivel(texto) + "' is not a valid integer value")
{
}
