/*
 * Builds the message with the rejected text between quotes.
 */
#include "ErroConversao.h"

ErroConversao::ErroConversao(const std::string& texto)
    : std::runtime_error("'" + texto + "' is not a valid integer value")
{
}
