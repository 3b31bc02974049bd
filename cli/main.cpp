// quorvel-cli: the update run of the Quorvel window from a console, for scripts and remote shells.

#include "AtualizacaoNoConsole.h"
#include "LinhaDeComando.h"
#include "ListaDeLojas.h"
#include "LojasNoConsole.h"
#include "RegistroDaAtualizacao.h"
#include "Terminal.h"

#include <iostream>
#include <system_error>

int main(int argc, char* argv[])
{
    PrepararConsole();
    const LeituraDasOpcoes leitura = LerOpcoes(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!leitura.erro.empty()) {
        std::cerr << "quorvel-cli: " << leitura.erro << "\n\n" << TextoDeAjuda();
        return CodigoDeSaida::ArgumentosInvalidos;
    }
    if (leitura.opcoes.ajuda) {
        std::cout << TextoDeAjuda();
        return CodigoDeSaida::Concluida;
    }
    if (leitura.opcoes.versao) {
        std::cout << "quorvel-cli " << kVersaoDoPrograma << '\n';
        return CodigoDeSaida::Concluida;
    }
    if (leitura.opcoes.ini) {
        if (const std::string problema = ProblemaDoArquivoIni(*leitura.opcoes.ini); !problema.empty()) {
            std::cerr << "quorvel-cli: --ini: " << problema << "\n\n" << TextoDeAjuda();
            return CodigoDeSaida::ArgumentosInvalidos;
        }
    }
    try {
        if (leitura.opcoes.lojas) {
            const LeituraDasLojas lojas = LerListaDeLojas(*leitura.opcoes.lojas);
            if (!lojas.erro.empty()) {
                std::cerr << "quorvel-cli: --lojas: " << lojas.erro << "\n\n" << TextoDeAjuda();
                return CodigoDeSaida::ArgumentosInvalidos;
            }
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
