#pragma once

#include "AtualizacaoSequenciador.h"
#include "Configuracao.h"
#include "DesfechoDaAtualizacao.h"
#include "DiarioNlanc.h"
#include "FimDaAtualizacao.h"
#include "ResumoDaAtualizacao.h"
#include "UDM.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TParadaDasAtualizacoes;

// What a run is asked to do: the caller's choices and the settings file's, taken together.
struct PedidoDaAtualizacao {
    bool previa = false;
    // Its preview reads nlanc too unless NaoAjustar.
    OpcaoNlanc nlanc = OpcaoNlanc::NaoAjustar;
    bool rapido = false;
    bool descer = true;
};

// How the run itself ended, the branch check included.
struct ExecucaoDaAtualizacao {
    DesfechoDaAtualizacao desfecho = DesfechoDaAtualizacao::Falhou;
    ErroDaAtualizacao erro;
    // The tables the database lacks, as a run (never a preview) found them.
    std::vector<std::string> naoEncontradas;
};

// The whole life of one run, the same for the window, quorvel-cli and the benchmark: the opening
// (where the caller has not connected yet), the branch check, the run or its preview, its
// outcome, and the closing with its record. Each step runs on the caller's thread; the window
// puts its NLanc question, and a second check of the link after it, between the check and the
// run. A stop reaches it from the program's TParadaDasAtualizacoes, or from Parar.
class TVidaDaAtualizacao {
public:
    // With the record written, from whichever thread ended the run.
    using AoEncerrar = std::function<void(const ResumoDaAtualizacao&, const FimDaAtualizacao&)>;

    // ini: the settings file as read once by the caller, whose server, database, user and branch
    // code the record names until a check connects. programa and nome (a folder's store; empty
    // for a program's one run) name the record too. The reports go to observador (may be null)
    // as they come; parada reaches the run from here to its destruction, under nome.
    TVidaDaAtualizacao(TDM& dm, const Configuracao& ini, TDiarioNlanc diario, const PedidoDaAtualizacao& pedido,
        std::string programa, std::vector<std::filesystem::path> pastasDosRegistros,
        TObservadorDaAtualizacao* observador, TParadaDasAtualizacoes& parada, std::string nome = {},
        AoEncerrar aoEncerrar = {});
    ~TVidaDaAtualizacao();
    TVidaDaAtualizacao(const TVidaDaAtualizacao&) = delete;
    TVidaDaAtualizacao& operator=(const TVidaDaAtualizacao&) = delete;

    // The opening, as the window's start-up: connect with the settings, the branch, the listing,
    // an NLanc adjustment left behind put right; what that says. Raises as AbrirAtualizacao.
    std::optional<std::string> Abrir();
    // As "Atualizar" starts: raises as FilialParaAtualizacao; a stop ends it. The record names
    // the server, database and user that the check connected with or last tried.
    std::int32_t ConferirFilial();
    // On the caller's thread, before it starts the run on another: from here a stop waits for the
    // run, and never drops the link.
    void Comecar();
    // The run or the preview for the checked branch, to its end; nlanc is the question's answer.
    ExecucaoDaAtualizacao Executar(std::int32_t filial, OpcaoNlanc nlanc);
    // The check, then the run with the asked nlanc: a failed check is the outcome.
    ExecucaoDaAtualizacao ConferirEExecutar();
    // From the opening to the closing, the link closed after it: quorvel-cli's store.
    FimDaAtualizacao DoComecoAoFim();
    // What ended a run that a step before it raised: the stop, when one was asked (it dropped
    // the link, and the statement it cut failed), otherwise the error.
    ExecucaoDaAtualizacao AntesDaAtualizacao(const std::exception& erro) const;

    // The closing with the record, once, from any thread: a second call gives the first's end.
    FimDaAtualizacao Encerrar(DesfechoDaAtualizacao desfecho, const ErroDaAtualizacao& erro);
    FimDaAtualizacao Encerrar(const ExecucaoDaAtualizacao& execucao) { return Encerrar(execucao.desfecho, execucao.erro); }

    // From any thread: the run once there is one (between tables, or its statement cancelled on
    // the server, never inside the NLanc block); before it, the link, since nothing was written.
    void Parar();
    bool Pedida() const;
    // From any thread: the run is in the NLanc block, which nothing stops.
    bool NoInseparavel() const;

    // Once it has ended: what each table came to.
    const ResumoDaAtualizacao& Resumo() const { return coletor_.resumo; }
    // Once its end has been told: its tables' counters go, for a folder of thousands of stores
    // keeps every store's life to the folder's end.
    void EsquecerContadores();

private:
    class TObservadorTrancado;
    void AnotarConexaoEmUso();

    TDM& dm_;
    const Configuracao ini_;
    const TDiarioNlanc diario_;
    const PedidoDaAtualizacao pedido_;
    const std::vector<std::filesystem::path> pastasDosRegistros_;
    AoEncerrar aoEncerrar_;

    // The reports and the closing: one thread at a time, as an end that does not wait for the
    // run's thread (a stop's deadline) reads what it writes.
    std::mutex mutex_;
    TColetorDaAtualizacao coletor_;
    std::unique_ptr<TObservadorTrancado> observador_;
    std::optional<FimDaAtualizacao> fim_;

    // What a stop reaches.
    mutable std::mutex mutexDaParada_;
    TAtualizacaoSequenciador* atualizacao_ = nullptr;
    bool comecou_ = false;
    bool pedida_ = false;
    TParadaDasAtualizacoes& parada_;
};
