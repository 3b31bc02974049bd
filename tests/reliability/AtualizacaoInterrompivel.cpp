// A run with "Atualizar NLanc" in a process of its own, for a test to kill in the middle:
//
//   AtualizacaoInterrompivel HOST PORT USER PASSWORD DATABASE JOURNAL_FOLDER
//
// Runs branch 1 with the NLanc adjustment, the journal in JOURNAL_FOLDER. Exit 0 when the run
// completed, 1 with the message on stderr when it failed.
#include "AtualizacaoSequenciador.h"
#include "UDM.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The run log goes to stdout, for the test to show when something went wrong.
class ObservadorNaSaida : public TObservadorDaAtualizacao {
public:
    void Anotar(const std::string& texto) override { std::printf("%s\n", texto.c_str()); }
    void Progresso(std::size_t, std::size_t) override {}
    void Aviso(const std::string& texto) override { std::printf("aviso: %s\n", texto.c_str()); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "uso: %s HOST PORTA USUARIO SENHA BANCO PASTA_DO_DIARIO\n", argv[0]);
        return 2;
    }
    // Line by line, so that the lines before a kill reach the test.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        TDM dm;
        dm.Conectar(argv[1], argv[5], argv[3], argv[4], static_cast<unsigned>(std::stoul(argv[2])));
        ObservadorNaSaida observador;
        const ResultadoDaAtualizacao r
            = TAtualizacaoSequenciador(dm, 1, observador, TDiarioNlanc({ argv[6] })).Executar(OpcaoNlanc::Ajustar);
        return r.concluida ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
