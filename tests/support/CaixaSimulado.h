#pragma once

#include "Connection.h"
#include "Tabelas.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct OpcoesDoCaixa {
    // The catalogue table that gets a row per sale, its key column (empty: <tabela>_id) and the
    // counter table it takes the key from; an empty tabela leaves the catalogue part out.
    std::string tabela = "clientes";
    std::string coluna = {};
    std::string sequenciador = "sequenciador";
    int filial = 1;
    std::chrono::milliseconds periodo{20};
    // Between taking its number and inserting its row, as a till that does its sale's work then.
    std::chrono::milliseconds antesDaInsercao{0};
    // Also an entry in movment numbered from nlanc.
    bool comNLanc = false;
};

// A till selling on a thread of its own, with a connection of its own in autocommit, as the
// retail system does: it increments the counter, reads it back and inserts the key made of it
// and the three-digit branch (sequencia 41, branch 1: 41001); with comNLanc it does the same with
// nlanc_id and movment. Between the increment and the read another session may increment too,
// so two tills may take the same number: the catalogue's key refuses the second, movment keeps both.
class CaixaSimulado {
public:
    CaixaSimulado(const ConnectionSettings& settings, OpcoesDoCaixa opcoes = {});
    ~CaixaSimulado();
    CaixaSimulado(const CaixaSimulado&) = delete;
    CaixaSimulado& operator=(const CaixaSimulado&) = delete;

    // Stops after the sale in progress; then joins.
    void Parar();
    // Stops at once: the sale in progress is cancelled if it waits on the server (a connect in
    // progress is not, and lasts up to 10 s). As the destructor does.
    void Cancelar();

    // Sales that went through to their end.
    long vendas() const { return vendas_.load(); }
    // Sales whose catalogue insert was refused as a duplicate key (1062).
    long duplicadas() const { return duplicadas_.load(); }
    // Sales that failed otherwise (the next one opens a new connection) or found nlanc empty.
    long falhas() const { return falhas_.load(); }
    std::string ultimaFalha() const;

private:
    void rodar();
    void vender();
    void parar(bool cancelar);

    ConnectionSettings settings_;
    OpcoesDoCaixa opcoes_;
    std::atomic<long> vendas_{0};
    std::atomic<long> duplicadas_{0};
    std::atomic<long> falhas_{0};
    mutable std::mutex mutex_; // conexao_ and ultimaFalha_, so that Cancelar may cancel
    std::unique_ptr<Connection> conexao_;
    std::string ultimaFalha_;
    std::condition_variable acordar_;
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

// The numlanc values that movment holds more than once for the branch.
template <typename Sessao> // Connection or BancoDeTeste
std::vector<std::int64_t> NumlancsRepetidos(Sessao& c, int filial)
{
    std::vector<std::int64_t> saida;
    for (const auto& linha : c.query("select numlanc from movment where filial_id = " + std::to_string(filial)
                                 + " group by numlanc having count(*) > 1 order by numlanc")
                                 .rows)
        saida.push_back(linha.at(0).toInt64());
    return saida;
}

// A movment of no index, where "select max(numlanc) from movment where filial_id = (1)" must read
// every row; MyISAM, as it fills many times faster than InnoDB.
inline const std::string kMovmentSemIndice = "create table movment (numlanc bigint, filial_id int) engine=MyISAM";

// Adds numlanc 1 to linhas of the branch to movment in one statement. On kMovmentSemIndice,
// 25 million rows take about 2 s and make that scan last more than a second.
template <typename Sessao> // Connection or BancoDeTeste
void EncherMovment(Sessao& c, int filial, long linhas)
{
    c.query("insert into movment (numlanc, filial_id) select seq, " + std::to_string(filial) + " from ("
        + NumerosAte(linhas) + ") numeros");
}
