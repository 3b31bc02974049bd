/*
 * Records what a sequencer run reports and gives each test a database with a data module connected
 * to it. One mutex guards the recorder, because a run may report from a thread other than the one
 * reading the results.
 */
#pragma once

#include "AtualizacaoSequenciador.h"
#include "ServidorDeTeste.h"
#include "UDM.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

// The run log and progress as a window would receive them.
class RegistroDeTeste : public TObservadorDaAtualizacao {
public:
    void Linha(const std::string& texto) override
    {
        std::lock_guard trava(mutex_);
        linhas_.push_back(texto);
    }
    void Progresso(std::size_t n, std::size_t total) override
    {
        std::lock_guard trava(mutex_);
        // Each report replaces the last, so a reader sees the latest pair, or 0 and 0 before the
        // first.
        ultimoProgresso_ = { n, total };
    }
    void limpar()
    {
        std::lock_guard trava(mutex_);
        linhas_.clear();
    }
    std::vector<std::string> linhas() const
    {
        std::lock_guard trava(mutex_);
        return linhas_;
    }
    std::pair<std::size_t, std::size_t> ultimoProgresso() const
    {
        std::lock_guard trava(mutex_);
        return ultimoProgresso_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> linhas_;
    std::pair<std::size_t, std::size_t> ultimoProgresso_ {};
};

// A database of its own and a data module connected to it.
class BancoConectado : public ::testing::Test {
protected:
    void SetUp() override { banco.conectar(dm); }

    // Filtered by the data module's connection, so statements a test sends through banco stay out.
    std::vector<std::string> enviados() { return banco.comandos(dm.Conexao.threadId()); }

    BancoDeTeste banco;
    TDM dm;
};
