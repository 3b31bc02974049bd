// Unscrambling any text: the conversion error is the only failure allowed. And any text,
// scrambled, unscrambles to itself, except that byte 0 comes back as 255.
#include "ChaveSenha.h"
#include "Cifra.h"
#include "Erros.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    try {
        (void)DecifraSenha(texto, ChaveSenha());
    } catch (const ErroConversao&) {
        // Not hexadecimal, or too short: start-up shows this message.
    }

    // The empty password scrambles to its offset alone, which does not unscramble.
    if (texto.empty())
        return 0;
    const std::string cifrada = CifraTexto("E", texto, ChaveSenha());
    std::string esperado = texto;
    std::replace(esperado.begin(), esperado.end(), '\0', '\xFF');
    if (cifrada.size() != 2 + 2 * texto.size() || DecifraSenha(cifrada, ChaveSenha()) != esperado)
        std::abort();
    return 0;
}
