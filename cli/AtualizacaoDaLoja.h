#pragma once

#include "Configuracao.h"
#include "FimDaAtualizacao.h"
#include "LinhaDeComando.h"
#include "ListaDeLojas.h"
#include "ResumoDaAtualizacao.h"
#include "UDM.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TParadaDaLoja;
class TParadaDoConsole;
class TObservadorTrancado;

// One store's run as quorvel-cli does it: the window's opening (connect, the branch, the
// listing, a journal left behind), its branch check, the run or the preview, and the window's
// closing with the record. Its reports go to observador as they come (from the thread that runs
// it); its end goes once to aoEncerrar, with the record written, whichever thread ends it.
class TAtualizacaoDaLoja {
public:
    using AoEncerrar = std::function<void(const ResumoDaAtualizacao&, const FimDaAtualizacao&)>;

    // Reads the settings file; what is wrong with it ends the run as it starts. parada, the
    // console's stop, reaches it from here to its destruction.
    TAtualizacaoDaLoja(const LojaDoConsole& loja, const OpcoesDoConsole& opcoes,
        std::vector<std::filesystem::path> pastasDosRegistros, TParadaDoConsole& parada,
        TObservadorDaAtualizacao* observador, AoEncerrar aoEncerrar);
    ~TAtualizacaoDaLoja();
    TAtualizacaoDaLoja(const TAtualizacaoDaLoja&) = delete;
    TAtualizacaoDaLoja& operator=(const TAtualizacaoDaLoja&) = delete;

    // The run, on the calling thread, to its end; the exit status (CodigoDeSaida).
    int Executar();

    // From any thread: what a Ctrl+C stops. The run once there is one (between tables, or its
    // statement cancelled on the server, never inside the NLanc block); before it, the link.
    void Parar();
    // From any thread: the run is in the NLanc block, which nothing stops.
    bool NoInseparavel() const;
    // From any thread, once a stop had its time: a run not ended yet ends here as stopped, without
    // waiting for its thread (held in the client library, a connect most often). Its exit status;
    // nothing when it had ended already.
    std::optional<int> EncerrarComoParada();
    // The settings file it reads.
    const std::filesystem::path& Arquivo() const { return ini_.arquivo; }

private:
    // The end, told by the stop where the stop is what ended it.
    int Encerrar(DesfechoDaAtualizacao desfecho, const ErroDaAtualizacao& erro);
    // The end as it is given: the closing with the record, once.
    int Fechar(DesfechoDaAtualizacao desfecho, const ErroDaAtualizacao& erro);

    // The reports, the closing, and what both read: one thread at a time.
    std::recursive_mutex mutex_;
    TColetorDaAtualizacao coletor_;
    std::unique_ptr<TObservadorTrancado> observador_;
    AoEncerrar aoEncerrar_;
    std::vector<std::filesystem::path> pastasDosRegistros_;
    OpcoesDoConsole opcoes_;
    LojaDoConsole loja_;
    // The settings file, what it holds, and what went wrong reading it.
    struct Ini {
        std::filesystem::path arquivo;
        Configuracao configuracao;
        std::string problema;
    };
    static Ini LerIni(const LojaDoConsole& loja);
    Ini ini_;
    TDM dm_;
    TParadaDoConsole& paradaDoConsole_;
    std::unique_ptr<TParadaDaLoja> parada_;
    std::optional<int> codigo_;
};
