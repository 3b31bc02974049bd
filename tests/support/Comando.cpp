/*
 * Reduces the wait status of std::system to a plain success flag.
 */
#include "Comando.h"

#include <sys/wait.h>

#include <cstdlib>

bool RodarNoShell(const std::string& comando)
{
    const int estado = std::system(comando.c_str());
    // WEXITSTATUS is meaningful only after WIFEXITED, so a shell killed by a signal counts as
    // failure.
    return estado != -1 && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}
