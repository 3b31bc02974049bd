// quorvel-cli: the update run of the Quorvel window from a console, for scripts and remote shells.

#include "AtualizacaoNoConsole.h"
#include "LinhaDeComando.h"
#include "ListaDeLojas.h"
#include "LojasNoConsole.h"
#include "RegistroDaAtualizacao.h"
#include "Terminal.h"

#include <iostream>
#include <string>
#include <system_error>

namespace {

// The reason on one line, and where the options are: the whole usage would push it off screen.
int ArgumentoInvalido(const std::string& motivo)
{
    std::cerr << "quorvel-cli: " << motivo << "\nUse quorvel-cli --help para ver as opções.\n";
    return CodigoDeSaida::ArgumentosInvalidos;
}

} // namespace

int main(int argc, char* argv[])
{
    PrepararConsole();
    const LeituraDasOpcoes leitura = LerOpcoes(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!leitura.erro.empty())
        return ArgumentoInvalido(leitura.erro);
    if (leitura.opcoes.ajuda) {
        std::cout << TextoDeAjuda();
        return CodigoDeSaida::Concluida;
    }
    if (leitura.opcoes.versao) {
        std::cout << "quorvel-cli " << kVersaoDoPrograma << '\n';
        return CodigoDeSaida::Concluida;
    }
    if (leitura.opcoes.ini) {
        if (const std::string problema = LerIniNomeado(*leitura.opcoes.ini).problema; !problema.empty())
            return ArgumentoInvalido("--ini: " + problema);
    }
    try {
        if (leitura.opcoes.lojas) {
            const LeituraDasLojas lojas = LerListaDeLojas(*leitura.opcoes.lojas);
            if (!lojas.erro.empty())
                return ArgumentoInvalido("--lojas: " + lojas.erro);
            return ExecutarLojasNoConsole(
                leitura.opcoes, lojas.lojas, std::cout, std::cerr, ErrosVaoParaTerminal(), PastasDosRegistros());
        }
        return ExecutarNoConsole(leitura.opcoes, std::cout, std::cerr, PastasDosRegistros());
    } catch (const std::system_error& e) {
        // The system refused what a run starts with (its threads, the Ctrl+C watcher's pipe):
        // nothing has begun.
        std::cerr << "quorvel-cli: não foi possível começar: " << e.what() << '\n';
        return CodigoDeSaida::Erro;
    }
}
