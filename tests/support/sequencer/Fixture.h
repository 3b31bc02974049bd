#pragma once

#include "AtualizacaoSequenciador.h"
#include "ServidorDeTeste.h"
#include "UDM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// The run log and progress as a window would receive them.
class RegistroDeTeste : public TObservadorDaAtualizacao {
public:
    void Anotar(const std::string& texto) override
    {
        std::lock_guard trava(mutex_);
        linhas_.push_back(texto);
    }
    void Progresso(std::size_t n, std::size_t total) override
    {
        std::lock_guard trava(mutex_);
        ultimoProgresso_ = { n, total };
    }
    void Aviso(const std::string& texto) override
    {
        std::lock_guard trava(mutex_);
        avisos_.push_back(texto);
    }
    std::vector<std::string> avisos() const
    {
        std::lock_guard trava(mutex_);
        return avisos_;
    }
    void limpar()
    {
        std::lock_guard trava(mutex_);
        linhas_.clear();
        avisos_.clear();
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
    std::vector<std::string> avisos_;
    std::pair<std::size_t, std::size_t> ultimoProgresso_ {};
};

// Every file in the journal's folders whose name is a journal's (quorvel-nlanc…), set aside ones
// too, as a technician would see them; in the folders' order.
inline std::vector<std::filesystem::path> ArquivosDoDiario(const TDiarioNlanc& diario)
{
    std::vector<std::filesystem::path> saida;
    for (const auto& pasta : diario.Pastas()) {
        std::vector<std::filesystem::path> daPasta;
        std::error_code erro;
        for (std::filesystem::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
            if (it->path().filename().string().rfind("quorvel-nlanc", 0) == 0)
                daPasta.push_back(it->path());
        }
        std::sort(daPasta.begin(), daPasta.end());
        saida.insert(saida.end(), daPasta.begin(), daPasta.end());
    }
    return saida;
}

// A database of its own and a data module connected to it.
class BancoConectado : public ::testing::Test {
protected:
    void SetUp() override { banco.conectar(dm); }

    // The statements of the data module's session, without those that only set the session up,
    // lock or bound transactions.
    std::vector<std::string> enviados() { return SemControle(banco.comandos(dm.Conexao.threadId())); }

    BancoDeTeste banco;
    TDM dm;
    DiretorioTemporario pasta;
    // The NLanc journal's folders: beside the settings file, then the user's data folder.
    DiretorioTemporario dadosDoUsuario;
    TDiarioNlanc diario { { pasta.caminho(), dadosDoUsuario.caminho() } };
};
