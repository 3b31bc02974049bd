#pragma once

#include "AtualizacaoSequenciador.h"
#include "Erros.h"
#include "ServidorDeTeste.h"
#include "UDM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Every call a run makes to its observer, in order: what the log, the progress bar, the record and
// the JSON report are made of.
class RelatoCompleto : public TObservadorDaAtualizacao {
public:
    void Anotar(const std::string& texto) override { chamadas.push_back("linha: " + texto); }
    void Progresso(std::size_t n, std::size_t total) override
    {
        chamadas.push_back("progresso: " + std::to_string(n) + "/" + std::to_string(total));
    }
    void Aviso(const std::string& texto) override { chamadas.push_back("aviso: " + texto); }
    void Tabela(const ContadorDaTabela& c) override
    {
        static const char* const kSituacoes[] = { "gravado", "previsto", "não encontrada", "falhou", "mantido" };
        chamadas.push_back("tabela: " + c.tabela + " " + kSituacoes[static_cast<int>(c.situacao)] + " "
            + c.sequenciador + "/" + c.entrada + " " + c.valorAntigo.value_or("-") + " -> "
            + std::to_string(c.valorNovo) + " " + c.erro);
    }
    std::vector<std::string> chamadas;
};

// What a run ends with, as the technician, the database and the record see it.
struct Desfecho {
    std::string erro;
    bool concluida = false;
    std::vector<std::string> chamadas;
    std::vector<std::string> naoEncontradas;
    std::vector<std::string> sequenciadores;
    // The tables the run read by their own statements (`show tables like`).
    std::set<std::string> porTabela;
    // The run's round trips for statements, from its update lock to the release, as the server
    // logged them: statements sent together in one packet count once (MySQL logs each, all but
    // the last ending in ';'; MariaDB the packet). The two switches of the session's option
    // around such a packet are round trips that no server logs.
    std::size_t idasEVoltas = 0;

    // Only the log lines.
    std::vector<std::string> linhas() const
    {
        std::vector<std::string> saida;
        for (const std::string& c : chamadas) {
            if (c.rfind("linha: ", 0) == 0)
                saida.push_back(c.substr(7));
        }
        return saida;
    }
};

inline void EsperarIguais(const Desfecho& especificado, const Desfecho& rapido)
{
    EXPECT_EQ(rapido.erro, especificado.erro);
    EXPECT_EQ(rapido.concluida, especificado.concluida);
    EXPECT_EQ(rapido.chamadas, especificado.chamadas);
    EXPECT_EQ(rapido.naoEncontradas, especificado.naoEncontradas);
    EXPECT_EQ(rapido.sequenciadores, especificado.sequenciadores);
}

// Whole runs on one database, in the default mode and in the fast one.
class DoisModos {
public:
    DoisModos(BancoDeTeste& banco, TDM& dm, const TDiarioNlanc& diario) : banco_(banco), dm_(dm), diario_(diario) {}

    // Both sequencer tables' rows, each with its table; a missing one says so.
    std::vector<std::string> Sequenciadores()
    {
        std::vector<std::string> saida;
        for (const char* tabela : { "sequenciador", "sequenciador64" }) {
            try {
                for (const auto& l : banco_.query(std::string("select nome_arquivo, sequencia from ") + tabela).rows)
                    saida.push_back(
                        std::string(tabela) + ": " + l.at(0).toText() + "=" + (l.at(1).isNull() ? "NULL" : l.at(1).toText()));
            } catch (const ErroDoServidor&) {
                saida.push_back(std::string(tabela) + " não existe");
            }
        }
        std::sort(saida.begin(), saida.end());
        return saida;
    }

    Desfecho Atualizar(std::int32_t filial, bool rapido)
    {
        const std::size_t antes = banco_.comandos(dm_.Conexao.threadId()).size();
        RelatoCompleto relato;
        ResultadoDaAtualizacao resultado;
        TAtualizacaoSequenciador atualizacao(dm_, filial, relato, diario_);
        atualizacao.UsarModoRapido(rapido);
        atualizacao.PermitirDescer(permitirDescer);
        Desfecho d;
        d.erro = MensagemDe([&] { resultado = atualizacao.Executar(OpcaoNlanc::NaoAjustar); });
        d.concluida = resultado.concluida;
        d.chamadas = relato.chamadas;
        d.naoEncontradas = resultado.NaoEncontradas;
        d.sequenciadores = Sequenciadores();
        const auto todos = banco_.comandos(dm_.Conexao.threadId());
        const std::string existe = "show tables like \"";
        bool naAtualizacao = false;
        for (auto c = todos.begin() + static_cast<long>(antes); c != todos.end(); ++c) {
            if (c->rfind(existe, 0) == 0)
                d.porTabela.insert(c->substr(existe.size(), c->size() - existe.size() - 1));
            naAtualizacao = naAtualizacao || c->rfind("select get_lock(", 0) == 0;
            d.idasEVoltas += naAtualizacao && (c->empty() || c->back() != ';') ? 1 : 0;
            naAtualizacao = naAtualizacao && c->rfind("select release_lock(", 0) != 0;
        }
        return d;
    }

    // Given to both runs' PermitirDescer.
    bool permitirDescer = true;

    // The default run, then the fast one from the same sequencer rows.
    std::pair<Desfecho, Desfecho> AtualizarNosDois(std::int32_t filial)
    {
        std::vector<std::string> guardadas;
        for (const std::string t : { "sequenciador", "sequenciador64" }) {
            if (banco_.valor("select count(*) from information_schema.tables where table_schema = database()"
                             " and table_name = '"
                    + t + "'")
                == "1") {
                banco_.exec({ "create table zz_copia_" + t + " like " + t, "insert into zz_copia_" + t + " select * from " + t });
                guardadas.push_back(t);
            }
        }
        dm_.AbreSequenciador(guardadas.size() == 2);
        Desfecho especificado = Atualizar(filial, false);
        for (const std::string& t : guardadas)
            banco_.exec({ "delete from " + t, "insert into " + t + " select * from zz_copia_" + t });
        Desfecho rapido = Atualizar(filial, true);
        return { std::move(especificado), std::move(rapido) };
    }

private:
    BancoDeTeste& banco_;
    TDM& dm_;
    const TDiarioNlanc& diario_;
};
