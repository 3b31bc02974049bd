/*
 * Hands the message boxes to ExecutarPrograma and returns its exit code.
 */
#include "Mensagens.h"
#include "Programa.h"

int main(int argc, char* argv[])
{
    TCaixasQt caixas;
    return ExecutarPrograma(argc, argv, caixas);
}
