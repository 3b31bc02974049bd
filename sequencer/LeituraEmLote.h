#pragma once

#include "Connection.h"
#include "ListagemDasTabelas.h"
#include "UltimaChave.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The fast mode's readings of every catalogue table at once: which tables exist, their columns,
// where the PAF tables' counters go and every last key, in a few statements, each value as the
// table's own statements would give it. A table whose value it cannot give so for certain is
// left to those statements.
class TLeituraEmLote {
public:
    struct Tabela {
        enum class Situacao {
            PorTabela,     // to be read by its own statements
            NaoEncontrada,
            Lida,
        };
        Situacao situacao = Situacao::PorTabela;
        std::int64_t valor = 0;
    };

    // ultimaChave builds each table's statement, as its own reading would send it.
    TLeituraEmLote(Connection& conexao, const TUltimaChave& ultimaChave);

    // Every catalogue table, in the order of NomeNaOrdem.
    std::vector<Tabela> Ler();

    // UsaSequenciador64 for the PAF tables, when a PAF table was read.
    std::optional<bool> PafEmSequenciador64() const { return pafEm64_; }

    // A base table of this very name: a sequencer table that a REPLACE finds.
    bool Presente(const std::string& nome) const { return listagem_ && listagem_->Presente(nome); }

private:
    void LerCampos(const std::vector<std::size_t>& candidatas);
    // Where the PAF tables' counters go: the question to ask with the last keys, or none when
    // the listing tells (or cannot tell); without an answer the PAF tables are left out.
    std::string PerguntaPaf(std::vector<std::size_t>& candidatas);
    void LerUltimasChaves(std::vector<std::size_t> candidatas);

    Connection& conexao_;
    const TUltimaChave& ultimaChave_;
    std::optional<TListagemDasTabelas> listagem_;
    // The columns of each table read, in their order, by its exact name.
    std::map<std::string, std::vector<CampoDaTabela>> campos_;
    std::vector<Tabela> tabelas_;
    std::optional<bool> pafEm64_;
};
